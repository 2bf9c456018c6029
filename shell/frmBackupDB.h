// The backup dialog.
#pragma once

#include "common/contract.h"
#include "common/database.h"
#include "shell/ServiceDialog.h"

#include <QDateTime>
#include <QStringList>

class TBackupDB : public TServiceDialog {
    Q_OBJECT
public:
    TBackupDB(IHostApplication* host, zv::TDatabase& database, QWidget* parent = nullptr);

    QPushButton* btnStartBackup;

    // Shows the database and keeps the seven backups whose names sort last; proposes a
    // fresh backup name the first time and after each completed backup, so a name the
    // operator chose stays until then.
    void FormActivate() override;
    // Backs the database up into the file named in the edit.
    void btnStartBackupClick();
    // One output line of the service.
    void BackupZorvenaTextNotify(const QString& text);

    QString backupFolder() const;

private:
    bool FProposeName = true;
};

// The backup file proposed for a backup started at `at`: "Zorvena_", the moment as
// yyyymmdd_hhnnsszzz (24-hour clock), ".fbk", in `folder`. Such names sort by time.
QString ProposedBackupName(const QString& folder, const QDateTime& at);

// The names of the "*.fbk" entries of `folder`, sorted as the operator's locale sorts
// them, ignoring case.
QStringList SortedBackupNames(const QString& folder);

// Creates the dialog for `database`, shows it modally and frees it.
void ShowBackupDB(IHostApplication* host, zv::TDatabase& database);

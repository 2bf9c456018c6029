// The restore dialog.
#pragma once

#include "common/contract.h"
#include "common/database.h"
#include "shell/ServiceDialog.h"

class TRestoreDB : public TServiceDialog {
    Q_OBJECT
public:
    TRestoreDB(IHostApplication* host, zv::TDatabase& database, QWidget* parent = nullptr);

    QPushButton* btnStartRestore;

    // Shows the database and points the file dialog at the backup folder.
    void FormActivate() override;
    // Restores the database from the file named in the edit.
    void btnStartRestoreClick();
    // One output line of the service.
    void RestoreZorvenaTextNotify(const QString& text);
};

// Where a restore writes before the database file is replaced: beside the database.
QString RestoreTargetName(const QString& databaseFile);

// Puts the restored file in place of the database file in one step. Refused while
// another engine holds the database open; the database file is then left as it was.
void ReplaceDatabaseFile(const QString& databaseFile, const QString& restoredFile);

// Creates the dialog for `database`, shows it modally and frees it.
void ShowRestoreDB(IHostApplication* host, zv::TDatabase& database);

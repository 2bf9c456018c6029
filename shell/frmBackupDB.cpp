#include "shell/frmBackupDB.h"

#include "common/dialogs.h"

#include <QCollator>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

namespace {
constexpr int kKeptBackups = 7;
}

QStringList SortedBackupNames(const QString& folder)
{
    // Every kind of entry counts, as a directory listing shows it; one that cannot be
    // deleted later simply stays.
    QDir dir(folder);
    QStringList names = dir.entryList({QStringLiteral("*.fbk")},
                                      QDir::AllEntries | QDir::Hidden | QDir::System |
                                          QDir::NoDotAndDotDot,
                                      QDir::Unsorted);
    QCollator collator(QLocale::system());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
        return collator.compare(a, b) < 0;
    });
    return names;
}

TBackupDB::TBackupDB(IHostApplication* host, zv::TDatabase& database, QWidget* parent)
    : TServiceDialog(host, database, parent,
                     QString::fromUtf8("Резервное копирование базы данных"), 717, 421,
                     QString::fromUtf8("Начать резервное копирование"))
{
    btnStartBackup = startButton();
    // An open-file dialog preset to the current name, which may be a file still to come.
    edtBackupName->setMustExist(false);
    edtBackupName->setFilter(QStringLiteral("*.fbk;;*"));
    connect(btnStartBackup, &QPushButton::clicked, this, &TBackupDB::btnStartBackupClick);
}

QString TBackupDB::backupFolder() const
{
    return programFolder() + QStringLiteral("/Backup");
}

void TBackupDB::FormActivate()
{
    lblDBName->setText(Database->DBName());

    const QString folder = backupFolder();
    const QStringList names = SortedBackupNames(folder);
    for (qsizetype i = 0; i < names.size() - kKeptBackups; ++i)
        QFile::remove(folder + QLatin1Char('/') + names[i]);

    if (!FProposeName)
        return;
    FProposeName = false;
    edtBackupName->setText(ProposedBackupName(folder, QDateTime::currentDateTime()));
}

QString ProposedBackupName(const QString& folder, const QDateTime& at)
{
    return folder + QStringLiteral("/Zorvena_") + at.toString(QStringLiteral("yyyyMMdd_HHmmsszzz")) +
           QStringLiteral(".fbk");
}

void TBackupDB::BackupZorvenaTextNotify(const QString& text)
{
    mmProtocol->appendPlainText(text);
}

void TBackupDB::btnStartBackupClick()
{
    if (running())
        return;
    mmProtocol->clear();
    setRunning(true);
    std::exception_ptr error = closeConnection();
    if (!error) {
        zv::TServiceParams p = serviceParams();
        p.database = Database->DBName();
        p.backupFile = edtBackupName->text();
        error = runService([p](const TLineSink& onLine) { zv::RunBackupService(p, onLine); },
                           [this](const QString& line) { BackupZorvenaTextNotify(line); });
    }
    const std::exception_ptr reconnectError = reconnect();
    setRunning(false);
    if (!error) {
        FProposeName = true; // the next activation, after the message, proposes a new one
        zv::MessageBox::confirmOk(this, QString::fromUtf8("Резервное копирование завершено"));
    }
    showError(error);
    showError(reconnectError);
}

void ShowBackupDB(IHostApplication* host, zv::TDatabase& database)
{
    TBackupDB dialog(host, database, host->mainWindow());
    dialog.exec();
}

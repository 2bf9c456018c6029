#include "shell/frmRestoreDB.h"

#include "common/dialogs.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const char* text, int err)
{
    QString message = QString::fromUtf8(text);
    if (err)
        message += QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err));
    throw std::runtime_error(message.toStdString());
}

} // namespace

QString RestoreTargetName(const QString& databaseFile)
{
    return databaseFile + QStringLiteral(".restore");
}

void ReplaceDatabaseFile(const QString& databaseFile, const QString& restoredFile)
{
    const QByteArray target = QFile::encodeName(databaseFile);
    const QByteArray source = QFile::encodeName(restoredFile);
    if (!QFile::exists(restoredFile))
        fail("Не найден восстановленный файл базы данных", ENOENT);

    // The engine holds a lock on every database file it has open. Holding that lock
    // ourselves keeps other programs out until the new file is in place; if one has the
    // database open, its work must not go into a file that is no longer there.
    int fd = ::open(target.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno != ENOENT)
        fail("Не удалось открыть файл базы данных", errno);
    if (fd >= 0) {
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            ::close(fd);
            if (err == EWOULDBLOCK)
                fail("База данных открыта другой программой, восстановленная копия не установлена", 0);
            fail("Не удалось заблокировать файл базы данных", err);
        }
        QFile::setPermissions(restoredFile, QFile::permissions(databaseFile));
    }
    const int rc = std::rename(source.constData(), target.constData());
    const int err = errno;
    if (fd >= 0)
        ::close(fd);
    if (rc != 0)
        fail("Не удалось заменить файл базы данных", err);
}

TRestoreDB::TRestoreDB(IHostApplication* host, zv::TDatabase& database, QWidget* parent)
    : TServiceDialog(host, database, parent,
                     QString::fromUtf8("Восстановление базы данных из резервной копии"), 705, 425,
                     QString::fromUtf8("Начать восстановление"))
{
    btnStartRestore = startButton();
    edtBackupName->setDialogTitle(QString::fromUtf8("Выбор файла резервной копии"));
    edtBackupName->setFilter(QStringLiteral("*.fbk;;*"));
    connect(btnStartRestore, &QPushButton::clicked, this, &TRestoreDB::btnStartRestoreClick);
}

void TRestoreDB::FormActivate()
{
    lblDBName->setText(Database->DBName());
    edtBackupName->setInitialDir(programFolder() + QStringLiteral("/Backup"));
}

void TRestoreDB::RestoreZorvenaTextNotify(const QString& text)
{
    mmProtocol->appendPlainText(text);
}

void TRestoreDB::btnStartRestoreClick()
{
    if (running())
        return;
    if (edtBackupName->text().isEmpty()) {
        zv::MessageBox::confirmOk(this, QString::fromUtf8("Не указан файл резервной копии для восстановления"));
        edtBackupName->setFocus();
        return;
    }
    const QString backupFile = edtBackupName->text();
    mmProtocol->clear();
    setRunning(true);
    std::exception_ptr error = closeConnection();
    if (!error) {
        // The restore goes into a new file; the database is replaced only by a complete
        // one, so a failed restore leaves it as it was.
        const QString database = Database->DBName();
        const QString target = RestoreTargetName(database);
        QFile::remove(target);
        zv::TServiceParams p = serviceParams();
        p.database = target;
        p.backupFile = backupFile;
        p.pageSize = 4096;
        p.replace = true;
        p.noValidity = true;
        error = runService([p](const TLineSink& onLine) { zv::RunRestoreService(p, onLine); },
                           [this](const QString& line) { RestoreZorvenaTextNotify(line); });
        if (!error) {
            try {
                ReplaceDatabaseFile(database, target);
            } catch (...) {
                error = std::current_exception();
            }
        }
        if (error)
            QFile::remove(target);
    }
    const std::exception_ptr reconnectError = reconnect();
    setRunning(false);
    if (!error)
        zv::MessageBox::confirmOk(this, QString::fromUtf8("Восстановление завершено"));
    showError(error);
    showError(reconnectError);
}

void ShowRestoreDB(IHostApplication* host, zv::TDatabase& database)
{
    TRestoreDB dialog(host, database, host->mainWindow());
    dialog.exec();
}

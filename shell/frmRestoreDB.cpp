#include "shell/frmRestoreDB.h"

#include "common/database.h"
#include "common/dialogs.h"

#include <QFile>
#include <QFileInfo>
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

struct TFd {
    explicit TFd(int f) : fd(f) {}
    ~TFd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int fd;
};

// The restore runs into a file of its own: whatever stopped it, the working database is
// as it was, and the operator is told so.
std::exception_ptr withDatabaseKept(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return std::make_exception_ptr(std::runtime_error(
            (zv::OperatorMessage(e) + QString::fromUtf8("\nРабочая база данных не изменена.")).toStdString()));
    } catch (...) {
        return error;
    }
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

    // The new file's pages reach the disk before its name replaces the old one.
    {
        TFd restored(::open(source.constData(), O_RDONLY | O_CLOEXEC));
        if (restored.fd < 0)
            fail("Не найден восстановленный файл базы данных", errno);
        if (::fsync(restored.fd) != 0)
            fail("Не удалось записать восстановленный файл базы данных", errno);
    }

    // The engine holds a lock on every database file it has open. Holding that lock
    // ourselves keeps other programs out until the new file is in place; if one has the
    // database open, its work must not go into a file that is no longer there.
    TFd old(::open(target.constData(), O_RDONLY | O_CLOEXEC));
    if (old.fd < 0 && errno != ENOENT)
        fail("Не удалось открыть файл базы данных", errno);
    if (old.fd >= 0) {
        if (::flock(old.fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK)
                fail("База данных открыта другой программой, восстановленная копия не установлена", 0);
            fail("Не удалось заблокировать файл базы данных", errno);
        }
        QFile::setPermissions(restoredFile, QFile::permissions(databaseFile));
    }
    if (std::rename(source.constData(), target.constData()) != 0)
        fail("Не удалось заменить файл базы данных", errno);
    TFd folder(::open(QFile::encodeName(QFileInfo(databaseFile).absolutePath()).constData(),
                      O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd >= 0)
        ::fsync(folder.fd);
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
        if (error) {
            error = withDatabaseKept(error);
        } else if (zv::Terminating()) {
            // The program is being ended: the restore counts as cancelled, and the database
            // stays as it was.
            QFile::remove(target);
        } else {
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

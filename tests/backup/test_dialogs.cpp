// The backup and restore dialogs on a real database, with the program in a folder of its own.
#include "fakehost.h"
#include "testdb.h"

#include "common/dialogs.h"
#include "common/settings.h"
#include "shell/frmBackupDB.h"
#include "shell/frmRestoreDB.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

using namespace zv;
using zvtest::TempDatabase;

namespace {

const QString kBackupDone = QString::fromUtf8("Резервное копирование завершено");
const QString kRestoreDone = QString::fromUtf8("Восстановление завершено");
const QString kNoFile = QString::fromUtf8("Не указан файл резервной копии для восстановления");

QString u8(const char* s)
{
    return QString::fromUtf8(s);
}

class BackupDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        MessageBox::setTestMode(true);
        programDir = t.dir() + u8("/Программа");
        ASSERT_TRUE(QDir().mkpath(programDir + "/Backup"));
        const QString exe = programDir + "/DocForge";
        TIniFile ini(SettingsFileName(exe));
        ini.WriteString("Database", "User", "SYSDBA");
        ini.WriteString("Database", "Password", "secret");
        host = std::make_unique<zvtest::FakeHost>(exe);
        t.exec("create table T (ID integer, NAME varchar(20))");
        t.exec(u8("insert into T values (1, 'один')"));
        t.exec(u8("insert into T values (2, 'два')"));
    }

    QString backupDir() const { return programDir + "/Backup"; }

    QStringList backups() const
    {
        QStringList names = QDir(backupDir()).entryList(
            QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
        names.sort(Qt::CaseInsensitive);
        return names;
    }

    void touch(const QString& name) const
    {
        QFile f(backupDir() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
    }

    // The rows through the program's own connection and read transaction.
    QString rows()
    {
        TQuery q(t.db, t.trRead);
        q.setSQL("select ID, NAME from T order by ID");
        q.ExecQuery();
        QStringList r;
        for (; !q.eof(); q.next())
            r << q.fieldByName("ID").asString() + "=" + q.fieldByName("NAME").asString();
        t.trRead.Commit();
        return r.join(",");
    }

    std::vector<TShownMessage> shown() const { return MessageBox::shown(); }

    // Runs a backup from a fresh dialog and returns the file it wrote.
    QString backupNow()
    {
        TBackupDB dlg(host.get(), t.db);
        dlg.FormActivate();
        const QString file = dlg.edtBackupName->text();
        dlg.btnStartBackupClick();
        return file;
    }

    QString restoreTarget() const { return RestoreTargetName(t.path()); }

    TempDatabase t;
    QString programDir;
    std::unique_ptr<zvtest::FakeHost> host;
};

QString dated(int i)
{
    return QStringLiteral("Zorvena_201201%1_140509123.fbk").arg(10 + i);
}

} // namespace

TEST_F(BackupDialogs, ActivationKeepsTheSevenNamesThatSortLast)
{
    struct Case {
        const char* name;
        QStringList files;
        QStringList dirs;
        QStringList remaining;
    };
    QStringList nine, eight, seven;
    for (int i = 0; i < 9; ++i)
        nine << dated(i);
    eight = nine.mid(1);
    seven = nine.mid(2);
    const Case cases[] = {
        {"nine backups", nine, {}, seven},
        {"a foreign a.fbk sorts first", QStringList{"a.fbk"} + eight, {}, seven},
        {"case is ignored in names and in the pattern", QStringList{"b.FBK", "zz.Fbk"} + seven,
         {}, seven.mid(1) + QStringList{"zz.Fbk"}},
        {"other files are not counted", QStringList{"notes.txt", "x.fbk.old"} + eight, {},
         QStringList{"notes.txt", "x.fbk.old"} + seven},
        {"seven or fewer: nothing deleted", seven.mid(2), {}, seven.mid(2)},
        {"an entry that cannot be deleted stays", eight, {"0.fbk"}, QStringList{"0.fbk"} + seven},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(backupDir()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(backupDir()));
        for (const QString& f : c.files)
            touch(f);
        for (const QString& d : c.dirs)
            ASSERT_TRUE(QDir(backupDir()).mkdir(d));
        TBackupDB dlg(host.get(), t.db);
        dlg.FormActivate();
        QStringList expected = c.remaining;
        expected.sort(Qt::CaseInsensitive);
        EXPECT_EQ(backups(), expected);
        EXPECT_EQ(dlg.lblDBName->text(), t.path());
        static const QRegularExpression proposed(u8("^Zorvena_\\d{8}_\\d{9}\\.fbk$"));
        const QString name = dlg.edtBackupName->text();
        EXPECT_EQ(QFileInfo(name).absolutePath(), backupDir());
        EXPECT_TRUE(proposed.match(QFileInfo(name).fileName()).hasMatch()) << name.toStdString();
    }
    EXPECT_TRUE(shown().empty());
}

// Each field of the moment in its place, on the 24-hour clock, whatever the operator's
// locale writes.
TEST(BackupName, TheMomentWrittenFieldByField)
{
    struct Case {
        QDateTime at;
        const char* name;
    } cases[] = {
        {QDateTime(QDate(2026, 3, 7), QTime(9, 5, 4, 7)), "/b/Backup/Zorvena_20260307_090504007.fbk"},
        {QDateTime(QDate(2012, 1, 27), QTime(14, 5, 9, 123)), "/b/Backup/Zorvena_20120127_140509123.fbk"},
        {QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58, 999)), "/b/Backup/Zorvena_19991231_235958999.fbk"},
        {QDateTime(QDate(2026, 11, 28), QTime(0, 0, 0, 0)), "/b/Backup/Zorvena_20261128_000000000.fbk"},
    };
    const QLocale before;
    // A 12-hour clock; digits of another script.
    for (const QLocale& l : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::Arabic, QLocale::Egypt)}) {
        QLocale::setDefault(l);
        for (const Case& c : cases)
            EXPECT_EQ(ProposedBackupName(u8("/b/Backup"), c.at), u8(c.name)) << l.name().toStdString();
    }
    QLocale::setDefault(before);
}

TEST_F(BackupDialogs, ActivationAfterACompletedBackupProposesANewFileAndPrunesAgain)
{
    for (int i = 0; i < 9; ++i)
        touch(dated(i));
    TBackupDB dlg(host.get(), t.db);
    dlg.FormActivate();
    EXPECT_EQ(backups().size(), 7);
    const QString first = dlg.edtBackupName->text();
    dlg.btnStartBackupClick();
    ASSERT_TRUE(QFile::exists(first));
    EXPECT_GT(QFileInfo(first).size(), 0);
    EXPECT_FALSE(dlg.mmProtocol->toPlainText().isEmpty());
    EXPECT_EQ(backups().size(), 8);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].kind, TMsgKind::Confirmation);
    EXPECT_EQ(shown()[0].text, kBackupDone);
    EXPECT_TRUE(t.db.connected());

    // The dialog becomes active again once the message is closed.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&dlg, &activate);
    EXPECT_EQ(backups().size(), 7);
    EXPECT_FALSE(backups().contains(dated(2)));
    const QString second = dlg.edtBackupName->text();
    EXPECT_NE(second, first);
    dlg.btnStartBackupClick();
    EXPECT_TRUE(QFile::exists(first));
    EXPECT_TRUE(QFile::exists(second));
    ASSERT_EQ(shown().size(), 2u);
    EXPECT_EQ(shown()[1].text, kBackupDone);
    EXPECT_EQ(rows(), u8("1=один,2=два"));
}

TEST_F(BackupDialogs, TheChosenNameIsKeptUntilABackupCompletes)
{
    TBackupDB dlg(host.get(), t.db);
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&dlg, &activate);
    const QString proposed = dlg.edtBackupName->text();
    ASSERT_FALSE(proposed.isEmpty());

    // "...": an open-file dialog that starts at the current name.
    const QString chosen = backupDir() + "/chosen.fbk";
    FileDialog::queueAnswer(chosen);
    dlg.edtBackupName->browseButton()->click();
    ASSERT_EQ(FileDialog::shown().size(), 1u);
    EXPECT_EQ(FileDialog::shown()[0].kind, FileDialog::TShownFileDialog::Kind::Open);
    EXPECT_EQ(FileDialog::shown()[0].dir, proposed);
    // Back from the file dialog, and back from another program: the choice stays.
    QCoreApplication::sendEvent(&dlg, &activate);
    QCoreApplication::sendEvent(&dlg, &activate);
    EXPECT_EQ(dlg.edtBackupName->text(), chosen);

    dlg.btnStartBackupClick();
    EXPECT_TRUE(QFile::exists(chosen));
    EXPECT_FALSE(QFile::exists(proposed));
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].text, kBackupDone);
    // After the completed run a fresh name is proposed; a typed one stays until the next.
    QCoreApplication::sendEvent(&dlg, &activate);
    const QString next = dlg.edtBackupName->text();
    EXPECT_NE(next, chosen);
    EXPECT_TRUE(next.startsWith(backupDir() + "/Zorvena_"));
    const QString typed = backupDir() + "/typed.fbk";
    dlg.edtBackupName->setText(typed);
    QCoreApplication::sendEvent(&dlg, &activate);
    EXPECT_EQ(dlg.edtBackupName->text(), typed);
}

TEST_F(BackupDialogs, WithoutBackupFolderNothingIsPrunedAndTheFailureIsShown)
{
    ASSERT_TRUE(QDir(backupDir()).removeRecursively());
    QFile beside(programDir + "/old.fbk"); // not in a backup folder
    ASSERT_TRUE(beside.open(QIODevice::WriteOnly));
    beside.close();
    TBackupDB dlg(host.get(), t.db);
    dlg.FormActivate();
    EXPECT_TRUE(QFile::exists(programDir + "/old.fbk"));
    dlg.btnStartBackupClick();
    EXPECT_FALSE(QDir(backupDir()).exists());
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].kind, TMsgKind::Error);
    EXPECT_NE(shown()[0].text, kBackupDone);
    EXPECT_FALSE(shown()[0].text.isEmpty());
    // Reopened before the error was shown.
    EXPECT_TRUE(t.db.connected());
    EXPECT_EQ(rows(), u8("1=один,2=два"));
}

TEST_F(BackupDialogs, TheServiceAccountComesFromTheSettings)
{
    TIniFile ini(SettingsFileName(host->exeName()));
    ini.WriteString("Database", "User", "NOBODY");
    const QString file = backupNow();
    EXPECT_FALSE(QFile::exists(file));
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].kind, TMsgKind::Error);
    EXPECT_TRUE(shown()[0].text.contains("SYSDBA")) << shown()[0].text.toStdString();
    EXPECT_TRUE(t.db.connected());
}

TEST_F(BackupDialogs, RestoreWithoutFileNameStartsNothing)
{
    TRestoreDB dlg(host.get(), t.db);
    dlg.FormActivate();
    EXPECT_EQ(dlg.lblDBName->text(), t.path());
    EXPECT_TRUE(dlg.edtBackupName->text().isEmpty());
    dlg.mmProtocol->setPlainText("earlier");
    t.trRead.StartTransaction(); // a child window's read in progress
    const unsigned handle = *t.db.handlePtr();
    dlg.btnStartRestoreClick();
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].kind, TMsgKind::Confirmation);
    EXPECT_EQ(shown()[0].text, kNoFile);
    EXPECT_EQ(dlg.focusWidget(), dlg.edtBackupName->edit());
    EXPECT_TRUE(t.db.connected());
    EXPECT_EQ(*t.db.handlePtr(), handle);
    EXPECT_TRUE(t.trRead.active());
    EXPECT_EQ(dlg.mmProtocol->toPlainText(), "earlier");
    EXPECT_FALSE(QFile::exists(restoreTarget()));
    t.trRead.Commit();
}

TEST_F(BackupDialogs, RestoreFileDialogStartsInTheBackupFolder)
{
    TRestoreDB dlg(host.get(), t.db);
    dlg.FormActivate();
    EXPECT_EQ(dlg.edtBackupName->initialDir(), backupDir());
    EXPECT_EQ(dlg.edtBackupName->dialogTitle(), u8("Выбор файла резервной копии"));
    FileDialog::queueAnswer(backupDir() + "/x.fbk");
    dlg.edtBackupName->browse();
    EXPECT_EQ(dlg.edtBackupName->text(), backupDir() + "/x.fbk");
    FileDialog::queueAnswer(""); // cancelled: the name stays
    dlg.edtBackupName->browse();
    EXPECT_EQ(dlg.edtBackupName->text(), backupDir() + "/x.fbk");
}

TEST_F(BackupDialogs, RoundTripBringsTheRowsBackAndTheConnectionWorks)
{
    // A child window keeps a prepared statement and an open read across both runs.
    TQuery kept(t.db, t.trRead);
    kept.setSQL("select count(*) as N from T");
    kept.ExecQuery();
    ASSERT_TRUE(t.trRead.active());

    const QString file = backupNow();
    ASSERT_TRUE(QFile::exists(file));
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].text, kBackupDone);
    EXPECT_FALSE(t.trRead.active()); // rolled back when the connection closed

    t.exec("delete from T where ID = 1");
    t.exec(u8("update T set NAME = 'иное' where ID = 2"));
    t.exec(u8("insert into T values (3, 'три')"));
    ASSERT_EQ(rows(), u8("2=иное,3=три"));
    kept.ExecQuery();
    ASSERT_EQ(kept.fieldByName("N").asInteger(), 2);
    t.trRead.Commit();

    const QFileDevice::Permissions rights = QFile::permissions(t.path());
    TRestoreDB dlg(host.get(), t.db);
    dlg.FormActivate();
    dlg.edtBackupName->setText(file);
    kept.ExecQuery();
    dlg.btnStartRestoreClick();
    ASSERT_EQ(shown().size(), 2u);
    EXPECT_EQ(shown()[1].kind, TMsgKind::Confirmation);
    EXPECT_EQ(shown()[1].text, kRestoreDone);
    EXPECT_FALSE(dlg.mmProtocol->toPlainText().isEmpty());
    EXPECT_FALSE(QFile::exists(restoreTarget()));

    ASSERT_TRUE(t.db.connected());
    EXPECT_EQ(rows(), u8("1=один,2=два"));
    kept.ExecQuery();
    EXPECT_EQ(kept.fieldByName("N").asInteger(), 2);
    t.trRead.Commit();
    t.exec(u8("insert into T values (4, 'четыре')"));
    EXPECT_EQ(rows(), u8("1=один,2=два,4=четыре"));
    // The file keeps its access rights.
    EXPECT_EQ(QFile::permissions(t.path()), rights);
}

TEST_F(BackupDialogs, AFailedRestoreLeavesTheDatabaseAsItWas)
{
    const QString good = backupNow();
    ASSERT_TRUE(QFile::exists(good));
    t.exec(u8("insert into T values (3, 'три')"));
    const QString current = u8("1=один,2=два,3=три");
    QFile corrupt(backupDir() + "/corrupt.fbk");
    ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly));
    QFile original(good);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    corrupt.write(bytes.left(bytes.size() / 2)); // a backup cut off half way
    corrupt.close();
    QFile garbage(backupDir() + "/garbage.fbk");
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(50000, 'z'));
    garbage.close();

    for (const QString& file : {corrupt.fileName(), garbage.fileName(), backupDir() + "/none.fbk"}) {
        SCOPED_TRACE(file.toStdString());
        MessageBox::clearShown();
        TRestoreDB dlg(host.get(), t.db);
        dlg.FormActivate();
        dlg.edtBackupName->setText(file);
        dlg.btnStartRestoreClick();
        ASSERT_EQ(shown().size(), 1u);
        EXPECT_EQ(shown()[0].kind, TMsgKind::Error);
        EXPECT_NE(shown()[0].text, kRestoreDone);
        // Said as it is: the restore did not finish and the working database is unchanged.
        if (file == corrupt.fileName()) {
            EXPECT_EQ(shown()[0].text, u8("Восстановление не завершено: файл резервной копии неполный.\n"
                                          "Рабочая база данных не изменена."));
        } else {
            EXPECT_TRUE(shown()[0].text.endsWith(u8("\nРабочая база данных не изменена."))) << shown()[0].text.toStdString();
        }
        EXPECT_FALSE(QFile::exists(restoreTarget()));
        ASSERT_TRUE(t.db.connected());
        EXPECT_EQ(rows(), current);
        t.exec("update T set ID = ID");
    }
}

// The operator restores a database that is gone; the program had no connection.
TEST_F(BackupDialogs, RestoreRecreatesAMissingDatabase)
{
    const QString good = backupNow();
    MessageBox::clearShown();
    t.db.close();
    ASSERT_TRUE(QFile::remove(t.path()));
    TRestoreDB dlg(host.get(), t.db);
    dlg.FormActivate();
    dlg.edtBackupName->setText(good);
    dlg.btnStartRestoreClick();
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].text, kRestoreDone);
    ASSERT_TRUE(t.db.connected());
    EXPECT_EQ(rows(), u8("1=один,2=два"));
    EXPECT_FALSE(QFile::exists(restoreTarget()));
}

// Another program holding the database keeps its file: the restored copy is not put in.
TEST_F(BackupDialogs, RestoreRefusesToReplaceADatabaseInUse)
{
    const QString isql = QStandardPaths::findExecutable("isql-fb");
    if (isql.isEmpty())
        GTEST_SKIP() << "isql-fb is not installed";
    const QString good = backupNow();
    MessageBox::clearShown();
    t.exec(u8("insert into T values (3, 'три')"));
    t.db.close();

    QProcess other;
    other.start(isql, {"-q", "-user", "SYSDBA", t.path()});
    ASSERT_TRUE(other.waitForStarted());
    other.write("select 'attached' from rdb$database;\n");
    QByteArray out;
    while (!out.contains("attached") && other.waitForReadyRead(10000))
        out += other.readAll();
    ASSERT_TRUE(out.contains("attached")) << out.toStdString();

    TRestoreDB dlg(host.get(), t.db);
    dlg.FormActivate();
    dlg.edtBackupName->setText(good);
    dlg.btnStartRestoreClick();
    other.closeWriteChannel();
    ASSERT_TRUE(other.waitForFinished(30000));

    ASSERT_GE(shown().size(), 2u);
    for (const TShownMessage& m : shown()) {
        EXPECT_EQ(m.kind, TMsgKind::Error);
        EXPECT_NE(m.text, kRestoreDone);
    }
    EXPECT_FALSE(QFile::exists(restoreTarget()));
    EXPECT_FALSE(t.db.connected()); // the other program still had it when we tried
    t.db.connect();
    EXPECT_EQ(rows(), u8("1=один,2=два,3=три"));
}

// During a run the start and exit buttons are off and the dialog does not close.
TEST_F(BackupDialogs, WhileAServiceRunsTheDialogCannotBeClosedOrRestarted)
{
    const QString file = backupNow();
    MessageBox::clearShown();
    struct Seen {
        bool checked = false;
        bool startEnabled = true;
        bool exitEnabled = true;
        bool connected = true;
        bool visible = false;
        bool nameKept = false;
    };
    auto probe = [](TServiceDialog* dlg, QPushButton* start, const std::function<void()>& again,
                    Seen* seen) {
        QObject::connect(dlg->mmProtocol, &QPlainTextEdit::textChanged, dlg, [=] {
            if (seen->checked || dlg->mmProtocol->toPlainText().isEmpty())
                return;
            seen->checked = true;
            seen->startEnabled = start->isEnabled();
            seen->exitEnabled = dlg->btnExit->isEnabled();
            seen->connected = dlg->Database->connected();
            const QString name = dlg->edtBackupName->text();
            QEvent activate(QEvent::WindowActivate);
            QCoreApplication::sendEvent(dlg, &activate);
            seen->nameKept = dlg->edtBackupName->text() == name;
            dlg->close();
            dlg->reject();
            dlg->btnExit->click();
            again();
            seen->visible = dlg->isVisible();
        });
    };

    TBackupDB backup(host.get(), t.db);
    backup.show();
    backup.FormActivate();
    Seen b;
    probe(&backup, backup.btnStartBackup, [&] { backup.btnStartBackupClick(); }, &b);
    backup.btnStartBackupClick();

    TRestoreDB restore(host.get(), t.db);
    restore.show();
    restore.FormActivate();
    restore.edtBackupName->setText(file);
    Seen r;
    probe(&restore, restore.btnStartRestore, [&] { restore.btnStartRestoreClick(); }, &r);
    restore.btnStartRestoreClick();

    for (const Seen* s : {&b, &r}) {
        EXPECT_TRUE(s->checked);
        EXPECT_FALSE(s->startEnabled);
        EXPECT_FALSE(s->exitEnabled);
        EXPECT_FALSE(s->connected);
        EXPECT_TRUE(s->visible);
        EXPECT_TRUE(s->nameKept);
    }
    EXPECT_TRUE(backup.isVisible());
    EXPECT_TRUE(restore.isVisible());
    EXPECT_TRUE(backup.btnStartBackup->isEnabled());
    EXPECT_TRUE(restore.btnExit->isEnabled());
    // One run each, each reported once.
    ASSERT_EQ(shown().size(), 2u);
    EXPECT_EQ(shown()[0].text, kBackupDone);
    EXPECT_EQ(shown()[1].text, kRestoreDone);
    EXPECT_EQ(backups().size(), 2);
    EXPECT_EQ(rows(), u8("1=один,2=два"));
    backup.btnExit->click();
    EXPECT_FALSE(backup.isVisible());
}

// The shell's entry points show the dialogs modally; activation fills them in.
TEST_F(BackupDialogs, EntryPointsShowTheDialogsWithTheirTexts)
{
    struct Case {
        void (*show)(IHostApplication*, TDatabase&);
        const char* caption;
        const char* start;
        QSize size;
    } cases[] = {
        {&ShowBackupDB, "Резервное копирование базы данных", "Начать резервное копирование", {717, 421}},
        {&ShowRestoreDB, "Восстановление базы данных из резервной копии", "Начать восстановление", {705, 425}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<TServiceDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            seen = true;
            QElapsedTimer wait;
            wait.start();
            while (dlg->lblDBName->text().isEmpty() && wait.elapsed() < 5000)
                QApplication::processEvents(QEventLoop::AllEvents, 10);
            EXPECT_EQ(dlg->lblDBName->text(), t.path());
            EXPECT_EQ(dlg->windowTitle(), u8(c.caption));
            EXPECT_EQ(dlg->size(), c.size);
            EXPECT_EQ(dlg->parentWidget(), host->mainWindow());
            QStringList buttons;
            for (QPushButton* b : dlg->findChildren<QPushButton*>())
                buttons << b->text();
            buttons.sort();
            QStringList expected{u8(c.start), u8("Выход")};
            expected.sort();
            EXPECT_EQ(buttons, expected);
            bool labelled = false;
            for (QLabel* l : dlg->findChildren<QLabel*>())
                labelled |= l->text() == u8("Имя файла резервной копии");
            EXPECT_TRUE(labelled);
            dlg->btnExit->click();
        });
        c.show(host.get(), t.db);
        EXPECT_TRUE(seen);
    }
    EXPECT_TRUE(shown().empty());
    EXPECT_TRUE(t.db.connected());
}

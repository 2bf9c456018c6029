// The backup and restore services of the database layer, without any window.
#include "testdb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zv;
using zvtest::TempDatabase;

namespace {

TServiceParams params(const QString& database, const QString& backupFile)
{
    TServiceParams p;
    p.database = database;
    p.backupFile = backupFile;
    p.user = QStringLiteral("SYSDBA");
    return p;
}

QString rowsOf(TDatabase& db)
{
    TTransaction tr(db);
    TQuery q(db, tr);
    q.setSQL(QStringLiteral("select ID, NAME from T order by ID"));
    q.ExecQuery();
    QStringList rows;
    for (; !q.eof(); q.next())
        rows << q.fieldByName("ID").asString() + QLatin1Char('=') + q.fieldByName("NAME").asString();
    tr.Commit();
    return rows.join(QLatin1Char(','));
}

} // namespace

// The call returns only when the service is over, with or without verbose output: the file
// it leaves is complete and restores at once.
TEST(Services, BackupThenRestoreWithAndWithoutVerboseOutput)
{
    for (const bool verbose : {true, false}) {
        SCOPED_TRACE(verbose);
        TempDatabase t;
        t.exec("create table T (ID integer, NAME varchar(20))");
        t.exec("insert into T values (1, 'один')");
        t.exec("insert into T values (2, 'два')");
        t.db.close();
        // A folder name outside ASCII passes through both services.
        ASSERT_TRUE(QDir(t.dir()).mkdir(QString::fromUtf8("Копии")));
        TServiceParams p = params(t.path(), t.dir() + QString::fromUtf8("/Копии/z.fbk"));
        p.verbose = verbose;
        QStringList lines;
        RunBackupService(p, [&](const QString& l) { lines << l; });
        EXPECT_EQ(lines.isEmpty(), !verbose);
        ASSERT_TRUE(QFile::exists(p.backupFile));

        p.database = t.dir() + QString::fromUtf8("/Копии/new.fdb");
        lines.clear();
        RunRestoreService(p, [&](const QString& l) { lines << l; });
        EXPECT_TRUE(!verbose || !lines.isEmpty()); // quiet runs may still warn
        TDatabase restored;
        restored.setDBName(p.database);
        restored.connect();
        EXPECT_EQ(rowsOf(restored), QString::fromUtf8("1=один,2=два"));
    }
}

TEST(Services, FailuresRaiseAnError)
{
    TempDatabase t;
    t.exec("create table T (ID integer, NAME varchar(20))");
    for (int i = 0; i < 50; ++i)
        t.exec(QStringLiteral("insert into T values (%1, 'row %1')").arg(i));
    t.db.close();
    const QString good = t.dir() + "/good.fbk";
    RunBackupService(params(t.path(), good), {});
    QFile in(good);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    QFile cut(t.dir() + "/cut.fbk");
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(bytes.left(bytes.size() * 2 / 3));
    cut.close();
    QFile bad(t.dir() + "/bad.fbk");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray(20000, 'x'));
    bad.close();

    const QString target = t.dir() + "/new.fdb";
    struct Case {
        const char* name;
        bool backup;
        TServiceParams p;
    } cases[] = {
        {"backup into a missing folder", true, params(t.path(), t.dir() + "/none/z.fbk")},
        {"backup of a missing database", true, params(t.dir() + "/none.fdb", t.dir() + "/z.fbk")},
        {"restore of a cut-off backup", false, params(target, cut.fileName())},
        {"restore of a corrupt file", false, params(target, bad.fileName())},
        {"restore of a missing file", false, params(target, t.dir() + "/none.fbk")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(target);
        QStringList lines;
        const auto sink = [&](const QString& l) { lines << l; };
        try {
            c.backup ? RunBackupService(c.p, sink) : RunRestoreService(c.p, sink);
            ADD_FAILURE() << "no error";
        } catch (const TFbError& e) {
            EXPECT_FALSE(e.text().trimmed().isEmpty());
        }
    }
    // The good backup still restores, and the database itself was never touched.
    RunRestoreService(params(target, good), {});
    t.db.connect();
    EXPECT_EQ(t.scalar("select count(*) from T"), "50");
}

// An account the service manager's parameter block cannot carry is refused before the
// service starts: no backup file, no restored database.
TEST(Services, AccountValuesBeyondTheParameterBlockAreRefused)
{
    TempDatabase t(false);
    const QString backup = t.dir() + "/z.fbk";
    RunBackupService(params(t.path(), backup), {});
    struct Case {
        const char* name;
        bool backup;
        TParamTooLong::Param param;
        int bytes;
    } cases[] = {
        {"backup, user 256", true, TParamTooLong::Param::User, 256},
        {"backup, password 300", true, TParamTooLong::Param::Password, 300},
        {"restore, user 300", false, TParamTooLong::Param::User, 300},
        {"restore, password 256", false, TParamTooLong::Param::Password, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = c.backup ? t.dir() + "/new.fbk" : t.dir() + "/new.fdb";
        TServiceParams p = c.backup ? params(t.path(), target) : params(target, backup);
        const QString value(c.bytes, QLatin1Char('x'));
        (c.param == TParamTooLong::Param::User ? p.user : p.password) = value;
        try {
            c.backup ? RunBackupService(p, {}) : RunRestoreService(p, {});
            ADD_FAILURE() << "no error";
        } catch (const TParamTooLong& e) {
            EXPECT_EQ(e.param(), c.param);
            EXPECT_EQ(e.bytes(), c.bytes);
        }
        EXPECT_FALSE(QFile::exists(target));
    }
}

// The service manager is the embedded engine's: a missing database is the engine's file
// error, with no server asked.
TEST(Services, BackupOfAMissingDatabaseReportsTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.path() + "/none.fdb";
    try {
        RunBackupService(params(missing, dir.path() + "/z.fbk"), {});
        ADD_FAILURE() << "no error";
    } catch (const TFbError& e) {
        EXPECT_TRUE(e.text().contains("I/O error during \"open\" operation for file \"" + missing + "\""))
            << e.what();
        EXPECT_TRUE(e.text().contains("No such file or directory")) << e.what();
    }
    EXPECT_FALSE(QFile::exists(dir.path() + "/z.fbk"));
}

// A backup file name the service request's two-byte lengths cannot carry is refused, never cut.
TEST(Services, AFileNameBeyondTheRequestIsRefused)
{
    TempDatabase t(false);
    const QString backup = t.dir() + "/" + QString(70000, QLatin1Char('z'));
    try {
        RunBackupService(params(t.path(), backup), {});
        ADD_FAILURE() << "no error";
    } catch (const TFbError& e) {
        EXPECT_EQ(OperatorMessage(e),
                  QString::fromUtf8("Слишком длинное имя файла: запрос к базе данных не помещается в "
                                    "65535 байт."));
    }
    EXPECT_EQ(QDir(t.dir()).entryList(QDir::Files), QStringList{"ZORVENA.FDB"});
}

// The service account in any script arrives as written: a database restored by a user is
// that user's, and a backup of it is allowed to that user alone (besides SYSDBA).
TEST(Services, AccountInAnyScriptArrivesAsWritten)
{
    TempDatabase t;
    t.exec("create table T (ID integer, NAME varchar(20))");
    t.exec(QString::fromUtf8("insert into T values (1, 'один')"));
    t.db.close();
    TServiceParams p = params(t.path(), t.dir() + "/a.fbk");
    p.password = QString::fromUtf8("пароль");
    RunBackupService(p, {});
    ASSERT_TRUE(QFile::exists(p.backupFile));

    const QString cashier = QString::fromUtf8("Кассир");
    p.database = t.dir() + "/new.fdb";
    p.user = cashier;
    p.password = QString::fromUtf8("пароль кассира");
    RunRestoreService(p, {});
    TDatabase restored;
    restored.setDBName(p.database);
    restored.setUser(cashier);
    restored.setPassword(p.password);
    restored.connect();
    EXPECT_EQ(rowsOf(restored), QString::fromUtf8("1=один"));
    {
        TTransaction tr(restored);
        TQuery q(restored, tr);
        q.setSQL("select trim(MON$OWNER) as O from MON$DATABASE");
        q.ExecQuery();
        EXPECT_EQ(q.fieldByName("O").asString(), cashier);
        q.close();
        tr.Commit();
    }
    restored.close();

    p.backupFile = t.dir() + "/b.fbk";
    RunBackupService(p, {});
    EXPECT_TRUE(QFile::exists(p.backupFile));
    p.backupFile = t.dir() + "/c.fbk";
    p.user = QString::fromUtf8("Кассирша");
    EXPECT_THROW(RunBackupService(p, {}), TFbError);
    EXPECT_FALSE(QFile::exists(p.backupFile));
}

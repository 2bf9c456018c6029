// The backup and restore services of the database layer, without any window.
#include "testdb.h"

#include <QDir>
#include <QFile>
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
        if (verbose)
            EXPECT_FALSE(lines.isEmpty());
        TDatabase restored;
        restored.setDBName(p.database);
        restored.connect();
        EXPECT_EQ(rowsOf(restored), QString::fromUtf8("1=один,2=два"));
    }
}

TEST(Services, FailuresRaiseTheEnginesText)
{
    TempDatabase t;
    t.db.close();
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
        {"restore of a corrupt file", false, params(target, bad.fileName())},
        {"restore of a missing file", false, params(target, t.dir() + "/none.fbk")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList lines;
        const auto sink = [&](const QString& l) { lines << l; };
        try {
            c.backup ? RunBackupService(c.p, sink) : RunRestoreService(c.p, sink);
            ADD_FAILURE() << "no error";
        } catch (const TFbError& e) {
            EXPECT_FALSE(e.text().trimmed().isEmpty());
        }
        EXPECT_FALSE(QFile::exists(target));
    }
    // The database itself was never touched.
    t.db.connect();
    EXPECT_EQ(t.scalar("select count(*) from rdb$database"), "1");
}

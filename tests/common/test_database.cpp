/*
 * Exercises the Firebird wrapper end to end against a temporary database. It covers parameter
 * binding by name, column lookup, procedure outputs, error text and its operator wording,
 * transaction behaviour, connection limits on account values, the day-count date encoding, and
 * non-ASCII users, passwords and paths. Each test builds its own TempDatabase, so state does not
 * carry over from one test to the next.
 */
#include "testdb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace zv;
using zvtest::TempDatabase;

namespace {

// Runs the event loop in slices of at most 10 ms until done() holds or limitMs passes. It returns
// quietly on timeout, so the caller must check the condition again afterwards.
void spinUntil(const std::function<bool()>& done, int limitMs = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

TEST(Database, ValuesRoundTripThroughNamedParameters)
{
    TempDatabase t;
    t.exec("create table T (ID bigint, N integer, D double precision, S varchar(100), "
           "TS timestamp, B blob sub_type 0)");
    // 200000 bytes of i*7 truncated to char take in every byte value, zero included, so the blob
    // must survive unchanged.
    QByteArray blob(200000, '\0');
    for (int i = 0; i < blob.size(); ++i)
        blob[i] = static_cast<char>(i * 7);
    const TDateTime stamp = EncodeDateTime(2012, 1, 27, 14, 5, 9, 123);
    // Day 0 is 30.12.1899. In 1899, which is not a leap year, 1 January falls 363 days earlier,
    // which gives -363.
    const TDateTime empty = EncodeDateTime(1899, 1, 1);
    EXPECT_DOUBLE_EQ(empty, -363.0);

    TQuery ins(t.db, t.trWrite);
    ins.setSQL("insert into T values (?ID, ?N, ?D, ?S, ?TS, ?B)");
    struct Row {
        std::int64_t id;
        TDateTime ts;
    };
    // The first ID needs more than 32 bits. The second and third rows try the zero-like dates that
    // lie before day 0.
    for (const Row& r : {Row{5000000000LL, stamp}, Row{2, empty}, Row{3, -1.25}}) {
        // The lower-case "id" still binds ?ID, so parameter names are matched without regard to
        // case.
        ins.paramByName("id").setInt64(r.id);
        ins.paramByName("N").setInteger(-7);
        ins.paramByName("D").setDouble(150.25);
        ins.paramByName("S").setString(QString::fromUtf8("Зал «Синий», ряд 5"));
        ins.paramByName("TS").setDateTime(r.ts);
        ins.paramByName("B").setBlob(blob);
        ExecInWriteTransaction(ins, t.trWrite);
    }

    TQuery q(t.db, t.trRead);
    // Descending order returns ID 5000000000, then 3 (TS -1.25), then 2 (TS -363).
    q.setSQL("select ID, N, D, S, TS, B from T order by ID desc");
    t.trRead.StartTransaction();
    q.ExecQuery();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.fieldByName("ID").asInt64(), 5000000000LL);
    EXPECT_EQ(q.fieldByName("n").asInteger(), -7);
    EXPECT_DOUBLE_EQ(q.fieldByName("D").asDouble(), 150.25);
    EXPECT_EQ(q.fieldByName("S").asString(), QString::fromUtf8("Зал «Синий», ряд 5"));
    EXPECT_NEAR(q.fieldByName("TS").asDateTime(), stamp, 1e-9);
    EXPECT_EQ(q.fieldByName("B").asBlob(), blob);
    q.next();
    EXPECT_DOUBLE_EQ(q.fieldByName("TS").asDateTime(), -1.25); // 29.12.1899 06:00
    q.next();
    EXPECT_DOUBLE_EQ(q.fieldByName("TS").asDateTime(), -363.0);
    q.next();
    EXPECT_TRUE(q.eof());
    t.trRead.Commit();
    // Looking up an unknown column throws even after the cursor is exhausted and the transaction
    // has been committed.
    EXPECT_THROW(q.fieldByName("NOPE"), TFbError);
}

TEST(Database, ColumnsResolvedOnceAreReadByPosition)
{
    TempDatabase t;
    t.exec("create table T (ID integer, NAME varchar(20))");
    t.exec("insert into T values (1, 'один')");
    t.exec("insert into T values (2, null)");
    TQuery q(t.db, t.trRead);
    // Two columns are called ID. The sort is by the second column, so the rows come back as 1,
    // then 2.
    q.setSQL("select NAME, ID, ID * 10 as ID from T order by 2");
    t.trRead.StartTransaction();
    q.ExecQuery();
    EXPECT_EQ(q.fieldIndex("name"), 0);
    EXPECT_EQ(q.fieldIndex("Id"), 1); // the first column of that name
    EXPECT_THROW(q.fieldIndex("NOPE"), TFbError);
    // Only three columns exist, so 3 and -1 are both out of range.
    EXPECT_THROW(q.field(3), TFbError);
    EXPECT_THROW(q.field(-1), TFbError);
    QStringList rows;
    for (; !q.eof(); q.next())
        rows << QString::number(q.field(1).asInteger()) + "/" + q.field(2).asString() + "/" +
                    (q.field(0).isNull() ? QString("null") : q.field(0).asString());
    EXPECT_EQ(rows, (QStringList{QString::fromUtf8("1/10/один"), "2/20/null"}));
    t.trRead.Commit();
}

TEST(Database, ProcedureInputsByNameOutputsAfterCommit)
{
    TempDatabase t;
    t.exec("create table ORGS (ID integer, NAME varchar(40))");
    t.exec("create sequence G_ORG");
    t.exec("create procedure INS (NAME varchar(40), KIND integer) returns (ORGID integer, TAG varchar(50)) "
           "as begin ORGID = next value for G_ORG; insert into ORGS values (:ORGID, :NAME); "
           "TAG = NAME || '/' || KIND; end");
    TQuery p(t.db, t.trWrite);
    p.setSQL("execute procedure INS (?NAME, ?KIND)");
    // The sequence is fresh, so the first next value is 1, which the ORGID check below relies on.
    p.paramByName("KIND").setInteger(4); // bound by name, whatever the order of setting
    p.paramByName("NAME").setString(QString::fromUtf8("Киносеть"));
    ExecInWriteTransaction(p, t.trWrite);
    EXPECT_FALSE(t.trWrite.active());
    // Output fields are still readable after ExecInWriteTransaction has committed and ended the
    // transaction.
    EXPECT_EQ(p.fieldByName("ORGID").asInteger(), 1);
    EXPECT_EQ(p.fieldByName("TAG").asString(), QString::fromUtf8("Киносеть/4"));
    EXPECT_EQ(t.scalar("select NAME from ORGS where ID = 1"), QString::fromUtf8("Киносеть"));
}

TEST(Database, ErrorRollsBackAndCarriesServerText)
{
    TempDatabase t;
    t.exec("create table X (A integer)");
    t.exec("create exception E_LOCKED 'Продажа заблокирована'");
    // The procedure inserts a row and then raises. The insert must be undone along with the failed
    // call.
    t.exec("create procedure BAD as begin insert into X values (1); exception E_LOCKED; end");
    TQuery p(t.db, t.trWrite);
    p.setSQL("execute procedure BAD");
    try {
        ExecInWriteTransaction(p, t.trWrite);
        FAIL() << "no error";
    } catch (const TFbError& e) {
        EXPECT_TRUE(e.text().contains(QString::fromUtf8("Продажа заблокирована"))) << e.what();
    }
    EXPECT_FALSE(t.trWrite.active());
    EXPECT_EQ(t.scalar("select count(*) from X"), "0");

    TQuery bad(t.db, t.trRead);
    bad.setSQL("select * from NO_SUCH_TABLE");
    try {
        // ExecQuery is called with no StartTransaction on trRead; the error must still carry the
        // table name from the server.
        bad.ExecQuery();
        FAIL() << "no error";
    } catch (const TFbError& e) {
        EXPECT_TRUE(e.text().contains("NO_SUCH_TABLE")) << e.what();
    }
}

TEST(Database, TransactionsAreReadCommittedAndStartIsIdempotent)
{
    TempDatabase t;
    t.exec("create table X (A integer)");
    t.trWrite.StartTransaction();
    const unsigned handle = *t.trWrite.handlePtr();
    // Starting a transaction that is already running keeps the same handle and opens no new one.
    t.trWrite.StartTransaction();
    EXPECT_EQ(*t.trWrite.handlePtr(), handle);
    TQuery ins(t.db, t.trWrite);
    ins.setSQL("insert into X values (1)");
    ins.ExecQuery();
    // The uncommitted insert is not visible to scalar, and it is after Commit.
    EXPECT_EQ(t.scalar("select count(*) from X"), "0");
    t.trWrite.Commit();
    EXPECT_EQ(t.scalar("select count(*) from X"), "1");
    t.trRead.setActive(true);
    EXPECT_TRUE(t.trRead.active());
    t.trRead.setActive(false);
    EXPECT_FALSE(t.trRead.active());
}

TEST(Database, IdleTransactionIsRolledBack)
{
    TempDatabase t;
    t.exec("create table X (A integer)");
    TQuery ins(t.db, t.trWrite);
    ins.setSQL("insert into X values (1)");
    t.trWrite.StartTransaction();
    ins.ExecQuery();
    // Nothing commits or rolls back here. The transaction is expected to end by itself while
    // events are processed, and it takes the insert with it.
    spinUntil([&] { return !t.trWrite.active(); });
    EXPECT_FALSE(t.trWrite.active());
    EXPECT_EQ(t.scalar("select count(*) from X"), "0");
}

TEST(Database, WithoutConnectionEveryCallFailsWithItsError)
{
    // The database is not connected, so the first query has to fail with TFbError rather than
    // crash.
    TempDatabase t(false);
    TQuery q(t.db, t.trRead);
    q.setSQL("select 1 from RDB$DATABASE");
    EXPECT_THROW(q.ExecQuery(), TFbError);
    t.db.setDBName(t.dir() + "/missing.fdb");
    try {
        t.db.connect();
        FAIL() << "connected to a missing file";
    } catch (const TFbError& e) {
        EXPECT_FALSE(e.text().isEmpty());
    }
    EXPECT_FALSE(t.db.connected());
}

// A value the connection's parameter block cannot carry is refused before anything is
// attached; one it can carry goes through whole, whatever bytes it holds.
TEST(Database, AccountValuesBeyondTheParameterBlockAreRefused)
{
    using P = TParamTooLong::Param;
    // Three bytes of password, then items the engine would read as parameters of their own,
    // the last one making the database read-only.
    const QByteArray spill = QByteArray("ppp") + "\x2f\x78" + QByteArray(120, 'm') + "\x2f\x78" +
                             QByteArray(120, 'm') + "\x2f\x07" + QByteArray(7, 'm') + "\x40\x01\x01";
    // 3 password bytes + 2 + 120 + 2 + 120 + 2 + 7 + 3 = 259, four bytes over the 255 a single
    // item can carry.
    ASSERT_EQ(spill.size(), 259);
    enum Outcome { Connects, EngineError, Refused };
    struct Case {
        const char* name;
        P param;
        QByteArray value;
        Outcome outcome;
        const char* text; // the refusal, or a piece of the engine's own error
    } cases[] = {
        {"user 255", P::User, QByteArray(255, 'u'), EngineError,
         "Login name too long (255 characters, maximum allowed 31)"},
        {"user 256", P::User, QByteArray(256, 'u'), Refused,
         "Имя пользователя базы данных слишком длинное: 256 байт, допустимо не больше 255. "
         "Подключение не выполнено."},
        {"user 300", P::User, QByteArray(300, 'u'), Refused,
         "Имя пользователя базы данных слишком длинное: 300 байт, допустимо не больше 255. "
         "Подключение не выполнено."},
        {"password 255", P::Password, QByteArray(255, 'p'), Connects, ""},
        {"password 256", P::Password, QByteArray(256, 'p'), Refused,
         "Пароль базы данных слишком длинный: 256 байт, допустимо не больше 255. "
         "Подключение не выполнено."},
        {"password 300", P::Password, QByteArray(300, 'p'), Refused,
         "Пароль базы данных слишком длинный: 300 байт, допустимо не больше 255. "
         "Подключение не выполнено."},
        {"password of parameter bytes, 259", P::Password, spill, Refused,
         "Пароль базы данных слишком длинный: 259 байт, допустимо не больше 255. "
         "Подключение не выполнено."},
        {"password of parameter bytes, 12", P::Password, spill.right(12), Connects, ""},
        {"character set 255", P::CharacterSet, QByteArray(255, 'c'), EngineError, "is not defined"},
        {"character set 256", P::CharacterSet, QByteArray(256, 'c'), Refused,
         "Имя набора символов соединения слишком длинное: 256 байт, допустимо не больше 255. "
         "Подключение не выполнено."},
        {"character set 300", P::CharacterSet, QByteArray(300, 'c'), Refused,
         "Имя набора символов соединения слишком длинное: 300 байт, допустимо не больше 255. "
         "Подключение не выполнено."},
    };
    TempDatabase t;
    t.exec("create table W (A integer)");
    t.db.close();
    // Each case uses a fresh TDatabase on the same file. A refusal must leave it unconnected,
    // while an engine error must come from the server itself.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDatabase db;
        db.setDBName(t.path());
        const QString value = QString::fromUtf8(c.value);
        if (c.param == P::User)
            db.setUser(value);
        else if (c.param == P::Password)
            db.setPassword(value);
        else
            db.setLcCtype(value);
        try {
            db.connect();
            EXPECT_EQ(c.outcome, Connects);
        } catch (const TParamTooLong& e) {
            EXPECT_EQ(c.outcome, Refused);
            EXPECT_EQ(e.param(), c.param);
            EXPECT_EQ(OperatorMessage(e), QString::fromUtf8(c.text));
            EXPECT_FALSE(db.connected());
        } catch (const TFbError& e) {
            EXPECT_EQ(c.outcome, EngineError);
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.text))) << e.what();
        }
        db.close();
        // Still a writable database, as the template made it.
        t.db.connect();
        EXPECT_NO_THROW(t.exec("insert into W values (1)"));
        t.db.close();
    }
}

TEST(Database, ReconnectKeepsQueriesUsable)
{
    TempDatabase t;
    // ExecQuery runs without an explicit StartTransaction, and close() must end trRead so that the
    // reconnect starts from scratch.
    TQuery q(t.db, t.trRead);
    q.setSQL("select 42 as V from RDB$DATABASE");
    q.ExecQuery();
    EXPECT_EQ(q.fieldByName("V").asInteger(), 42);
    t.db.close();
    EXPECT_FALSE(t.trRead.active());
    t.db.connect();
    q.ExecQuery();
    EXPECT_EQ(q.fieldByName("V").asInteger(), 42);
}

TEST(DateTime, DayCountMatchesTheCalendar)
{
    struct Case {
        int y, m, d, h, mi, s, ms;
        double expected;
    } cases[] = {{1899, 12, 30, 0, 0, 0, 0, 0.0},       {1899, 1, 1, 0, 0, 0, 0, -363.0},
                 {1900, 1, 1, 12, 0, 0, 0, 2.5},        {2012, 1, 27, 0, 0, 0, 0, 40935.0},
                 {2026, 12, 12, 18, 0, 0, 0, 46368.75}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(EncodeDateTime(c.y, c.m, c.d, c.h, c.mi, c.s, c.ms), c.expected);
        int y, m, d, h, mi, s, ms;
        // Decoding each value must give back exactly the parts it was encoded from, milliseconds
        // included.
        DecodeDateTime(c.expected, y, m, d, h, mi, s, ms);
        EXPECT_EQ(std::tie(y, m, d, h, mi, s, ms), std::tie(c.y, c.m, c.d, c.h, c.mi, c.s, c.ms));
    }
}

TEST(Database, OperatorReadsTheErrorInHisOwnWords)
{
    TempDatabase t;
    t.exec("create table P (ID integer not null primary key, N varchar(5))");
    t.exec("create table C (PID integer references P (ID))");
    t.exec("insert into P values (1, 'a')");
    t.exec("insert into C values (1)");
    t.exec("create procedure PLAIN_ERR as begin exception ZV_ERROR; end");
    // 101 copies of one Cyrillic letter, one more than the 100-character limit the procedure
    // enforces.
    const QString longName(101, QChar(0x0416));
    struct Case {
        const char* what;
        QString sql;
        QString shown;     // what the operator reads
        QString serverHas; // what the full server text still carries
    };
    const Case cases[] = {
        {"user exception", "execute procedure INS_NEW_SECTION ('" + longName + "')",
         QString::fromUtf8("Название секции не может быть длиннее 100 символов"), "INS_NEW_SECTION"},
        {"exception without its own text", "execute procedure PLAIN_ERR",
         QString::fromUtf8("Ошибка в данных"), "PLAIN_ERR"},
        {"row still in use", "delete from P where ID = 1",
         QString::fromUtf8("Запись нельзя удалить или изменить: она используется в продажах или документах."),
         "FOREIGN KEY"},
        {"reference to a missing row", "insert into C values (99)",
         QString::fromUtf8("Связанная запись не найдена: возможно, она уже удалена."), "FOREIGN KEY"},
        {"duplicate", "insert into P values (1, 'b')",
         QString::fromUtf8("Такая запись уже есть: значение должно быть уникальным."), "PRIMARY or UNIQUE"},
        {"value too long", "insert into P values (2, 'abcdefgh')",
         QString::fromUtf8("Слишком длинное значение: текст не помещается в поле базы данных."),
         "truncation"},
        {"anything else", "select * from NO_SUCH_TABLE", QString(), "NO_SUCH_TABLE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TQuery q(t.db, t.trWrite);
        q.setSQL(c.sql);
        try {
            ExecInWriteTransaction(q, t.trWrite);
            ADD_FAILURE() << "no error";
        } catch (const TFbError& e) {
            EXPECT_TRUE(e.text().contains(c.serverHas)) << e.what();
            // OperatorMessage swaps known server errors for a fixed phrase and keeps the full
            // server text otherwise. Either way, "At procedure" lines must not reach the operator.
            const QString shown = OperatorMessage(e);
            if (c.shown.isEmpty())
                EXPECT_EQ(shown, e.text());
            else
                EXPECT_EQ(shown, c.shown) << e.what();
            EXPECT_FALSE(shown.contains("At procedure")) << shown.toStdString();
        }
    }
    // A plain std::exception comes back as its what() text.
    EXPECT_EQ(OperatorMessage(std::runtime_error("Нет файла")), QString::fromUtf8("Нет файла"));
}

TEST(Database, TextBeyondThreeBytesIsStoredExactly)
{
    TempDatabase t;
    // The emoji takes four UTF-8 bytes, so this checks that the connection does not cut characters
    // down to three bytes.
    const QString text = QString::fromUtf8("Кино 🎬 билет");
    TQuery p(t.db, t.trWrite);
    p.setSQL("execute procedure INS_NEW_SECTION (?SECTION_NAME)");
    p.paramByName("SECTION_NAME").setString(text);
    ExecInWriteTransaction(p, t.trWrite);
    const int id = p.fieldByName("SECTION_ID").asInteger();
    EXPECT_EQ(t.scalar(QStringLiteral("select SECTION_NAME from SECTIONS where SECTION_ID = %1").arg(id)), text);
    // A literal in the statement text travels the same way.
    EXPECT_EQ(t.scalar("select cast('" + text + "' as varchar(20)) from RDB$DATABASE"), text);
    // "Кино" 4 + space + emoji 1 + space + "билет" 5 = 12 characters, so the emoji counts as a
    // single character.
    EXPECT_EQ(t.scalar("select char_length(SECTION_NAME) from SECTIONS where SECTION_NAME = '" + text + "'"),
              "12");
}

namespace {

// The account the engine took for the attachment: its user and the file it opened.
struct Attached {
    QString user;
    QString monUser;
    QString file;
};

// Reads the current attachment from the monitoring table in a transaction of its own. The query is
// closed before commit so that the transaction ends with no open cursor.
Attached attachedAs(TDatabase& db)
{
    TTransaction tr(db);
    TQuery q(db, tr);
    q.setSQL("select current_user as U, trim(MON$USER) as M, MON$ATTACHMENT_NAME as F "
             "from MON$ATTACHMENTS where MON$ATTACHMENT_ID = current_connection");
    q.ExecQuery();
    Attached a{q.fieldByName("U").asString(), q.fieldByName("M").asString(),
               q.fieldByName("F").asString()};
    q.close();
    tr.Commit();
    return a;
}

} // namespace

// An account in any script reaches the engine as written, whatever character set the
// process's locale has: ctest runs these again under a C locale and under one that is not
// generated.
TEST(Account, AnyScriptArrivesAsWritten)
{
    struct Case {
        const char* name;
        const char* user;
        const char* password;
        const char* seen; // the user the engine reports
    };
    // The longest password the block carries, in letters of two and three bytes.
    const QByteArray longest = QByteArray("ж€") + QString(125, QChar(0x416)).toUtf8();
    ASSERT_EQ(longest.size(), 255);
    const Case cases[] = {
        {"Cyrillic password", "sysdba", "пароль", "SYSDBA"},
        {"Cyrillic user", "Кассир", "plumbcorn", "Кассир"},
        {"both Cyrillic", "Администратор", "Пароль с пробелом", "Администратор"},
        {"password beyond three bytes", "SYSDBA", "пароль🎬", "SYSDBA"},
        {"password of 255 bytes", "SYSDBA", longest.constData(), "SYSDBA"},
    };
    TempDatabase t(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDatabase db;
        db.setDBName(t.path());
        db.setUser(QString::fromUtf8(c.user));
        db.setPassword(QString::fromUtf8(c.password));
        try {
            db.connect();
        } catch (const TFbError& e) {
            ADD_FAILURE() << e.what();
            // A failed connect is recorded and the loop moves on, so one case cannot hide the
            // others.
            continue;
        }
        const Attached a = attachedAs(db);
        EXPECT_EQ(a.user, QString::fromUtf8(c.seen));
        EXPECT_EQ(a.monUser, QString::fromUtf8(c.seen));
        EXPECT_EQ(a.file, t.path());
        db.close();
    }
}

// A database in a folder named outside ASCII still opens under the same account.
TEST(Account, DatabaseInAFolderOfAnyScript)
{
    TempDatabase t(false);
    const QString dir = t.dir() + QString::fromUtf8("/Кинотеатр «Звезда»");
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString file = dir + QString::fromUtf8("/Зорвена.fdb");
    // The test copies the file that TempDatabase created, so the same accounts exist in the copy.
    ASSERT_TRUE(QFile::copy(t.path(), file));
    TDatabase db;
    db.setDBName(file);
    db.setUser(QString::fromUtf8("Кассир"));
    db.setPassword(QString::fromUtf8("пароль"));
    db.connect();
    const Attached a = attachedAs(db);
    EXPECT_EQ(a.user, QString::fromUtf8("Кассир"));
    EXPECT_EQ(a.file, file);
}

// The main road through the real DocForge main window: the XML window opened from the
// main menu forms the document of a seance whose sales were recorded and sends it to the
// tests' collection server; the server's reply is recorded.
#include "collectserver.h"
#include "common/database.h"
#include "common/dialogs.h"
#include "common/settings.h"
#include "send/frmSendRecive.h"
#include "send/sendModels.h"
#include "shell/dmMain.h"
#include "shell/frmMain.h"
#include "shell/host.h"
#include "testdb.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Literals are UTF-8, so this keeps the Cyrillic names and values intact.
QString u(const char* s)
{
    return QString::fromUtf8(s);
}

// Runs one statement on its own connection to the program's database and commits.
class Seeder {
public:
    // `db` is declared before both transactions, so it is constructed first and they can bind to
    // it here. Reordering the fields would hand them an unconstructed database.
    explicit Seeder(const QString& file) : trRead(db), trWrite(db)
    {
        db.setDBName(file);
        db.connect();
    }
    // Binds each named parameter and runs the statement in its own write transaction. It then
    // reads the output column by name, or returns an empty value when no output is named.
    zv::TValue call(const QString& sql, const std::vector<std::pair<QString, zv::TValue>>& params,
                    const QString& output = {})
    {
        zv::TQuery q(db, trWrite);
        q.setSQL(sql);
        for (const auto& [name, value] : params)
            q.paramByName(name) = value;
        zv::ExecInWriteTransaction(q, trWrite);
        return output.isEmpty() ? zv::TValue() : q.fieldByName(output);
    }
    // Returns the first column of the first row as a string, or an empty string when there are no
    // rows. Each call opens and commits its own read transaction, so it sees everything committed
    // before it.
    QString scalar(const QString& sql)
    {
        zv::TQuery q(db, trRead);
        q.setSQL(sql);
        trRead.StartTransaction();
        q.ExecQuery();
        const QString v = q.eof() ? QString() : q.fieldByName(q.fieldNames().first()).asString();
        q.close();
        trRead.Commit();
        return v;
    }

    zv::TDatabase db;
    zv::TTransaction trRead;
    zv::TTransaction trWrite;
};

// I, S, D and T wrap plain values as typed parameters for `call`.
zv::TValue I(std::int64_t v)
{
    zv::TValue x;
    x.setInt64(v);
    return x;
}
zv::TValue S(const char* v)
{
    zv::TValue x;
    x.setString(u(v));
    return x;
}
zv::TValue D(double v)
{
    zv::TValue x;
    x.setDouble(v);
    return x;
}
zv::TValue T(zv::TDateTime v)
{
    zv::TValue x;
    x.setDateTime(v);
    return x;
}

TEST(MainRoad, RecordedSalesAreFormedSentAndAnswered)
{
    QTemporaryDir dir;
    // The program path, the database copy and the settings file all live in one temporary
    // directory.
    const QString program = dir.path() + u("/DocForge");
    const QString dbFile = dir.path() + u("/ZORVENA.FDB");
    // Each run starts from a fresh copy of the template database.
    ASSERT_TRUE(QFile::copy(zvtest::TemplatePath(), dbFile));
    // Makes the copy writable even when the template file was read-only.
    QFile::setPermissions(dbFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_TRUE(QDir(dir.path()).mkdir(u("WorkDir")));
    zvtest::CollectServer server;
    zv::TIniFile(dir.path() + u("/DocForge.ini")).WriteString(u("Addr"), u("Battle"), server.url(u("/report")));

    // A holding, a cinema in it, a room, a seance; five sales, one of them returned.
    std::int64_t seans = 0;
    {
        // The seeder lives only inside this block, so its connection is closed before the program
        // opens the database.
        Seeder s(dbFile);
        const char* insOrg = "execute procedure INS_NEW_ORG (?OGRN, ?ORG_NAME, ?ADDRESS, ?EMAIL, ?COD_ORG, ?PSW, "
                             "?ORG_TYPE, ?PARENT_ORG)";
        const std::int64_t holding =
            s.call(u(insOrg), {{u("OGRN"), S("1")}, {u("ORG_NAME"), S("Сеть")}, {u("ADDRESS"), S("")},
                               {u("EMAIL"), S("net@example.org")}, {u("COD_ORG"), I(501)}, {u("PSW"), S("секрет")},
                               {u("ORG_TYPE"), S("h")}, {u("PARENT_ORG"), I(-1)}},
                   u("ORGID"))
                .asInt64();
        const std::int64_t cinema =
            s.call(u(insOrg), {{u("OGRN"), S("2")}, {u("ORG_NAME"), S("Кинотеатр")}, {u("ADDRESS"), S("")},
                               {u("EMAIL"), S("k@example.org")}, {u("COD_ORG"), I(502)}, {u("PSW"), S("p")},
                               {u("ORG_TYPE"), S("k")}, {u("PARENT_ORG"), I(holding)}},
                   u("ORGID"))
                .asInt64();
        const std::int64_t room = s.call(u("execute procedure INS_NEW_ROOM (?ORG_ID, ?ROOM_NAME, ?LINEX, ?LINEY)"),
                                         {{u("ORG_ID"), I(cinema)}, {u("ROOM_NAME"), S("Красный")},
                                          {u("LINEX"), I(10)}, {u("LINEY"), I(12)}},
                                         u("ROOM_ID"))
                                      .asInt64();
        seans = s.call(u("execute procedure INS_NEW_SEANS (?ROOMID, ?SEANSDATE, ?FILM_NAME, ?UD_NUMBER, "
                         "?LIST_FILMS, ?LIST_UDS, ?DELIM)"),
                       {{u("ROOMID"), I(room)}, {u("SEANSDATE"), T(zv::EncodeDateTime(2026, 12, 12, 19, 0))},
                        {u("FILM_NAME"), S("Кино & \"кавычки\"")}, {u("UD_NUMBER"), S("121000126")},
                        {u("LIST_FILMS"), S("")}, {u("LIST_UDS"), S("")}, {u("DELIM"), S("#")}},
                       u("SEANS_ID"))
                    .asInt64();
        s.call(u("execute procedure INS_NEW_TYPE (?TYPENAME, ?PRICE, ?DISCOUNT)"),
               {{u("TYPENAME"), S("Полный")}, {u("PRICE"), D(150)}, {u("DISCOUNT"), D(0)}});
        // Only one ticket type was inserted, so min(TYPEID) picks it.
        const QString type = s.scalar(u("select min(TYPEID) from TICKETTYPES"));
        const QString section = s.scalar(u("select min(SECTION_ID) from SECTIONS"));
        std::int64_t first = 0;
        // Five seats in row 3, sold one minute apart. `first` keeps the id of the first sale.
        for (int place = 1; place <= 5; ++place) {
            const std::int64_t id =
                s.call(u("execute procedure INS_NEW_TICKET (?PLACEX, ?PLACEY, ?PRICE, ?TICKET_TYPE, ?DISCOUNT, "
                         "?SALE_DATE, ?SEANS_ID, ?SECTION_ID, ?SERIA, ?NUMBER)"),
                       {{u("PLACEX"), I(3)}, {u("PLACEY"), I(place)}, {u("PRICE"), D(150)},
                        {u("TICKET_TYPE"), I(type.toLongLong())}, {u("DISCOUNT"), D(0)},
                        {u("SALE_DATE"), T(zv::EncodeDateTime(2026, 12, 12, 18, place))}, {u("SEANS_ID"), I(seans)},
                        {u("SECTION_ID"), I(section.toLongLong())}, {u("SERIA"), S("АБ")},
                        {u("NUMBER"), S(QByteArray::number(place).constData())}},
                       u("SALE_ID"))
                    .asInt64();
            if (!first)
                first = id;
        }
        s.call(u("execute procedure TICKET_RESET (?SALE_ID)"), {{u("SALE_ID"), I(first)}});
    }

    // DocForge as the operator starts it; the XML window from its menu.
    zv::MessageBox::setTestMode(true);
    THostApplication host(program);
    auto* main = new TMain;
    host.setMainForm(main);
    auto* dm = new TMainDM(&host);
    main->setDataModule(dm);
    main->show();
    // Events are pumped so the window is shown and the menu action's subwindow exists before it is
    // looked up.
    QApplication::processEvents();
    dm->actnCreateSendXML->trigger();
    QApplication::processEvents();
    auto* w = qobject_cast<TSendRecive*>(main->mdiArea()->currentSubWindow());
    ASSERT_NE(w, nullptr);
    // Exactly one seance must be offered: the one seeded above.
    ASSERT_EQ(w->seansRows()->rowCount(), 1);

    // Form the seance's document, then send it.
    w->seansRows()->setChecked(0, true);
    // Forming one checked seance must yield exactly one unsent document.
    w->DM().actnDocForge->trigger();
    ASSERT_EQ(w->sendRows()->rowCount(), 1);
    const QString name = w->sendRows()->rec(0).XmlName;
    EXPECT_TRUE(name.startsWith(u("zvn_502_"))) << name.toStdString();
    zvtest::TReplyCase answer;
    answer.body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<files><result filename=\"" + name.toUtf8() +
                  "\" errcount=\"1\"><error code=\"17\">Проверьте место</error></result></files>\r\n";
    // The reply is set before sending, since the server answers the request made by the next
    // action.
    server.setReply(answer);
    w->sendRows()->setChecked(0, true);
    w->DM().actnSendXML->trigger();

    // What the server received: the holding's account and the stored document, unchanged.
    ASSERT_EQ(server.requests().size(), 1u);
    const QByteArray request = server.lastRequest();
    EXPECT_TRUE(request.startsWith("POST /report HTTP/1.0\r\n"));
    EXPECT_TRUE(request.contains("name=\"login\"\r\n\r\nnet@example.org\r\n"));
    EXPECT_TRUE(request.contains(("name=\"passwd\"\r\n\r\n" + u("секрет") + "\r\n").toUtf8()));
    EXPECT_TRUE(request.contains(("filename=\"" + name + "\"").toUtf8()));
    Seeder check(dbFile);
    const QString stored = check.scalar(u("select XML from XML_FILES"));
    // The request must contain the stored XML byte for byte, so the sent document is the one kept
    // in the database.
    EXPECT_TRUE(request.contains(stored.toUtf8()));
    EXPECT_EQ(stored.count(u("<form ")), 6); // five sales and the return
    EXPECT_TRUE(stored.contains(u("<film pu_number=\"121000126\">Кино &amp; \"кавычки\"</film>")));
    // Sent, answered, recorded; the sales are locked; the reported error is stored.
    EXPECT_NE(check.scalar(u("select SEND_DATE from XML_FILES")), u("01.01.1899 00:00:00"));
    EXPECT_EQ(check.scalar(u("select ERR_COUNT from XML_FILES")), u("1"));
    // Every sale and the return are marked 2 after sending.
    EXPECT_EQ(check.scalar(u("select count(*) from SELE_TICKETS where INCL_TO_XML = 2")), u("6"));
    EXPECT_EQ(check.scalar(u("select CODE || ' ' || MSG from XML_RESULTS")), u("17 Проверьте место"));
    // The sent document has left the list of unsent ones; nothing is left in transit.
    EXPECT_EQ(w->sendRows()->rowCount(), 0);
    EXPECT_TRUE(QDir(dir.path() + u("/WorkDir")).entryList(QDir::Files).isEmpty());

    // Subwindows are deleted before the data module and the main window. The host's main form is
    // then cleared, so it does not point at a deleted window.
    const auto left = main->mdiArea()->subWindowList();
    for (QMdiSubWindow* sw : left)
        delete sw;
    delete dm;
    delete main;
    host.setMainForm(nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    // The platform must be chosen before QApplication is constructed, so the test runs without a
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// Sending from the XML window: the account from the cards, one document alone or several
// as one archive, the reply recorded, the rows and lists afterwards. Against the tests'
// collection server on 127.0.0.1.
#include "send_fixture.h"

#include "collectserver.h"
#include "common/settings.h"
#include "send/frmTestResult.h"
#include "send/sendModels.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>
#include <QTreeView>

namespace sendtest {
namespace {

using zvtest::CollectServer;
using zvtest::TReplyCase;

class SendingTest : public SendTest {
protected:
    void SetUp() override
    {
        SendTest::SetUp();
        QDir(ProgramDir()).mkpath(u("WorkDir"));
        clearWorkDir();
        zv::TIniFile ini(settings());
        ini.WriteString(u("Addr"), u("Battle"), server.url(u("/battle")));
        ini.WriteString(u("Addr"), u("Test"), server.url(u("/test")));
        tdb->exec(u("insert into XML_FILES (SEND_ID, SEANS_ID, XML_DATE, XMLNAME, XML) values "
                    "(5005, 1001, '2026-03-06 23:00:00', 'zvn_7_20260306_230000000.xml', 'e')"));
        tdb->exec(u("insert into XML_FILES (SEND_ID, SEANS_ID, XML_DATE, XMLNAME, XML) values "
                    "(5006, 1000, '2026-03-06 23:30:00', 'zvn_7_20260306_233000000.xml', 'f')"));
        tdb->exec(u("insert into XML_FILES (SEND_ID, SEANS_ID, XML_DATE, XMLNAME, XML) values "
                    "(5007, 2000, '2026-03-06 23:40:00', 'zvn_9_20260306_234000000.xml', 'g')"));
    }
    static QString workDir() { return ProgramDir() + u("/WorkDir"); }
    static void clearWorkDir()
    {
        QDir d(workDir());
        for (const QString& f : d.entryList(QDir::Files | QDir::Hidden))
            d.remove(f);
    }
    // An answer of the server with the given status and body.
    static TReplyCase answer(const QByteArray& body, int status = 200)
    {
        TReplyCase c;
        c.status = status;
        c.body = body;
        return c;
    }
    // The reply a server gives: a first line the program drops, then `files`.
    static QByteArray reply(const QStringList& names, int errcount = 0)
    {
        QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<files>";
        for (const QString& n : names)
            body += "<result filename=\"" + n.toUtf8() + "\" errcount=\"" + QByteArray::number(errcount) + "\"/>";
        return body + "</files>\r\n";
    }
    static std::vector<int> docIDs(TSendRecive* w)
    {
        std::vector<int> ids;
        for (int i = 0; i < w->sendRows()->rowCount(); ++i)
            ids.push_back(w->sendRows()->rec(i).SendID);
        return ids;
    }
    static QString postedName(const QByteArray& body)
    {
        const QByteArray marker = "filename=\"";
        const qsizetype at = body.indexOf(marker);
        return at < 0 ? QString()
                      : QString::fromUtf8(body.mid(at + marker.size(),
                                                   body.indexOf('"', at + marker.size()) - at - marker.size()));
    }
    // Closes the test-result window when it comes up and keeps what it showed, where it
    // stood, and the given row as it was then.
    void closeTestResultWhenShown(TSendRecive* w = nullptr, int row = 0)
    {
        QTimer::singleShot(0, [this, w, row] {
            if (auto* d = qobject_cast<TTestResult*>(QApplication::activeModalWidget())) {
                shownResult = d->ResultXML()->toPlainText();
                shownCentre = d->geometry().center();
                if (w) {
                    shownRow = w->sendRows()->rec(row);
                    shownRowTicked = w->sendRows()->isChecked(row);
                }
                d->accept();
            }
        });
    }
    QString dbText(const QString& sql) { return tdb->scalar(sql); }

    CollectServer server;
    QString shownResult;
    QPoint shownCentre;
    postpad::TSendRec shownRow;
    bool shownRowTicked = true;
};

TEST_F(SendingTest, ThreeTickedDocumentsGoAsOneArchiveUnderTheHoldingsCode)
{
    TSendRecive* w = open();
    ASSERT_EQ(docIDs(w), (std::vector<int>{5001, 5005, 5006}));
    server.setReply(answer(reply({u("zvn_7_20260305_230001250.xml"), u("zvn_7_20260306_230000000.xml"),
                            u("zvn_7_20260306_233000000.xml")})));
    w->DM().actnCheckAllXML->trigger();
    w->DM().actnSendXML->trigger();

    ASSERT_EQ(server.requests().size(), 1u);
    const QString zip = postedName(server.lastBody());
    EXPECT_TRUE(zip.startsWith(u("zvn_77_")) && zip.endsWith(u(".zip"))) << zip.toStdString();
    EXPECT_TRUE(server.lastBody().contains("north@example.org"));
    // Each row shows the archive and the send, loses its tick, and stays in the list.
    ASSERT_EQ(docIDs(w), (std::vector<int>{5001, 5005, 5006}));
    for (int i = 0; i < 3; ++i) {
        const postpad::TSendRec& r = w->sendRows()->rec(i);
        EXPECT_EQ(r.ZipName, zip);
        EXPECT_NE(r.SendDate, kEmptyDate);
        EXPECT_FALSE(w->sendRows()->isChecked(i));
    }
    EXPECT_EQ(dbText(u("select count(*) from XML_FILES where ZIPNAME = '") + zip +
                     u("' and SEND_DATE <> '1899-01-01 00:00:00'")),
              u("3"));
    EXPECT_TRUE(QDir(workDir()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(w->XmlMeter()->value(), 100); // the packing was reported to the meter
}

TEST_F(SendingTest, WithoutAHoldingTheArchiveTakesTheCinemasCode)
{
    TSendRecive* w = open();
    w->RecTree()->selectionModel()->setCurrentIndex(w->treeRows()->index(1, 0), QItemSelectionModel::ClearAndSelect);
    ASSERT_EQ(docIDs(w), (std::vector<int>{5004, 5007}));
    server.setReply(answer(reply({u("zvn_9_20260305_233000000.xml"), u("zvn_9_20260306_234000000.xml")})));
    w->DM().actnCheckAllXML->trigger();
    w->DM().actnSendXML->trigger();
    EXPECT_TRUE(postedName(server.lastBody()).startsWith(u("zvn_9_")));
    EXPECT_TRUE(server.lastBody().contains("free@example.org"));
}

TEST_F(SendingTest, ASingleRealSendLeavesTheUnsentList)
{
    TSendRecive* w = open();
    server.setReply(answer(reply({u("zvn_7_20260306_230000000.xml")})));
    w->sendRows()->setChecked(1, true);
    w->DM().actnSendXML->trigger();
    EXPECT_EQ(postedName(server.lastBody()), u("zvn_7_20260306_230000000.xml"));
    EXPECT_EQ(docIDs(w), (std::vector<int>{5001, 5006}));
    EXPECT_EQ(dbText(u("select ERR_COUNT from XML_FILES where SEND_ID = 5005 and SEND_DATE <> '1899-01-01 00:00:00'")),
              u("0"));
    // The reply was shown as it came.
    ASSERT_FALSE(zv::MessageBox::shown().empty());
    EXPECT_TRUE(zv::MessageBox::shown().back().text.contains(u("<files>")));
    EXPECT_TRUE(QDir(workDir()).entryList(QDir::Files).isEmpty());
}

TEST_F(SendingTest, ATestSendChangesNothingInTheDatabase)
{
    TSendRecive* w = open();
    server.setReply(answer(reply({u("zvn_7_20260306_230000000.xml")}, 3)));
    w->sendRows()->setChecked(1, true);
    closeTestResultWhenShown(w, 1);
    w->DM().actnTestSend->trigger();

    // The holding's identifier is shown before a test send under the holding's account.
    ASSERT_FALSE(zv::MessageBox::shown().empty());
    EXPECT_EQ(zv::MessageBox::shown().front().text, u("10"));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_TRUE(server.requests().front().startsWith("POST /test"));
    // The window shows the reply less its first line, once the row shows the send.
    EXPECT_EQ(shownResult, u("<files><result filename=\"zvn_7_20260306_230000000.xml\" errcount=\"3\"/></files>\n"));
    EXPECT_EQ(shownRow.ErrCount, 3);
    EXPECT_NE(shownRow.SendDate, kEmptyDate);
    EXPECT_FALSE(shownRowTicked);
    // The row shows the send in memory; the database does not.
    ASSERT_EQ(docIDs(w), (std::vector<int>{5001, 5005, 5006}));
    EXPECT_EQ(w->sendRows()->rec(1).ErrCount, 3);
    EXPECT_NE(w->sendRows()->rec(1).SendDate, kEmptyDate);
    EXPECT_EQ(dbText(u("select count(*) from XML_FILES where SEND_DATE <> '1899-01-01 00:00:00'")), u("2"));
    EXPECT_EQ(dbText(u("select count(*) from XML_RESULTS")), u("0"));
}

TEST_F(SendingTest, ATestArchiveUpdatesTheRowsOnlyAndShowsTheReplyOnce)
{
    TSendRecive* w = open();
    server.setReply(answer(reply({u("zvn_7_20260305_230001250.xml"), u("zvn_7_20260306_233000000.xml")}, 1)));
    w->DM().actnCheckAllXML->trigger();
    int shownWindows = 0;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<TTestResult*>(QApplication::activeModalWidget())) {
            ++shownWindows;
            d->accept();
        }
    });
    watcher.start(10);
    w->DM().actnTestSend->trigger();
    watcher.stop();

    EXPECT_EQ(shownWindows, 1);
    EXPECT_TRUE(postedName(server.lastBody()).startsWith(u("zvn_77_")));
    // No identifier box before an archive; the reply is shown as it came.
    ASSERT_FALSE(zv::MessageBox::shown().empty());
    EXPECT_NE(zv::MessageBox::shown().front().text, u("10"));
    // The rows named by the reply show the send and lose their tick; the other keeps it.
    EXPECT_EQ(w->sendRows()->checkedRows(), (std::vector<int>{1}));
    EXPECT_EQ(w->sendRows()->rec(0).ErrCount, 1);
    EXPECT_FALSE(w->sendRows()->rec(0).ZipName.isEmpty());
    EXPECT_EQ(dbText(u("select count(*) from XML_FILES where ZIPNAME <> '' or SEND_DATE <> '1899-01-01 00:00:00'")),
              u("2"));
    EXPECT_TRUE(QDir(workDir()).entryList(QDir::Files).isEmpty());
}

// A reply that reports an error for no file is shown in the reply window; no row changes.
TEST_F(SendingTest, AnErrorForNoFileOpensTheReplyWindow)
{
    TSendRecive* w = open();
    server.setReply(answer("<?xml version=\"1.0\"?>\r\n<files><result errcount=\"1\">"
                           "<error code=\"5\">Неверный логин</error></result></files>\r\n"));
    w->sendRows()->setChecked(0, true);
    closeTestResultWhenShown();
    w->DM().actnSendXML->trigger();
    EXPECT_TRUE(shownResult.contains(u("Неверный логин")));
    EXPECT_EQ(dbText(u("select count(*) from XML_FILES where SEND_DATE <> '1899-01-01 00:00:00'")), u("2"));
    EXPECT_EQ(docIDs(w), (std::vector<int>{5001, 5005, 5006}));
}

TEST_F(SendingTest, FailedSendsChangeNothing)
{
    TReplyCase garbage;
    garbage.garbage = true;
    const struct {
        TReplyCase reply;
        const char* error; // the message, or its start for a failure libcurl words
        bool prefix;
    } failing[] = {
        {answer("<html><body>Internal Server Error</body></html>", 500), "Сервер вернул ошибку HTTP 500", false},
        {garbage, "Ошибка отправки: ", true},
    };
    for (const auto& c : failing) {
        SCOPED_TRACE(c.error);
        TSendRecive* w = open();
        server.setReply(c.reply);
        w->DM().actnCheckAllXML->trigger();
        zv::MessageBox::clearShown();
        w->DM().actnSendXML->trigger();
        ASSERT_EQ(zv::MessageBox::shown().size(), 1u);
        EXPECT_EQ(zv::MessageBox::shown().back().kind, zv::TMsgKind::Error);
        const QString shown = zv::MessageBox::shown().back().text;
        if (c.prefix)
            EXPECT_TRUE(shown.startsWith(u(c.error))) << shown.toStdString();
        else
            EXPECT_EQ(shown, u(c.error));
        // The documents stay unsent and ticked; nothing is left in the work folder.
        EXPECT_EQ(w->sendRows()->checkedRows().size(), 3u);
        EXPECT_EQ(w->sendRows()->rec(0).ZipName, QString());
        EXPECT_EQ(dbText(u("select count(*) from XML_FILES where SEND_DATE <> '1899-01-01 00:00:00'")), u("2"));
        EXPECT_EQ(dbText(u("select count(*) from XML_FILES where ZIPNAME <> ''")), u("0"));
        EXPECT_TRUE(QDir(workDir()).entryList(QDir::Files).isEmpty());
        delete w;
    }
}

// A second click on "Отправить" (a double click) waits until the first send is done; it
// never runs inside the first one while the archive is packed.
TEST_F(SendingTest, ASecondClickWaitsForTheFirstSend)
{
    TSendRecive* w = open();
    server.setReply(answer(reply({u("zvn_7_20260305_230001250.xml"), u("zvn_7_20260306_230000000.xml"),
                                  u("zvn_7_20260306_233000000.xml")})));
    w->DM().actnCheckAllXML->trigger();
    QMetaObject::invokeMethod(w->DM().actnSendXML, &QAction::trigger, Qt::QueuedConnection);
    w->DM().actnSendXML->trigger();
    QCoreApplication::processEvents(); // the second click

    EXPECT_EQ(server.requests().size(), 1u);
    ASSERT_FALSE(zv::MessageBox::shown().empty());
    EXPECT_EQ(zv::MessageBox::shown().back().text, u("Нет отмеченныйх файлов для отправки"));
    EXPECT_EQ(dbText(u("select count(*) from XML_FILES where ZIPNAME <> '' and SEND_DATE <> '1899-01-01 00:00:00'")),
              u("3"));
    EXPECT_TRUE(QDir(workDir()).entryList(QDir::Files).isEmpty());
}

// The reply window stands centred on the XML window, wherever the main window was moved.
TEST_F(SendingTest, TheReplyWindowIsCentredOnItsOwner)
{
    host->mainWindow()->setGeometry(340, 220, 1300, 900);
    TSendRecive* w = open();
    activate(w);
    server.setReply(answer(reply({u("zvn_7_20260306_230000000.xml")})));
    w->sendRows()->setChecked(1, true);
    closeTestResultWhenShown(w, 1);
    w->DM().actnTestSend->trigger();
    ASSERT_FALSE(shownResult.isEmpty());
    const QPoint owner = w->mapToGlobal(w->rect().center());
    EXPECT_EQ(shownCentre, owner)
        << shownCentre.x() << "," << shownCentre.y() << " against " << owner.x() << "," << owner.y();
    // Inside the main window, not above or left of it.
    EXPECT_TRUE(host->mainWindow()->frameGeometry().contains(shownCentre));
}

TEST_F(SendingTest, NothingTickedSaysSo)
{
    TSendRecive* w = open();
    w->DM().actnSendXML->trigger();
    ASSERT_FALSE(zv::MessageBox::shown().empty());
    EXPECT_EQ(zv::MessageBox::shown().back().text, u("Нет отмеченныйх файлов для отправки"));
    EXPECT_TRUE(server.requests().empty());
}

} // namespace
} // namespace sendtest

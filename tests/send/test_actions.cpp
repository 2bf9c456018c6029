// The document list actions of the XML window: forming, deleting and unloading ticked rows.
#include "send_fixture.h"

#include "send/sendModels.h"
#include "send/xmlDocument.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTreeView>

namespace sendtest {
namespace {

using zv::TMsgButton;
using zv::TMsgKind;

class ActionsTest : public SendTest {
protected:
    void SetUp() override
    {
        SendTest::SetUp();
        postpad::ForgetNameTimes();
        tdb->exec(u("insert into TICKETTYPES (TYPEID, TYPENAME, PRICE, DISCOUNT) values (1, 'Полный', 150, 0)"));
    }
    // A sale of seance 1000 in no document yet.
    void sell(int saleID, int row, int place)
    {
        tdb->exec(QStringLiteral("insert into SELE_TICKETS (SALE_ID, SEANS_ID, PLACEX, PLACEY, TICKET_TYPE, "
                                 "SECTION_ID, PRICE, DISCOUNT, SALE_DATE) values (%1, 1000, %2, %3, 1, "
                                 "(select min(SECTION_ID) from SECTIONS), 150, 0, '2026-03-05 18:00:00')")
                      .arg(saleID)
                      .arg(row)
                      .arg(place));
    }
    static std::vector<int> docIDs(TSendRecive* w)
    {
        std::vector<int> ids;
        for (int i = 0; i < w->sendRows()->rowCount(); ++i)
            ids.push_back(w->sendRows()->rec(i).SendID);
        return ids;
    }
    static QString lastText() { return zv::MessageBox::shown().empty() ? QString() : zv::MessageBox::shown().back().text; }
};

TEST_F(ActionsTest, FormingTickedSeancesStoresAndListsTheirDocuments)
{
    sell(1, 3, 12);
    TSendRecive* w = open();
    ASSERT_EQ(w->seansRows()->rowCount(), 2); // 1000 (one new sale) and 1001 (none)
    ASSERT_EQ(docIDs(w), (std::vector<int>{5001}));
    w->DM().actnCheckAll->trigger();
    w->DM().actnDocForge->trigger();

    // The seance without new sales says so; both rows leave the seance list.
    ASSERT_EQ(zv::MessageBox::shown().size(), 1u);
    EXPECT_EQ(zv::MessageBox::shown()[0].kind, TMsgKind::Error);
    EXPECT_EQ(zv::MessageBox::shown()[0].text, u("Для сеанса 20260306 12:00 нет изменений"));
    EXPECT_EQ(w->seansRows()->rowCount(), 0);
    ASSERT_EQ(w->sendRows()->rowCount(), 2);
    const postpad::TSendRec& added = w->sendRows()->rec(1);
    EXPECT_EQ(added.SeansID, 1000);
    EXPECT_TRUE(added.XmlName.startsWith(u("zvn_7_")));
    EXPECT_EQ(added.SendDate, kEmptyDate);
    EXPECT_TRUE(w->sendRows()->hasBox(1));
    EXPECT_FALSE(w->sendRows()->isChecked(1));
    EXPECT_EQ(w->SendGrid()->currentIndex().row(), 1);
    EXPECT_EQ(tdb->scalar(QStringLiteral("select XMLNAME from XML_FILES where SEND_ID = %1").arg(added.SendID)),
              added.XmlName);
    EXPECT_EQ(tdb->scalar(u("select INCL_TO_XML from SELE_TICKETS where SALE_ID = 1")), u("1"));

    // Forming again: nothing new to report.
    zv::MessageBox::clearShown();
    w->RecTreeChange(w->RecTree()->currentIndex());
    w->seansRows()->setChecked(0, true);
    w->DM().actnDocForge->trigger();
    EXPECT_EQ(lastText(), u("Для сеанса 20260305 18:30 нет изменений"));
    EXPECT_EQ(w->sendRows()->rowCount(), 2);
}

// The database refuses the second of two ticked seances' documents: its refusal is shown,
// nothing of it is stored and no write is left open, the first is stored and listed; formed
// again later, the refused one is stored once and the first not again.
TEST_F(ActionsTest, ARefusedDocumentStoresTheOthersAndIsFormedOnceLater)
{
    sell(1, 3, 12);
    tdb->exec(u("insert into SELE_TICKETS (SALE_ID, SEANS_ID, PLACEX, PLACEY, TICKET_TYPE, SECTION_ID, PRICE, "
                "DISCOUNT, SALE_DATE) values (2, 1001, 1, 1, 1, (select min(SECTION_ID) from SECTIONS), 150, 0, "
                "'2026-03-06 11:59:00')"));
    tdb->exec(u("create trigger TEST_REFUSE for XML_FILES active before insert as begin "
                "if (new.SEANS_ID = 1001) then exception ZV_ERROR 'Отказ базы данных'; end"));
    TSendRecive* w = open();
    const auto documents = [&](int seans) {
        return tdb->scalar(QStringLiteral("select count(*) from XML_FILES where SEANS_ID = %1").arg(seans)).toInt();
    };
    ASSERT_EQ(w->seansRows()->rowCount(), 2); // 1000, then 1001
    w->DM().actnCheckAll->trigger();
    w->DM().actnDocForge->trigger();

    ASSERT_EQ(zv::MessageBox::shown().size(), 1u);
    EXPECT_EQ(zv::MessageBox::shown()[0].kind, TMsgKind::Plain);
    EXPECT_EQ(zv::MessageBox::shown()[0].text, u("Отказ базы данных"));
    EXPECT_EQ(w->seansRows()->rowCount(), 0);
    EXPECT_EQ(documents(1000), 3); // the two it had and the new one
    EXPECT_EQ(documents(1001), 1);
    EXPECT_EQ(tdb->scalar(u("select INCL_TO_XML from SELE_TICKETS where SALE_ID = 1")), u("1"));
    EXPECT_EQ(tdb->scalar(u("select INCL_TO_XML from SELE_TICKETS where SALE_ID = 2")), u("0"));
    ASSERT_EQ(w->sendRows()->rowCount(), 2);
    EXPECT_EQ(w->sendRows()->rec(1).SeansID, 1000);
    EXPECT_FALSE(tdb->trWrite.active());

    tdb->exec(u("drop trigger TEST_REFUSE"));
    zv::MessageBox::clearShown();
    w->RecTreeChange(w->RecTree()->currentIndex());
    w->DM().actnCheckAll->trigger();
    w->DM().actnDocForge->trigger();
    EXPECT_EQ(lastText(), u("Для сеанса 20260305 18:30 нет изменений"));
    EXPECT_EQ(documents(1000), 3);
    EXPECT_EQ(documents(1001), 2);
    EXPECT_EQ(tdb->scalar(u("select INCL_TO_XML from SELE_TICKETS where SALE_ID = 2")), u("1"));
}

TEST_F(ActionsTest, FormingWithNothingTickedSaysSo)
{
    TSendRecive* w = open();
    w->DM().actnDocForge->trigger();
    EXPECT_EQ(lastText(), u("Нет отмеченных сеансов!"));
    EXPECT_EQ(w->seansRows()->rowCount(), 2);
}

TEST_F(ActionsTest, DeletingTickedUnsentDocumentsAsksOnce)
{
    TSendRecive* w = open();
    w->DM().actnDelXML->trigger();
    EXPECT_EQ(lastText(), u("Не отмечены удаляемые файлы!"));

    // Two unsent documents of the cinema in no holding and the holding's one, all ticked.
    tdb->exec(u("insert into XML_FILES (SEND_ID, SEANS_ID, XML_DATE, XMLNAME, XML) values "
                "(5005, 1001, '2026-03-06 23:00:00', 'zvn_7_20260306_230000000.xml', 'e')"));
    w->RecTreeChange(w->RecTree()->currentIndex());
    ASSERT_EQ(docIDs(w), (std::vector<int>{5001, 5005}));
    w->DM().actnCheckAllXML->trigger();

    zv::MessageBox::clearShown();
    zv::MessageBox::queueAnswer(TMsgButton::No);
    w->DM().actnDelXML->trigger();
    ASSERT_EQ(zv::MessageBox::shown().size(), 1u);
    EXPECT_EQ(zv::MessageBox::shown()[0].kind, TMsgKind::Confirmation);
    EXPECT_EQ(zv::MessageBox::shown()[0].text,
              u("ВНИМАНИЕ!!!\r\nБудут удалены все отмеченные XML-файлы.\r\nПродолжить?"));
    EXPECT_EQ(docIDs(w), (std::vector<int>{5001, 5005}));

    zv::MessageBox::queueAnswer(TMsgButton::Yes);
    w->DM().actnDelXML->trigger();
    EXPECT_TRUE(docIDs(w).empty());
    w->RecTreeChange(w->RecTree()->currentIndex());
    EXPECT_TRUE(docIDs(w).empty());
    EXPECT_EQ(tdb->scalar(u("select count(*) from XML_FILES where SEND_ID in (5001, 5005)")), u("0"));
}

TEST_F(ActionsTest, DeletingOneTickedDocumentAsksTheSingleQuestion)
{
    TSendRecive* w = open();
    w->sendRows()->setChecked(0, true);
    zv::MessageBox::queueAnswer(TMsgButton::Yes);
    w->DM().actnDelXML->trigger();
    EXPECT_EQ(zv::MessageBox::shown().at(0).text, u("ВНИМЕНИЕ!!!\r\nБудет удален отмеченный XML-файл.\r\nПродолжить?"));
    EXPECT_TRUE(docIDs(w).empty());
}

// "Отметить все" in the all-documents view ticks sent documents too; the database refuses
// to delete one, which stops the loop there.
TEST_F(ActionsTest, ARefusedDeletionStopsAndKeepsTheRest)
{
    TSendRecive* w = open();
    w->DM().actnAllXML->trigger();
    ASSERT_EQ(docIDs(w), (std::vector<int>{5002, 5001, 5003}));
    w->sendRows()->setChecked(1, true);
    w->sendRows()->setChecked(2, true);
    w->sendRows()->setChecked(0, false);
    // 5001 goes, 5003 (sent) is refused.
    zv::MessageBox::queueAnswer(TMsgButton::Yes);
    w->DM().actnDelXML->trigger();
    EXPECT_EQ(docIDs(w), (std::vector<int>{5002, 5003}));
    ASSERT_EQ(zv::MessageBox::shown().size(), 2u);
    EXPECT_EQ(zv::MessageBox::shown()[1].kind, TMsgKind::Plain);
    EXPECT_TRUE(zv::MessageBox::shown()[1].text.contains(u("XML-файл уже отправлен, удалить его нельзя")));
    EXPECT_EQ(tdb->scalar(u("select count(*) from XML_FILES where SEND_ID = 5003")), u("1"));
}

TEST_F(ActionsTest, UnloadingWritesTheStoredBytesAndUnticks)
{
    tdb->exec(u("update XML_FILES set XML = '<?xml version=\"1.0\"?><seans/>' where SEND_ID = 5002"));
    TSendRecive* w = open();
    w->DM().actnUnloadToFile->trigger();
    EXPECT_EQ(lastText(), u("Нет омеченных файлов для выгрузки"));

    w->DM().actnAllXML->trigger();
    w->DM().actnCheckAllXML->trigger();
    QTemporaryDir out;
    zv::FileDialog::queueAnswer(QString()); // cancelled: nothing happens
    w->DM().actnUnloadToFile->trigger();
    EXPECT_EQ(w->sendRows()->checkedRows().size(), 3u);

    zv::FileDialog::queueAnswer(out.path());
    w->DM().actnUnloadToFile->trigger();
    EXPECT_TRUE(w->sendRows()->checkedRows().empty());
    EXPECT_EQ(zvtest::readAll(out.path() + u("/zvn_7_20260305_220000000.xml")),
              QByteArray("<?xml version=\"1.0\"?><seans/>"));
    EXPECT_EQ(zvtest::readAll(out.path() + u("/zvn_7_20260305_230001250.xml")), QByteArray("a"));
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), 3);
}

TEST_F(ActionsTest, AHostileStoredNameIsRefused)
{
    tdb->exec(u("update XML_FILES set XMLNAME = '../escaped.xml' where SEND_ID = 5001"));
    TSendRecive* w = open();
    w->DM().actnCheckAllXML->trigger();
    QTemporaryDir root;
    QDir(root.path()).mkdir(u("out"));
    zv::FileDialog::queueAnswer(root.path() + u("/out"));
    w->DM().actnUnloadToFile->trigger();
    ASSERT_FALSE(zv::MessageBox::shown().empty());
    EXPECT_EQ(zv::MessageBox::shown().back().kind, TMsgKind::Error);
    EXPECT_TRUE(lastText().contains(u("Недопустимое имя XML-файла")));
    EXPECT_FALSE(QFile::exists(root.path() + u("/escaped.xml")));
    EXPECT_TRUE(QDir(root.path() + u("/out")).isEmpty());
    EXPECT_TRUE(w->sendRows()->isChecked(0));
}

} // namespace
} // namespace sendtest

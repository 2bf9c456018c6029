// The per-seance document from a seeded database: its bytes, the refusals, the names,
// and what stored names may do on disk.
#include "sendcore_fixture.h"

#include "send/sendZip.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace sendtest;

namespace {

const char* const kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
const char* const kXsi = " xsi:noNamespaceSchemaLocation=\"zvn-2-7.xsd\" "
                         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"";
const char* const kForms =
    "<form place_x=\"12\" place_y=\"3\" price=\"150,00\" discount=\"0,00\" "
    "ticket_type=\"Взрослый\" sale_date=\"20100305 17:59:12\"/>"
    "<form place_x=\"13\" place_y=\"3\" section=\"Нет\" price=\"100,50\" discount=\"10,00\" "
    "ticket_type=\"Детский\" sale_date=\"20100305 17:59:30\"/>";

QByteArray StoredXml(dbtest::Db& d, std::int32_t sendId)
{
    return d.first(QStringLiteral("select XMLBLOB from GET_XML where SEND_ID = %1").arg(sendId))
        .at("XMLBLOB")
        .asBlob();
}

std::int64_t NewTickets(dbtest::Db& d, std::int64_t seans)
{
    return d.count(QStringLiteral("select SALEID from GET_ALL_TICKET_ON_SEANS "
                                  "where SEANSID = %1 and INCLTOXML = 0").arg(seans));
}

} // namespace

TEST_F(SendCore, PlainSeanceDocumentByteForByte)
{
    const char* film = "Тест & \"кавычки\" <1>";
    const std::int64_t s = PlainSeance(film);
    const postpad::TFormResult r = Form(Seance(s, film), SteppingClock(At(2010, 3, 6, 10, 0, 0, 123)));
    ASSERT_EQ(r.kind, postpad::TFormResult::Stored) << r.message.toStdString();

    const QByteArray expected =
        QByteArray(kHead) + "<seans seans_date=\"20100305 18:00\" org_id=\"7\" "
                            "showroom=\"Красный зал\"" + kXsi +
        "><film pu_number=\"111009910\">Тест &amp; \"кавычки\" &lt;1&gt;</film>" + kForms +
        "</seans>\n";
    EXPECT_EQ(StoredXml(d, r.row.SendID), expected);

    EXPECT_EQ(r.row.XmlName, QStringLiteral("zvn_7_20100306_100000123.xml"));
    EXPECT_DOUBLE_EQ(r.row.XmlDate, At(2010, 3, 6, 10, 0, 0, 123));
    EXPECT_EQ(r.row.SeansID, s);
    EXPECT_EQ(r.row.ZipName, QString());
    EXPECT_EQ(r.row.SendDate, kEmptyDate);
    EXPECT_EQ(r.row.ErrCount, 0);
    const dbtest::Row stored = d.first(
        QStringLiteral("select XMLNAME, SEND_DATE from GET_ALL_XML(%1) where SEND_ID = %2")
            .arg(holding).arg(r.row.SendID));
    EXPECT_EQ(stored.at("XMLNAME").asString(), r.row.XmlName);
    EXPECT_EQ(NewTickets(d, s), 0);

    // Forming again finds nothing new.
    const postpad::TFormResult again = Form(Seance(s, film), SteppingClock(At(2010, 3, 6, 11, 0)));
    EXPECT_EQ(again.kind, postpad::TFormResult::NoChanges);
    EXPECT_EQ(again.message, u("Для сеанса 20100305 18:00 нет изменений"));
    EXPECT_EQ(d.count("select SEND_ID from XML_FILES"), 1);
}

TEST_F(SendCore, NonStopSeanceCarriesTitleAndFilms)
{
    const std::int64_t s = d.newSeans(room, At(2010, 3, 5, 18, 0), "Ночь кино",
                                      "Первый#Второй & Ко", "121000110#121000220");
    d.newTicket(s, adult, none, 3, 12, 150, 0, At(2010, 3, 5, 17, 59, 12));
    d.newTicket(s, child, capNone, 3, 13, 100.5, 10, At(2010, 3, 5, 17, 59, 30));
    postpad::TDocSeance seance = Seance(s, "Ночь кино");
    seance.PUNumber = QStringLiteral("0");
    seance.FilmCount = 2;
    seance.NonStop = {{u("Первый"), QStringLiteral("121000110")},
                      {u("Второй & Ко"), QStringLiteral("121000220")}};
    const postpad::TFormResult r = Form(seance, SteppingClock(At(2010, 3, 6, 10, 0)));
    ASSERT_EQ(r.kind, postpad::TFormResult::Stored) << r.message.toStdString();
    const QByteArray expected =
        QByteArray(kHead) + "<seans seans_date=\"20100305 18:00\" seans_title=\"Ночь кино\" "
                            "org_id=\"7\" showroom=\"Красный зал\"" + kXsi +
        "><film pu_number=\"121000110\">Первый</film>"
        "<film pu_number=\"121000220\">Второй &amp; Ко</film>" + kForms + "</seans>\n";
    EXPECT_EQ(StoredXml(d, r.row.SendID), expected);
}

TEST_F(SendCore, AmountsFollowTheLocaleSeparator)
{
    postpad::SetUserLocale(QLocale::c());
    EXPECT_EQ(postpad::FormatAmount(150), QStringLiteral("150.00"));
    postpad::SetUserLocale(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_EQ(postpad::FormatAmount(150), QStringLiteral("150,00"));
    EXPECT_EQ(postpad::FormatAmount(-0.5), QStringLiteral("-0,50"));
    EXPECT_EQ(postpad::FormatAmount(0), QStringLiteral("0,00"));
}

TEST_F(SendCore, LibraryTookTheDesktopLocaleAtLoad)
{
    // The test program runs with LC_ALL=ru_RU.UTF-8.
    EXPECT_EQ(sendtest::StartupLocale.decimalPoint(), QStringLiteral(","));
}

// Another workstation adds a sale between the read of the seance's sales and the store:
// the store would move that sale too while the document leaves it out.
TEST_F(SendCore, ASaleAddedWhileFormingIsInTheDocumentOrNotMoved)
{
    const std::int64_t s = PlainSeance();
    auto stepping = SteppingClock(At(2010, 3, 6, 10, 0));
    int readings = 0;
    const postpad::TClock clock = [&] {
        if (readings++ == 0)
            d.newTicket(s, adult, none, 4, 1, 150, 0, At(2010, 3, 5, 17, 59, 40));
        return stepping();
    };
    const postpad::TFormResult r = Form(Seance(s, "Фильм"), clock);
    ASSERT_EQ(r.kind, postpad::TFormResult::Stored) << r.message.toStdString();
    EXPECT_EQ(StoredXml(d, r.row.SendID).count("<form "), 3);
    EXPECT_EQ(d.count(QStringLiteral("select SALE_ID from SELE_TICKETS where SEND_ID = %1")
                          .arg(r.row.SendID)),
              3);
    EXPECT_EQ(NewTickets(d, s), 0);
    EXPECT_EQ(d.count("select SEND_ID from XML_FILES"), 1);
}

// A sale changed or deleted between the read and the store: the document is formed again
// from what is there, so it holds exactly the sales it reports.
TEST_F(SendCore, ASaleChangedWhileFormingIsReportedAsItIsNow)
{
    struct Case {
        const char* name;
        const char* change; // %1: the sale
        int forms;
        const char* price;  // the changed sale's price in the document; "" when gone
    } cases[] = {
        {"price", "update SELE_TICKETS set PRICE = 175 where SALE_ID = %1", 2, "175,00"},
        {"place", "update SELE_TICKETS set PLACEY = 14 where SALE_ID = %1", 2, "150,00"},
        {"form number", "update SELE_TICKETS set BLANK_NUMBER = '77' where SALE_ID = %1", 2, "150,00"},
        {"deleted", "delete from SELE_TICKETS where SALE_ID = %1", 1, ""},
    };
    int minute = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t s = d.newSeans(room, At(2010, 3, 5, 18, 0), "Фильм");
        const std::int64_t sale = d.newTicket(s, adult, none, 3, 12, 150, 0, At(2010, 3, 5, 17, 59, 12));
        d.newTicket(s, child, none, 3, 13, 100.5, 10, At(2010, 3, 5, 17, 59, 30));
        auto stepping = SteppingClock(At(2010, 3, 6, 10, ++minute));
        int readings = 0;
        const postpad::TClock clock = [&] {
            if (readings++ == 0)
                d.t.exec(QString::fromLatin1(c.change).arg(sale));
            return stepping();
        };
        const postpad::TFormResult r = Form(Seance(s, "Фильм"), clock);
        ASSERT_EQ(r.kind, postpad::TFormResult::Stored) << r.message.toStdString();
        const QByteArray xml = StoredXml(d, r.row.SendID);
        EXPECT_EQ(xml.count("<form "), c.forms);
        if (*c.price)
            EXPECT_TRUE(xml.contains("price=\"" + QByteArray(c.price) + "\"")) << xml.toStdString();
        if (QByteArray(c.name) == "place")
            EXPECT_TRUE(xml.contains("place_x=\"14\" place_y=\"3\"")) << xml.toStdString();
        EXPECT_EQ(d.count(QStringLiteral("select SALE_ID from SELE_TICKETS where SEND_ID = %1").arg(r.row.SendID)),
                  c.forms);
        EXPECT_EQ(NewTickets(d, s), 0);
    }
}

TEST_F(SendCore, SalesChangingOnEveryAttemptStoreNothing)
{
    const std::int64_t s = PlainSeance();
    auto stepping = SteppingClock(At(2010, 3, 6, 10, 0));
    int place = 0;
    const postpad::TClock clock = [&] {
        d.newTicket(s, adult, none, 5, ++place, 150, 0, At(2010, 3, 5, 17, 59, 40));
        return stepping();
    };
    const postpad::TFormResult r = Form(Seance(s, "Фильм"), clock);
    EXPECT_EQ(r.kind, postpad::TFormResult::StoreFailed);
    EXPECT_TRUE(r.message.contains(u("менялись во время формирования"))) << r.message.toStdString();
    EXPECT_EQ(d.count("select SEND_ID from XML_FILES"), 0);
    EXPECT_EQ(NewTickets(d, s), 2 + place);
}

TEST_F(SendCore, ControlCharacterInTitleFailsTheCheckAndStoresNothing)
{
    const char* film = "Фильм\x01";
    const std::int64_t s = PlainSeance(film);
    const postpad::TFormResult r = Form(Seance(s, film), SteppingClock(At(2010, 3, 6, 10, 0)));
    EXPECT_EQ(r.kind, postpad::TFormResult::CheckFailed);
    EXPECT_FALSE(r.message.isEmpty());
    EXPECT_EQ(d.count("select SEND_ID from XML_FILES"), 0);
    EXPECT_EQ(NewTickets(d, s), 2);
}

TEST_F(SendCore, CheckRefusesEntitiesAndBrokenText)
{
    EXPECT_EQ(postpad::CheckWellFormed("<a/>"), QString());
    EXPECT_NE(postpad::CheckWellFormed("<a>"), QString());
    EXPECT_NE(postpad::CheckWellFormed(""), QString());
    // External entities and DTDs are never fetched: loading these would fail.
    EXPECT_EQ(postpad::CheckWellFormed("<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///nonexistent/x\">]>"
                                       "<a>&e;</a>"),
              QString());
    EXPECT_EQ(postpad::CheckWellFormed("<!DOCTYPE a SYSTEM \"http://127.0.0.1:1/a.dtd\"><a/>"),
              QString());
}

TEST_F(SendCore, NamesOfOneCinemaNeverShareAMillisecond)
{
    // A clock that stays on one millisecond for several readings.
    auto n = std::make_shared<int>(0);
    const postpad::TClock slow = [n] {
        return At(2010, 3, 6, 10, 0, 0, 500) + (*n)++ / 5 / 86400000.0;
    };
    const std::int64_t s1 = PlainSeance();
    const std::int64_t s2 = PlainSeance();
    const postpad::TFormResult a = Form(Seance(s1, "Фильм"), slow);
    const postpad::TFormResult b = Form(Seance(s2, "Фильм"), slow);
    ASSERT_EQ(a.kind, postpad::TFormResult::Stored);
    ASSERT_EQ(b.kind, postpad::TFormResult::Stored) << b.message.toStdString();
    EXPECT_EQ(a.row.XmlName, QStringLiteral("zvn_7_20100306_100000500.xml"));
    EXPECT_EQ(b.row.XmlName, QStringLiteral("zvn_7_20100306_100000501.xml"));
}

// File names of moments whose fields all differ: each field in its place, on the 24-hour
// clock, milliseconds to three digits.
TEST_F(SendCore, FileNamesWriteTheMomentFieldByField)
{
    struct Case {
        zv::TDateTime at;
        const char* xml;
        const char* zip;
    } cases[] = {
        {At(2026, 3, 7, 9, 5, 4, 7), "zvn_7_20260307_090504007.xml", "zvn_7_20260307_090504007.zip"},
        {At(2026, 11, 28, 21, 47, 59, 999), "zvn_7_20261128_214759999.xml", "zvn_7_20261128_214759999.zip"},
        {At(1999, 12, 31, 0, 0, 0, 0), "zvn_7_19991231_000000000.xml", "zvn_7_19991231_000000000.zip"},
        {At(2010, 1, 2, 13, 14, 15, 16), "zvn_7_20100102_131415016.xml", "zvn_7_20100102_131415016.zip"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(postpad::XmlFileName(7, c.at), QString::fromLatin1(c.xml));
        EXPECT_EQ(postpad::ZipFileName(7, c.at), QString::fromLatin1(c.zip));
    }
    EXPECT_EQ(postpad::XmlFileName(-12, At(2026, 3, 7, 9, 5, 4, 7)), QStringLiteral("zvn_-12_20260307_090504007.xml"));

    // A document formed at such a moment is stored under that name and with that time.
    const postpad::TFormResult r = Form(Seance(PlainSeance(), "Фильм"), SteppingClock(At(2026, 3, 7, 9, 5, 4, 7)));
    ASSERT_EQ(r.kind, postpad::TFormResult::Stored) << r.message.toStdString();
    EXPECT_EQ(r.row.XmlName, QStringLiteral("zvn_7_20260307_090504007.xml"));
    const dbtest::Row stored = d.first(
        QStringLiteral("select XMLNAME, XML_DATE from XML_FILES where SEND_ID = %1").arg(r.row.SendID));
    EXPECT_EQ(stored.at("XMLNAME").asString(), QStringLiteral("zvn_7_20260307_090504007.xml"));
    EXPECT_NEAR(stored.at("XML_DATE").asDateTime(), At(2026, 3, 7, 9, 5, 4, 7), 0.5 / 86400000.0);
}

// The dates a document carries, for moments whose fields all differ.
TEST_F(SendCore, DocumentDatesWriteTheMomentFieldByField)
{
    struct Case {
        zv::TDateTime at;
        const char* minutes;
        const char* seconds;
    } cases[] = {
        {At(2026, 3, 7, 9, 5, 4, 7), "20260307 09:05", "20260307 09:05:04"},
        {At(2026, 11, 28, 21, 47, 59, 999), "20261128 21:47", "20261128 21:47:59"},
        {At(2010, 1, 2, 13, 14, 15, 16), "20100102 13:14", "20100102 13:14:15"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(postpad::FormatMinutes(c.at), QString::fromLatin1(c.minutes));
        EXPECT_EQ(postpad::FormatSeconds(c.at), QString::fromLatin1(c.seconds));
    }

    const std::int64_t s = d.newSeans(room, At(2026, 11, 28, 21, 47), "Фильм");
    d.newTicket(s, adult, none, 3, 12, 1234.5, 0.5, At(2026, 11, 28, 21, 46, 59, 999));
    postpad::TDocSeance seance = Seance(s, "Фильм");
    seance.SeansDate = At(2026, 11, 28, 21, 47);
    const postpad::TFormResult r = Form(seance, SteppingClock(At(2026, 11, 29, 9, 5, 4, 7)));
    ASSERT_EQ(r.kind, postpad::TFormResult::Stored) << r.message.toStdString();
    const QByteArray xml =
        d.first(QStringLiteral("select XMLBLOB from GET_XML where SEND_ID = %1").arg(r.row.SendID))
            .at("XMLBLOB").asBlob();
    EXPECT_TRUE(xml.contains("seans_date=\"20261128 21:47\"")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("price=\"1234,50\" discount=\"0,50\"")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("sale_date=\"20261128 21:46:59\"")) << xml.toStdString();
}

// The colon of the document's times is the locale's time separator: a point in Finnish.
TEST_F(SendCore, DocumentTimesTakeTheLocalesSeparator)
{
    postpad::SetUserLocale(QLocale(QLocale::Finnish, QLocale::Finland));
    ASSERT_EQ(postpad::TimeSeparator(), QStringLiteral("."));
    EXPECT_EQ(postpad::FormatMinutes(At(2026, 3, 7, 9, 5, 4, 7)), QStringLiteral("20260307 09.05"));
    EXPECT_EQ(postpad::FormatSeconds(At(2026, 3, 7, 9, 5, 4, 7)), QStringLiteral("20260307 09.05.04"));

    const std::int64_t s = d.newSeans(room, At(2026, 3, 7, 9, 5), "Фильм");
    d.newTicket(s, adult, none, 3, 12, 150, 0, At(2026, 3, 7, 9, 4, 58));
    postpad::TDocSeance seance = Seance(s, "Фильм");
    seance.SeansDate = At(2026, 3, 7, 9, 5);
    const postpad::TFormResult r = Form(seance, SteppingClock(At(2026, 3, 8, 10, 0)));
    ASSERT_EQ(r.kind, postpad::TFormResult::Stored) << r.message.toStdString();
    const QByteArray xml =
        d.first(QStringLiteral("select XMLBLOB from GET_XML where SEND_ID = %1").arg(r.row.SendID))
            .at("XMLBLOB").asBlob();
    EXPECT_TRUE(xml.contains("seans_date=\"20260307 09.05\"")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("sale_date=\"20260307 09.04.58\"")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("price=\"150,00\"")) << xml.toStdString();
    // File names have no separators of the locale.
    EXPECT_EQ(r.row.XmlName, QStringLiteral("zvn_7_20260308_100000000.xml"));
}

TEST_F(SendCore, DatabaseRefusesADuplicateName)
{
    const std::int64_t s1 = PlainSeance();
    const std::int64_t s2 = PlainSeance();
    ASSERT_EQ(Form(Seance(s1, "Фильм"), SteppingClock(At(2010, 3, 6, 10, 0))).kind,
              postpad::TFormResult::Stored);
    postpad::ForgetNameTimes(); // as another process would
    const postpad::TFormResult r = Form(Seance(s2, "Фильм"), SteppingClock(At(2010, 3, 6, 10, 0)));
    EXPECT_EQ(r.kind, postpad::TFormResult::StoreFailed);
    EXPECT_TRUE(r.message.contains(QStringLiteral("zvn_7_20100306_100000000.xml"))) << r.message.toStdString();
    EXPECT_EQ(NewTickets(d, s2), 2);
}

TEST(SendCoreNames, BareNameCheck)
{
    for (const char* ok : {"zvn_7_20100306_100000000.xml", "a.b.xml", "файл.xml"})
        EXPECT_EQ(postpad::CheckBareName(u(ok)), QString()) << ok;
    for (const char* bad : {"", ".", "..", "../x.xml", "a/b.xml", "/etc/passwd", "a\\b.xml",
                            "x..xml", "a\nb.xml", "a\tb", "a\x7f"})
        EXPECT_NE(postpad::CheckBareName(u(bad)), QString()) << bad;
}

TEST_F(SendCore, UnloadWritesStoredBytesAndRefusesHostileNames)
{
    const std::int64_t s = PlainSeance();
    const std::int32_t good = d.newXml(s, QStringLiteral("zvn_7_1.xml"), "<seans>1</seans>");
    const std::int32_t other = d.newXml(s, QStringLiteral("zvn_7_2.xml"), "<seans>2</seans>");
    const std::int32_t hostile = d.newXml(s, QStringLiteral("../evil.xml"), "<evil/>");
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(folder));

    std::vector<std::int32_t> done;
    postpad::UnloadDocuments(d.t.db, d.t.trRead, folder, {good, other},
                             [&](std::int32_t id) { done.push_back(id); });
    EXPECT_EQ(done, (std::vector<std::int32_t>{good, other}));
    EXPECT_EQ(zvtest::readAll(folder + QStringLiteral("/zvn_7_1.xml")), QByteArray("<seans>1</seans>"));
    EXPECT_EQ(zvtest::readAll(folder + QStringLiteral("/zvn_7_2.xml")), QByteArray("<seans>2</seans>"));

    done.clear();
    try {
        postpad::UnloadDocuments(d.t.db, d.t.trRead, folder, {hostile, good},
                                 [&](std::int32_t id) { done.push_back(id); });
        FAIL() << "a name leading out of the folder was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(u("Недопустимое имя XML-файла")));
    }
    EXPECT_TRUE(done.empty());
    EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("evil.xml"))));
    EXPECT_FALSE(d.t.trRead.active());
}

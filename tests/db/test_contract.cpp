// Every read, delete and procedure call of the windows, as they write it, against a fresh
// database holding one of every kind of row: it runs, yields the named columns with their
// types, and (for the changes) leaves the values where the windows read them back, which
// also shows that each procedure takes its inputs in the statement's order.
#include "dbtest.h"

#include <gtest/gtest.h>
#include <functional>

using namespace dbtest;

namespace {

// A document with a NUL and a byte that is no UTF-8 in it: every byte is kept.
QByteArray StoredXml()
{
    static const char bytes[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<seans a=\"\xD0\x96\"/>\0\xFF";
    return QByteArray(bytes, sizeof bytes - 1);
}

QString Q(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

struct Case {
    std::string name;
    std::function<QString(const Sample&)> text;
    // Columns of a select, or outputs of a call: "NAME:kind ..." with the kinds
    // i 32-bit integer, l 64-bit integer, f floating, s text, t date-time, b bytes.
    const char* columns;
    std::function<Params(const Sample&)> params = nullptr;
    int minRows = 1;
    std::function<void(Db&, const Sample&, const Row&)> check = nullptr;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

bool HasKind(const TValue& v, char kind)
{
    const auto& s = v.storage();
    switch (kind) {
    case 'i': return std::holds_alternative<std::int32_t>(s);
    case 'l': return std::holds_alternative<std::int64_t>(s);
    case 'f': return std::holds_alternative<double>(s);
    case 's': return std::holds_alternative<QString>(s);
    case 't': return std::holds_alternative<TValue::DateTime>(s);
    case 'b': return std::holds_alternative<QByteArray>(s);
    }
    return false;
}

void ExpectColumns(const Case& c, const QStringList& names, const Row* row)
{
    QStringList wanted;
    for (const QString& column : Q(c.columns).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString name = column.section(QLatin1Char(':'), 0, 0);
        const char kind = column.section(QLatin1Char(':'), 1, 1).toLatin1().at(0);
        wanted << name;
        if (row && row->count(name) && !row->at(name).isNull()) {
            EXPECT_TRUE(HasKind(row->at(name), kind))
                << name.toStdString() << " is not of kind " << kind;
        }
    }
    EXPECT_EQ(names, wanted);
}

Row OrgRow(Db& d, const QString& from, std::int32_t id)
{
    for (const Row& r : d.select(sql::OrgColumns + from).rows)
        if (r.at("ORG_ID").asInteger() == id)
            return r;
    ADD_FAILURE() << "organisation " << id << " not in " << from.toStdString();
    return {};
}

Row XmlRow(Db& d, const Sample& s, std::int32_t sendId)
{
    for (const Row& r : d.select(sql::XmlColumns + QStringLiteral("GET_ALL_XML(%1)").arg(s.holding)).rows)
        if (r.at("SEND_ID").asInteger() == sendId)
            return r;
    for (const Row& r : d.select(sql::XmlColumns + QStringLiteral("GET_ALL_XML(-1, %1)").arg(s.rootCinema)).rows)
        if (r.at("SEND_ID").asInteger() == sendId)
            return r;
    ADD_FAILURE() << "document " << sendId << " not listed";
    return {};
}

Row TicketRow(Db& d, std::int64_t seans, std::int64_t sale)
{
    for (const Row& r : d.select(sql::TicketColumns + QStringLiteral("GET_ALL_TICKET_ON_SEANS where SEANSID = %1 order by PLACEX, PLACEY, SALEDATE").arg(seans)).rows)
        if (r.at("SALEID").asInt64() == sale)
            return r;
    ADD_FAILURE() << "sale " << sale << " not listed";
    return {};
}

const char* const kOrgCols = "ORG_ID:i OGRN:s ORG_NAME:s ADDRESS:s EMAIL:s COD_ORG:i PSW:s "
                             "ORG_TYPE:s PARENT_ORG:i CHILD:i";
const char* const kTicketCols = "PLACEX:i PLACEY:i TYPENAME:s PRICE:f DISCOUNT:f SALEDATE:t "
                                "SEANSID:l SALEID:l TYPEID:i BLANK_SERIA:s BLANK_NUMBER:s "
                                "INCLTOXML:i SECTION_NAME:s SECTION_ID:i";
const char* const kSeansCols = "SEANS_ID:l FILM_NAME:s UD_NUMBER:s SEANS_DATE:t "
                               "TICKETS_TOTAL:i TICKETS_ANNUL:i TICKETS_SUM:f DISCOUNT_SUM:f "
                               "FILM_COUNT:i";
const char* const kXmlCols = "SEND_ID:i XMLNAME:s XML_DATE:t ZIPNAME:s ZIP_DATE:t SEND_DATE:t "
                             "RESULT_DATE:t SEANS_ID:l ERR_COUNT:i";

// The four argument lists of the XML window's lists, for a show day of a holding's cinema.
QString Args(const Sample& s, int n)
{
    switch (n) {
    case 1: return QStringLiteral("(%1)").arg(s.holding);
    case 2: return QStringLiteral("(%1, %2)").arg(s.holding).arg(s.cinema);
    case 3: return QStringLiteral("(%1, %2, %3)").arg(s.holding).arg(s.cinema).arg(s.room);
    default:
        return QStringLiteral("(%1, %2, %3, timestamp'%4', timestamp'%5')")
            .arg(s.holding).arg(s.cinema).arg(s.room).arg(DayStart(s.day), DayEnd(s.day));
    }
}

std::vector<Case> Reads()
{
    std::vector<Case> v = {
        {"GetOrgList", [](const Sample&) { return QString(sql::OrgColumns) + "GET_ORG_LIST"; }, kOrgCols},
        {"GetOrgsOnHolding", [](const Sample& s) { return QString(sql::OrgColumns) + QStringLiteral("GET_ORGS_ON_HOLDING(%1)").arg(s.holding); }, kOrgCols},
        {"GetOrgsOnHoldingBlank", [](const Sample& s) { return QString(sql::OrgColumns) + QStringLiteral("GET_ORGS_ON_HOLDING (%1)").arg(s.holding); }, kOrgCols},
        {"GetRoomsOnOrg", [](const Sample& s) { return QStringLiteral("select ROOM_ID, ROOM_NAME, LINEX, LINEY, PLACES, SEANSES from GET_ROOMS_ON_ORG where ORG_ID = %1").arg(s.cinema); },
         "ROOM_ID:i ROOM_NAME:s LINEX:i LINEY:i PLACES:i SEANSES:i"},
        {"GetDateList", [](const Sample& s) { return QStringLiteral("select ROOM_ID, PROKAT_DAY from GET_DATE_LIST where ROOM_ID = %1").arg(s.room); },
         "ROOM_ID:i PROKAT_DAY:t"},
        {"GetFilmsOnRoomDay", [](const Sample& s) { return QStringLiteral("select SEANS_ID, FILM_NAME, UD_NUMBER, SEANS_DATE, TOTAL_TICKETS, ANNUL_TICKETS, TOTAL_SUM, DISCOUNT_SUM, FILM_COUNT from GET_FILMS_ON_ROOM where (ROOM_ID = %1) and (SEANS_DATE between timestamp'%2' and timestamp'%3')").arg(s.room).arg(DayStart(s.day), DayEnd(s.day)); },
         "SEANS_ID:l FILM_NAME:s UD_NUMBER:s SEANS_DATE:t TOTAL_TICKETS:i ANNUL_TICKETS:i TOTAL_SUM:f DISCOUNT_SUM:f FILM_COUNT:i", nullptr, 2},
        {"GetFilmsOnRoomTotals", [](const Sample& s) { return QStringLiteral("select SEANS_ID, FILM_NAME, UD_NUMBER, SEANS_DATE, TOTAL_TICKETS, ANNUL_TICKETS, TOTAL_SUM, DISCOUNT_SUM from GET_FILMS_ON_ROOM where SEANS_ID = %1").arg(s.seans); },
         "SEANS_ID:l FILM_NAME:s UD_NUMBER:s SEANS_DATE:t TOTAL_TICKETS:i ANNUL_TICKETS:i TOTAL_SUM:f DISCOUNT_SUM:f"},
        {"GetNonStopFilms", [](const Sample& s) { return QStringLiteral("select FILMID, FILM_NAME, UDNUMBER from GET_NON_STOP_FILMS where SEANSID = %1").arg(s.nonStop); },
         "FILMID:i FILM_NAME:s UDNUMBER:s", nullptr, 2},
        {"GetTicketOnSeans", [](const Sample& s) { return QString(sql::TicketColumns) + QStringLiteral("GET_TICKET_ON_SEANS where SEANSID = %1 order by PLACEX, PLACEY, SALEDATE").arg(s.seans); },
         kTicketCols, nullptr, 2},
        {"GetAllTicketOnSeans", [](const Sample& s) { return QString(sql::TicketColumns) + QStringLiteral("GET_ALL_TICKET_ON_SEANS where SEANSID = %1 order by PLACEX, PLACEY, SALEDATE").arg(s.seans); },
         kTicketCols, nullptr, 2},
        {"TicketTypesLower", [](const Sample&) { return QStringLiteral("select typeid, typename, price, discount from tickettypes"); },
         "TYPEID:i TYPENAME:s PRICE:f DISCOUNT:f", nullptr, 2},
        {"TicketTypesUpper", [](const Sample&) { return QStringLiteral("select TYPEID, TYPENAME, PRICE, DISCOUNT from TICKETTYPES"); },
         "TYPEID:i TYPENAME:s PRICE:f DISCOUNT:f", nullptr, 2},
        {"Sections", [](const Sample&) { return QStringLiteral("select SECTION_ID, SECTION_NAME from SECTIONS"); },
         "SECTION_ID:i SECTION_NAME:s", nullptr, 2},
        {"GetHoldingList", [](const Sample&) { return QStringLiteral("select ORG_ID, ORG_NAME from GET_HOLDING_LIST"); },
         "ORG_ID:i ORG_NAME:s"},
        {"GetXml", [](const Sample& s) { return QStringLiteral("select XMLNAME, XMLBLOB from GET_XML where SEND_ID = %1").arg(s.xmlNotSent); },
         "XMLNAME:s XMLBLOB:b"},
        {"GetRoomCodOgrn", [](const Sample& s) { return QStringLiteral("select RoomName, COD, OGRN from GET_ROOM_COD_OGRN where SEANSID = %1").arg(s.seans); },
         "ROOMNAME:s COD:i OGRN:s"},
        {"TicketsToReport", [](const Sample& s) { return QStringLiteral("select PLACEX, PLACEY, TYPENAME, PRICE, DISCOUNT, SALEDATE, BLANK_SERIA, BLANK_NUMBER, SECTION_NAME from GET_ALL_TICKET_ON_SEANS where SEANSID = %1 and incltoxml = 0").arg(s.seans); },
         "PLACEX:i PLACEY:i TYPENAME:s PRICE:f DISCOUNT:f SALEDATE:t BLANK_SERIA:s BLANK_NUMBER:s SECTION_NAME:s", nullptr, 1},
        {"Films", [](const Sample&) { return QStringLiteral("select film_name, ud_number, ext_id, korr_date from films"); },
         "FILM_NAME:s UD_NUMBER:s EXT_ID:l KORR_DATE:t"},
        {"GetLastKorrekDate", [](const Sample&) { return QStringLiteral("select KORR_DATE from GET_LAST_KORREK_DATE"); },
         "KORR_DATE:t"},
    };
    static const char* const kArity[] = {"1", "2", "3", "5"};
    for (int n : {1, 2, 3, 5}) {
        const char* a = kArity[n == 5 ? 3 : n - 1];
        v.push_back({std::string("GetAllSeanses") + a,
                     [n](const Sample& s) { return QString(sql::SeansesHead) + Args(s, n); },
                     kSeansCols, nullptr, 2});
        // The holding's only documents are of the seance at 18:00: all and not sent.
        v.push_back({std::string("GetAllXml") + a,
                     [n](const Sample& s) { return QString(sql::XmlColumns) + "GET_ALL_XML" + Args(s, n); },
                     kXmlCols, nullptr, 1});
        v.push_back({std::string("GetNotSendXml") + a,
                     [n](const Sample& s) { return QString(sql::XmlColumns) + "GET_NOT_SEND_XML" + Args(s, n); },
                     kXmlCols, nullptr, 1});
        v.push_back({std::string("GetSendXml") + a,
                     [n](const Sample& s) { return QString(sql::XmlColumns) + "GET_SEND_XML" + Args(s, n); },
                     kXmlCols, nullptr, 0});
    }
    // A cinema outside any holding is asked for with -1 first.
    v.push_back({"GetSendXmlRootCinema",
                 [](const Sample& s) { return QString(sql::XmlColumns) + QStringLiteral("GET_SEND_XML(-1, %1)").arg(s.rootCinema); },
                 kXmlCols, nullptr, 1});
    v.push_back({"GetAllSeansesRootCinema",
                 [](const Sample& s) { return QString(sql::SeansesHead) + QStringLiteral("(-1, %1)").arg(s.rootCinema); },
                 kSeansCols, nullptr, 1});
    return v;
}

std::vector<Case> Changes()
{
    return {
        {"InsNewOrg", [](const Sample&) { return QString(sql::InsNewOrg); }, "ORGID:i",
         [](const Sample& s) {
             return Params{{"OGRN", S("1234567890123")}, {"ORG_NAME", S("Кинотеатр «Мир»")},
                           {"ADDRESS", S("ул. Ленина, 1")}, {"EMAIL", S("mir@kino.ru")},
                           {"COD_ORG", I32(37)}, {"PSW", S("pass1234")},
                           {"ORG_TYPE", S("k")}, {"PARENT_ORG", I32(s.holding)}};
         }, 0,
         [](Db& d, const Sample& s, const Row& out) {
             const Row r = OrgRow(d, QStringLiteral("GET_ORGS_ON_HOLDING(%1)").arg(s.holding), out.at("ORGID").asInteger());
             EXPECT_EQ(r.at("OGRN").asString(), Q("1234567890123"));
             EXPECT_EQ(r.at("ORG_NAME").asString(), Q("Кинотеатр «Мир»"));
             EXPECT_EQ(r.at("ADDRESS").asString(), Q("ул. Ленина, 1"));
             EXPECT_EQ(r.at("EMAIL").asString(), Q("mir@kino.ru"));
             EXPECT_EQ(r.at("COD_ORG").asInteger(), 37);
             EXPECT_EQ(r.at("PSW").asString(), Q("pass1234"));
             EXPECT_EQ(r.at("ORG_TYPE").asString(), Q("k"));
             EXPECT_EQ(r.at("PARENT_ORG").asInteger(), s.holding);
             EXPECT_EQ(r.at("CHILD").asInteger(), 0);
         }},
        {"UpdateOrg", [](const Sample&) { return QString(sql::UpdateOrg); }, "",
         [](const Sample& s) {
             return Params{{"ORGID", I32(s.cinema)}, {"OGRN", S("999")}, {"ORG_NAME", S("Новое имя")},
                           {"ADDRESS", S("Новый адрес")}, {"EMAIL", S("new@kino.ru")},
                           {"COD_ORG", I32(77)}, {"PSW", S("newpsw")}};
         }, 0,
         [](Db& d, const Sample& s, const Row&) {
             const Row r = OrgRow(d, QStringLiteral("GET_ORGS_ON_HOLDING(%1)").arg(s.holding), s.cinema);
             EXPECT_EQ(r.at("OGRN").asString(), Q("999"));
             EXPECT_EQ(r.at("ORG_NAME").asString(), Q("Новое имя"));
             EXPECT_EQ(r.at("ADDRESS").asString(), Q("Новый адрес"));
             EXPECT_EQ(r.at("EMAIL").asString(), Q("new@kino.ru"));
             EXPECT_EQ(r.at("COD_ORG").asInteger(), 77);
             EXPECT_EQ(r.at("PSW").asString(), Q("newpsw"));
             EXPECT_EQ(r.at("ORG_TYPE").asString(), Q("k"));
             EXPECT_EQ(r.at("PARENT_ORG").asInteger(), s.holding);
         }},
        {"AddToHolding", [](const Sample&) { return QString(sql::AddToHolding); }, "",
         [](const Sample& s) { return Params{{"ORGID", I32(s.rootCinema)}, {"PARENTID", I32(s.holding)}}; }, 0,
         [](Db& d, const Sample& s, const Row&) {
             EXPECT_EQ(OrgRow(d, QStringLiteral("GET_ORGS_ON_HOLDING(%1)").arg(s.holding), s.rootCinema).at("PARENT_ORG").asInteger(), s.holding);
         }},
        {"ExcludeFromHolding", [](const Sample&) { return QString(sql::ExcludeFromHolding); }, "",
         [](const Sample& s) { return Params{{"ORGID", I32(s.cinema)}}; }, 0,
         [](Db& d, const Sample& s, const Row&) {
             EXPECT_EQ(OrgRow(d, QStringLiteral("GET_ORG_LIST"), s.cinema).at("PARENT_ORG").asInteger(), -1);
         }},
        {"InsNewRoom", [](const Sample&) { return QString(sql::InsNewRoom); }, "ROOM_ID:i",
         [](const Sample& s) {
             return Params{{"ORG_ID", I32(s.rootCinema)}, {"ROOM_NAME", S("Зал номер тридцать один (VIP)")},
                           {"LINEX", I32(12)}, {"LINEY", I32(20)}};
         }, 0,
         [](Db& d, const Sample& s, const Row& out) {
             const Row r = d.first(QStringLiteral("select ROOM_ID, ROOM_NAME, LINEX, LINEY, PLACES, SEANSES from GET_ROOMS_ON_ORG where ORG_ID = %1 and ROOM_ID = %2").arg(s.rootCinema).arg(out.at("ROOM_ID").asInteger()));
             EXPECT_EQ(r.at("ROOM_NAME").asString(), Q("Зал номер тридцать один (VIP)"));
             EXPECT_EQ(r.at("LINEX").asInteger(), 12);
             EXPECT_EQ(r.at("LINEY").asInteger(), 20);
             EXPECT_EQ(r.at("PLACES").asInteger(), 240);
             EXPECT_EQ(r.at("SEANSES").asInteger(), 0);
         }},
        {"UpdateRoom", [](const Sample&) { return QString(sql::UpdateRoom); }, "",
         [](const Sample& s) {
             return Params{{"ROOM_ID", I32(s.room)}, {"ROOM_NAME", S("Синий зал")},
                           {"LINEX", I32(50)}, {"LINEY", I32(40)}, {"ORG_ID", I32(s.cinema)}};
         }, 0,
         [](Db& d, const Sample& s, const Row&) {
             const Row r = d.first(QStringLiteral("select ROOM_ID, ROOM_NAME, LINEX, LINEY, PLACES, SEANSES from GET_ROOMS_ON_ORG where ORG_ID = %1").arg(s.cinema));
             EXPECT_EQ(r.at("ROOM_ID").asInteger(), s.room);
             EXPECT_EQ(r.at("ROOM_NAME").asString(), Q("Синий зал"));
             EXPECT_EQ(r.at("LINEX").asInteger(), 50);
             EXPECT_EQ(r.at("LINEY").asInteger(), 40);
             EXPECT_EQ(r.at("PLACES").asInteger(), 2000);
             EXPECT_EQ(r.at("SEANSES").asInteger(), 2);
         }},
        {"InsNewSeans", [](const Sample&) { return QString(sql::InsNewSeans); }, "SEANS_ID:l",
         [](const Sample& s) {
             return Params{{"ROOMID", I32(s.rootRoom)}, {"SEANSDATE", Dt(At(2011, 12, 31, 21, 30))},
                           {"FILM_NAME", S("Марафон")}, {"UD_NUMBER", S("0")},
                           {"LIST_FILMS", S("Фильм А#Фильм Б#Фильм В")},
                           {"LIST_UDS", S("111#222#333")}, {"DELIM", S("#")}};
         }, 0,
         [](Db& d, const Sample& s, const Row& out) {
             const std::int64_t id = out.at("SEANS_ID").asInt64();
             const Row r = d.first(QStringLiteral("select SEANS_ID, FILM_NAME, UD_NUMBER, SEANS_DATE, TOTAL_TICKETS, ANNUL_TICKETS, TOTAL_SUM, DISCOUNT_SUM, FILM_COUNT from GET_FILMS_ON_ROOM where (ROOM_ID = %1) and (SEANS_DATE between timestamp'%2' and timestamp'%3')").arg(s.rootRoom).arg("31.12.2011 00:00:00.000", "31.12.2011 23:59:59.999"));
             EXPECT_EQ(r.at("SEANS_ID").asInt64(), id);
             EXPECT_EQ(r.at("FILM_NAME").asString(), Q("Марафон"));
             EXPECT_EQ(r.at("UD_NUMBER").asString(), Q("0"));
             EXPECT_NEAR(r.at("SEANS_DATE").asDateTime(), At(2011, 12, 31, 21, 30), 1e-9);
             EXPECT_EQ(r.at("FILM_COUNT").asInteger(), 3);
             const Result f = d.select(QStringLiteral("select FILMID, FILM_NAME, UDNUMBER from GET_NON_STOP_FILMS where SEANSID = %1").arg(id));
             ASSERT_EQ(f.rows.size(), 3u);
             EXPECT_EQ(f.rows[0].at("FILM_NAME").asString(), Q("Фильм А"));
             EXPECT_EQ(f.rows[0].at("UDNUMBER").asString(), Q("111"));
             EXPECT_EQ(f.rows[2].at("FILM_NAME").asString(), Q("Фильм В"));
             EXPECT_EQ(f.rows[2].at("UDNUMBER").asString(), Q("333"));
         }},
        {"InsNewTicket", [](const Sample&) { return QString(sql::InsNewTicket); }, "SALE_ID:l",
         [](const Sample& s) {
             return Params{{"PLACEX", I32(7)}, {"PLACEY", I32(12)}, {"PRICE", F(250.5)},
                           {"TICKET_TYPE", I32(s.child)}, {"DISCOUNT", F(25.25)},
                           {"SALE_DATE", Dt(At(2010, 3, 5, 17, 59, 58, 998))},
                           {"SEANS_ID", I64(s.seans)}, {"SECTION_ID", I32(s.stalls)},
                           {"SERIA", S("ЖК")}, {"NUMBER", S("105")}};
         }, 0,
         [](Db& d, const Sample& s, const Row& out) {
             const Row r = TicketRow(d, s.seans, out.at("SALE_ID").asInt64());
             EXPECT_EQ(r.at("PLACEX").asInteger(), 7);
             EXPECT_EQ(r.at("PLACEY").asInteger(), 12);
             EXPECT_DOUBLE_EQ(r.at("PRICE").asDouble(), 250.5);
             EXPECT_DOUBLE_EQ(r.at("DISCOUNT").asDouble(), 25.25);
             EXPECT_EQ(r.at("TYPEID").asInteger(), s.child);
             EXPECT_EQ(r.at("TYPENAME").asString(), Q("Детский"));
             EXPECT_EQ(r.at("SECTION_ID").asInteger(), s.stalls);
             EXPECT_EQ(r.at("SECTION_NAME").asString(), Q("Партер"));
             EXPECT_EQ(r.at("BLANK_SERIA").asString(), Q("ЖК"));
             EXPECT_EQ(r.at("BLANK_NUMBER").asString(), Q("105"));
             EXPECT_NEAR(r.at("SALEDATE").asDateTime(), At(2010, 3, 5, 17, 59, 58, 998), 1e-9);
             EXPECT_EQ(r.at("INCLTOXML").asInteger(), 0);
         }},
        {"UpdateTicket", [](const Sample&) { return QString(sql::UpdateTicket); }, "",
         [](const Sample& s) {
             return Params{{"SALE_ID", I64(s.sale1)}, {"PLACEX", I32(9)}, {"PLACEY", I32(8)},
                           {"PRICE", F(100.5)}, {"TICKET_TYPE", I32(s.child)}, {"DISCOUNT", F(10)},
                           {"SALE_DATE", Dt(At(2010, 3, 5, 17, 59, 1, 2))}, {"SEANS_ID", I64(s.seans)},
                           {"SERIA", S("АА")}, {"NUMBER", S("7")}, {"SECTION_ID", I32(s.stalls)}};
         }, 0,
         [](Db& d, const Sample& s, const Row&) {
             const Row r = TicketRow(d, s.seans, s.sale1);
             EXPECT_EQ(r.at("PLACEX").asInteger(), 9);
             EXPECT_EQ(r.at("PLACEY").asInteger(), 8);
             EXPECT_DOUBLE_EQ(r.at("PRICE").asDouble(), 100.5);
             EXPECT_DOUBLE_EQ(r.at("DISCOUNT").asDouble(), 10);
             EXPECT_EQ(r.at("TYPEID").asInteger(), s.child);
             EXPECT_EQ(r.at("SECTION_ID").asInteger(), s.stalls);
             EXPECT_EQ(r.at("BLANK_SERIA").asString(), Q("АА"));
             EXPECT_EQ(r.at("BLANK_NUMBER").asString(), Q("7"));
             EXPECT_NEAR(r.at("SALEDATE").asDateTime(), At(2010, 3, 5, 17, 59, 1, 2), 1e-9);
         }},
        {"TicketReset", [](const Sample&) { return QString(sql::TicketReset); }, "",
         [](const Sample& s) { return Params{{"SALE_ID", I64(s.sale2)}}; }, 0,
         [](Db& d, const Sample& s, const Row&) {
             EXPECT_EQ(d.ids(QString(sql::TicketColumns) + QStringLiteral("GET_TICKET_ON_SEANS where SEANSID = %1 order by PLACEX, PLACEY, SALEDATE").arg(s.seans), "SALEID"),
                       (std::vector<std::int64_t>{s.sale1, s.sale3}));
             EXPECT_EQ(d.first(QStringLiteral("select SEANS_ID, FILM_NAME, UD_NUMBER, SEANS_DATE, TOTAL_TICKETS, ANNUL_TICKETS, TOTAL_SUM, DISCOUNT_SUM from GET_FILMS_ON_ROOM where SEANS_ID = %1").arg(s.seans)).at("ANNUL_TICKETS").asInteger(), 1);
         }},
        {"DeleteTicket", [](const Sample& s) { return QStringLiteral("delete from sele_tickets where sale_id = %1 and incl_to_xml = 0").arg(s.sale3); }, "",
         nullptr, 0,
         [](Db& d, const Sample& s, const Row&) {
             EXPECT_EQ(d.ids(QStringLiteral("select SALEID from GET_ALL_TICKET_ON_SEANS where SEANSID = %1").arg(s.seans), "SALEID"),
                       (std::vector<std::int64_t>{s.sale1, s.sale2}));
             // A sale in a document stays.
             d.call(QStringLiteral("delete from sele_tickets where sale_id = %1 and incl_to_xml = 0").arg(s.rootSale));
             EXPECT_EQ(d.count(QStringLiteral("select SALEID from GET_ALL_TICKET_ON_SEANS where SEANSID = %1").arg(s.rootSeans)), 1);
         }},
        {"InsNewXml", [](const Sample&) { return QString(sql::InsNewXml); }, "SENDID:i",
         [](const Sample& s) {
             return Params{{"SEANSID", I64(s.nonStop)}, {"XML_DATE", Dt(At(2010, 3, 7, 9, 8, 7, 654))},
                           {"XMLNAME", S("zvn_11_20100307_090807654.xml")},
                           {"XML", B(StoredXml())}};
         }, 0,
         [](Db& d, const Sample& s, const Row& out) {
             const std::int32_t id = out.at("SENDID").asInteger();
             const Row r = XmlRow(d, s, id);
             EXPECT_EQ(r.at("XMLNAME").asString(), Q("zvn_11_20100307_090807654.xml"));
             EXPECT_NEAR(r.at("XML_DATE").asDateTime(), At(2010, 3, 7, 9, 8, 7, 654), 1e-9);
             EXPECT_EQ(r.at("ZIPNAME").asString(), QString());
             EXPECT_FALSE(r.at("ZIPNAME").isNull());
             EXPECT_EQ(r.at("ZIP_DATE").asDateTime(), EmptyDate());
             EXPECT_EQ(r.at("SEND_DATE").asDateTime(), EmptyDate());
             EXPECT_EQ(r.at("RESULT_DATE").asDateTime(), EmptyDate());
             EXPECT_EQ(r.at("ERR_COUNT").asInteger(), 0);
             EXPECT_EQ(r.at("SEANS_ID").asInt64(), s.nonStop);
             EXPECT_EQ(d.first(QStringLiteral("select XMLNAME, XMLBLOB from GET_XML where SEND_ID = %1").arg(id)).at("XMLBLOB").asBlob(),
                       StoredXml());
         }},
        {"DelNotSendXml", [](const Sample&) { return QString(sql::DelNotSendXml); }, "",
         [](const Sample& s) { return Params{{"SEND_ID", I32(s.xmlNotSent)}, {"SEANS_ID", I64(s.seans)}}; }, 0,
         [](Db& d, const Sample& s, const Row&) {
             EXPECT_EQ(d.count(QString(sql::XmlColumns) + QStringLiteral("GET_ALL_XML(%1)").arg(s.holding)), 0);
         }},
        {"SetZipNameZipDate", [](const Sample&) { return QString(sql::SetZipDate); }, "",
         [](const Sample& s) {
             return Params{{"SEND_ID", I32(s.xmlNotSent)}, {"ZIPNAME", S("zvn_10_20100306_120000000.zip")},
                           {"ZIP_DATE", Dt(At(2010, 3, 6, 12, 0, 0, 5))}};
         }, 0,
         [](Db& d, const Sample& s, const Row&) {
             const Row r = XmlRow(d, s, s.xmlNotSent);
             EXPECT_EQ(r.at("ZIPNAME").asString(), Q("zvn_10_20100306_120000000.zip"));
             EXPECT_NEAR(r.at("ZIP_DATE").asDateTime(), At(2010, 3, 6, 12, 0, 0, 5), 1e-9);
             EXPECT_EQ(r.at("SEND_DATE").asDateTime(), EmptyDate());
         }},
        {"SetSendDate", [](const Sample&) { return QString(sql::SetSendDate); }, "",
         [](const Sample& s) {
             return Params{{"SEND_DATE", Dt(At(2010, 3, 6, 12, 1))}, {"RECIVE_DATE", Dt(At(2010, 3, 6, 12, 2))},
                           {"FILENAME", S("zvn_11_20100306_100000123.xml")}, {"SEANS_ID", I64(s.seans)},
                           {"ERR_COUNT", I32(3)}};
         }, 0,
         [](Db& d, const Sample& s, const Row&) {
             const Row r = d.first(QString(sql::XmlColumns) + QStringLiteral("GET_SEND_XML(%1, %2)").arg(s.holding).arg(s.cinema));
             EXPECT_EQ(r.at("SEND_ID").asInteger(), s.xmlNotSent);
             EXPECT_NEAR(r.at("SEND_DATE").asDateTime(), At(2010, 3, 6, 12, 1), 1e-9);
             EXPECT_NEAR(r.at("RESULT_DATE").asDateTime(), At(2010, 3, 6, 12, 2), 1e-9);
             EXPECT_EQ(r.at("ERR_COUNT").asInteger(), 3);
         }},
        {"InsNewResult", [](const Sample&) { return QString(sql::InsNewResult); }, "",
         [](const Sample& s) {
             return Params{{"CODE", I32(20)}, {"MSG", S("Сеанс не найден в расписании")},
                           {"XMLNAME", S("zvn_12_20100306_110000000.xml")}, {"SEND_ID", I32(s.xmlSent)}};
         }, 0,
         [](Db& d, const Sample& s, const Row&) {
             const Result r = d.select(QStringLiteral("select CODE, MSG, XMLNAME from XML_RESULTS where SEND_ID = %1 order by RESULT_ID").arg(s.xmlSent));
             ASSERT_EQ(r.rows.size(), 2u);
             EXPECT_EQ(r.rows[1].at("CODE").asInteger(), 20);
             EXPECT_EQ(r.rows[1].at("MSG").asString(), Q("Сеанс не найден в расписании"));
             EXPECT_EQ(r.rows[1].at("XMLNAME").asString(), Q("zvn_12_20100306_110000000.xml"));
         }},
        {"InsNewSection", [](const Sample&) { return QString(sql::InsNewSection); }, "SECTION_ID:i",
         [](const Sample&) { return Params{{"SECTION_NAME", S("Балкон")}}; }, 0,
         [](Db& d, const Sample&, const Row& out) {
             EXPECT_EQ(d.first(QStringLiteral("select SECTION_ID, SECTION_NAME from SECTIONS where SECTION_ID = %1").arg(out.at("SECTION_ID").asInteger())).at("SECTION_NAME").asString(), Q("Балкон"));
         }},
        {"UpdateSection", [](const Sample&) { return QString(sql::UpdateSection); }, "",
         [](const Sample& s) { return Params{{"SECTION_NAME", S("Амфитеатр")}, {"SECTION_ID", I32(s.stalls)}}; }, 0,
         [](Db& d, const Sample& s, const Row&) {
             EXPECT_EQ(d.first(QStringLiteral("select SECTION_ID, SECTION_NAME from SECTIONS where SECTION_ID = %1").arg(s.stalls)).at("SECTION_NAME").asString(), Q("Амфитеатр"));
         }},
        {"DeleteSection", [](const Sample&) { return QStringLiteral("insert into SECTIONS (SECTION_NAME) values ('Ложа') returning SECTION_ID"); }, "SECTION_ID:i",
         nullptr, 0,
         [](Db& d, const Sample&, const Row& out) {
             d.call(QStringLiteral("delete from Sections where Section_ID = %1").arg(out.at("SECTION_ID").asInteger()));
             EXPECT_EQ(d.count(QStringLiteral("select SECTION_ID, SECTION_NAME from SECTIONS where SECTION_ID = %1").arg(out.at("SECTION_ID").asInteger())), 0);
         }},
        {"InsNewType", [](const Sample&) { return QString(sql::InsNewType); }, "TYPE_ID:i",
         [](const Sample&) { return Params{{"TYPENAME", S("Льготный")}, {"PRICE", F(80.25)}, {"DISCOUNT", F(19.75)}}; }, 0,
         [](Db& d, const Sample&, const Row& out) {
             const Row r = d.first(QStringLiteral("select TYPEID, TYPENAME, PRICE, DISCOUNT from TICKETTYPES where TYPEID = %1").arg(out.at("TYPE_ID").asInteger()));
             EXPECT_EQ(r.at("TYPENAME").asString(), Q("Льготный"));
             EXPECT_DOUBLE_EQ(r.at("PRICE").asDouble(), 80.25);
             EXPECT_DOUBLE_EQ(r.at("DISCOUNT").asDouble(), 19.75);
         }},
        {"UpdateType", [](const Sample&) { return QString(sql::UpdateType); }, "",
         [](const Sample& s) { return Params{{"TYPEID", I32(s.adult)}, {"TYPENAME", S("Взрослый+")}, {"PRICE", F(175)}, {"DISCOUNT", F(5.5)}}; }, 0,
         [](Db& d, const Sample& s, const Row&) {
             const Row r = d.first(QStringLiteral("select typeid, typename, price, discount from tickettypes where typeid = %1").arg(s.adult));
             EXPECT_EQ(r.at("TYPENAME").asString(), Q("Взрослый+"));
             EXPECT_DOUBLE_EQ(r.at("PRICE").asDouble(), 175);
             EXPECT_DOUBLE_EQ(r.at("DISCOUNT").asDouble(), 5.5);
         }},
        {"DeleteType", [](const Sample&) { return QStringLiteral("insert into TICKETTYPES (TYPENAME) values ('Пригласительный') returning TYPEID"); }, "TYPEID:i",
         nullptr, 0,
         [](Db& d, const Sample&, const Row& out) {
             d.call(QStringLiteral("delete from tickettypes where typeid = %1").arg(out.at("TYPEID").asInteger()));
             EXPECT_EQ(d.count(QStringLiteral("select TYPEID from TICKETTYPES where TYPEID = %1").arg(out.at("TYPEID").asInteger())), 0);
         }},
        {"DeleteOrg", [](const Sample& s) { return QStringLiteral("delete from org where orgid = %1").arg(s.rootCinema); }, "", nullptr, 0,
         [](Db& d, const Sample& s, const Row&) {
             EXPECT_EQ(d.ids(QString(sql::OrgColumns) + "GET_ORG_LIST", "ORG_ID"), std::vector<std::int64_t>{s.holding});
         }},
        {"DeleteRoom", [](const Sample& s) { return QStringLiteral("delete from rooms where roomid = %1").arg(s.room); }, "", nullptr, 0,
         [](Db& d, const Sample& s, const Row&) {
             EXPECT_EQ(d.count(QStringLiteral("select ROOM_ID, ROOM_NAME, LINEX, LINEY, PLACES, SEANSES from GET_ROOMS_ON_ORG where ORG_ID = %1").arg(s.cinema)), 0);
         }},
        {"DeleteSeans", [](const Sample& s) { return QStringLiteral("delete from seanses where seans_id = %1").arg(s.seans); }, "", nullptr, 0,
         [](Db& d, const Sample& s, const Row&) {
             EXPECT_EQ(d.ids(QString(sql::SeansesHead) + Args(s, 3), "SEANS_ID"), std::vector<std::int64_t>{s.nonStop});
         }},
        {"DeleteDay", [](const Sample& s) { return QStringLiteral("delete from seanses where (room_id = %1) and (seans_date between timestamp'%2' and timestamp'%3')").arg(s.room).arg(DayStart(s.day), DayEnd(s.day)); }, "", nullptr, 0,
         [](Db& d, const Sample& s, const Row&) {
             EXPECT_EQ(d.count(QStringLiteral("select ROOM_ID, PROKAT_DAY from GET_DATE_LIST where ROOM_ID = %1").arg(s.room)), 0);
         }},
    };
}

class ContractRead : public ::testing::TestWithParam<Case> {};
class ContractChange : public ::testing::TestWithParam<Case> {};

TEST_P(ContractRead, RunsAndYieldsTheNamedColumns)
{
    const Case& c = GetParam();
    Db d;
    Sample s;
    s.fill(d);
    const QString text = c.text(s);
    Result r;
    try {
        r = d.select(text);
    } catch (const zv::TFbError& e) {
        FAIL() << text.toStdString() << "\n" << e.text().toStdString();
    }
    EXPECT_GE(static_cast<int>(r.rows.size()), c.minRows) << text.toStdString();
    ExpectColumns(c, r.names, r.rows.empty() ? nullptr : &r.rows.front());
}

TEST_P(ContractChange, RunsAndLeavesItsValues)
{
    const Case& c = GetParam();
    Db d;
    Sample s;
    s.fill(d);
    const QString text = c.text(s);
    Row out;
    zv::TQuery q(d.t.db, d.t.trWrite);
    q.setSQL(text);
    try {
        if (c.params)
            for (const auto& [name, value] : c.params(s))
                q.paramByName(name) = value;
        zv::ExecInWriteTransaction(q, d.t.trWrite);
    } catch (const zv::TFbError& e) {
        FAIL() << text.toStdString() << "\n" << e.text().toStdString();
    }
    if (q.recordCount() > 0)
        for (const QString& n : q.fieldNames())
            out[n] = q.fieldByName(n);
    ExpectColumns(c, q.recordCount() > 0 ? q.fieldNames() : QStringList(), &out);
    if (c.check)
        c.check(d, s, out);
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Db, ContractRead, ::testing::ValuesIn(Reads()), CaseName);
INSTANTIATE_TEST_SUITE_P(Db, ContractChange, ::testing::ValuesIn(Changes()), CaseName);

// A new database knows the section "нет" and nothing else.
TEST(Contract, NewDatabaseHoldsTheNoSectionOnly)
{
    Db d;
    const Result r = d.select(QStringLiteral("select SECTION_ID, SECTION_NAME from SECTIONS"));
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0].at("SECTION_NAME").asString(), Q("нет"));
    EXPECT_EQ(d.count(QString(sql::OrgColumns) + "GET_ORG_LIST"), 0);
    EXPECT_EQ(d.count(QStringLiteral("select TYPEID, TYPENAME, PRICE, DISCOUNT from TICKETTYPES")), 0);
    EXPECT_EQ(d.count(QStringLiteral("select film_name, ud_number, ext_id, korr_date from films")), 0);
    // The last correction date of an empty film list: one row, no date.
    const Result k = d.select(QStringLiteral("select KORR_DATE from GET_LAST_KORREK_DATE"));
    ASSERT_EQ(k.rows.size(), 1u);
    EXPECT_TRUE(k.rows[0].at("KORR_DATE").isNull());
}

} // namespace

/*
 * Provides the shared fixture for the database tests. A global gtest environment makes a Qt
 * application object, typed TValue builders and date helpers shape arguments, and the SQL text of
 * the stored procedures and column lists is kept in one place. Db runs procedures in the write
 * transaction and selects in a read transaction that is always rolled back. Sample::fill seeds one
 * connected set of sections, ticket types, organisations, rooms, seances, sales and XML rows that
 * other tests refer to by the IDs it keeps.
 */
#include "dbtest.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace dbtest {

namespace {

// The transactions keep an idle timer: give them an application object.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // A QCoreApplication is made only when none exists. TearDown deletes only the one made
        // here.
        if (!QCoreApplication::instance()) {
            // These are static because QCoreApplication keeps references to argc and argv for its
            // whole lifetime.
            static int argc = 1;
            static char name[] = "test_db";
            static char* argv[] = {name, nullptr};
            FApp = new QCoreApplication(argc, argv);
        }
    }
    void TearDown() override
    {
        delete FApp;
        FApp = nullptr;
    }

private:
    QCoreApplication* FApp = nullptr;
};

// gtest takes ownership of the environment, and registering it at static initialisation makes it
// run before any test.
[[maybe_unused]] ::testing::Environment* const qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace

TValue I32(std::int32_t v)
{
    TValue t;
    t.setInteger(v);
    return t;
}
TValue I64(std::int64_t v)
{
    TValue t;
    t.setInt64(v);
    return t;
}
TValue F(double v)
{
    TValue t;
    t.setDouble(v);
    return t;
}
TValue S(const char* utf8)
{
    TValue t;
    t.setString(QString::fromUtf8(utf8));
    return t;
}
TValue S(const QString& v)
{
    TValue t;
    t.setString(v);
    return t;
}
TValue Dt(TDateTime v)
{
    TValue t;
    t.setDateTime(v);
    return t;
}
TValue B(const QByteArray& v)
{
    TValue t;
    t.setBlob(v);
    return t;
}
// A default TValue, returned unset, is what binds SQL null.
TValue Null()
{
    return TValue();
}

TDateTime At(int y, int mo, int d, int h, int mi, int s, int ms)
{
    return zv::EncodeDateTime(y, mo, d, h, mi, s, ms);
}

TDateTime EmptyDate()
{
    // Day -363, the date that DayCount tests call empty.
    return zv::EncodeDateTime(1899, 1, 1);
}

// Formats the date as dd.mm.yyyy hh:mm:ss.zzz, zero-padded. For example, At(2010, 3, 5, 18, 0)
// gives "05.03.2010 18:00:00.000".
QString Stamp(TDateTime v)
{
    int y, mo, d, h, mi, s, ms;
    zv::DecodeDateTime(v, y, mo, d, h, mi, s, ms);
    return QStringLiteral("%1.%2.%3 %4:%5:%6.%7")
        .arg(d, 2, 10, QLatin1Char('0'))
        .arg(mo, 2, 10, QLatin1Char('0'))
        .arg(y, 4, 10, QLatin1Char('0'))
        .arg(h, 2, 10, QLatin1Char('0'))
        .arg(mi, 2, 10, QLatin1Char('0'))
        .arg(s, 2, 10, QLatin1Char('0'))
        .arg(ms, 3, 10, QLatin1Char('0'));
}

QString DayStart(TDateTime v)
{
    // left(10) keeps the "dd.mm.yyyy" part, so 05.03.2010 at 18:00 becomes "05.03.2010
    // 00:00:00.000".
    return Stamp(v).left(10) + QStringLiteral(" 00:00:00.000");
}

QString DayEnd(TDateTime v)
{
    return Stamp(v).left(10) + QStringLiteral(" 23:59:59.999");
}

namespace sql {
const char* const InsNewOrg = "EXECUTE PROCEDURE INS_NEW_ORG (?OGRN, ?ORG_NAME, ?ADDRESS, "
                              "?EMAIL, ?COD_ORG, ?PSW, ?ORG_TYPE, ?PARENT_ORG)";
const char* const UpdateOrg =
    "EXECUTE PROCEDURE UPDATE_ORG (?ORGID, ?OGRN, ?ORG_NAME, ?ADDRESS, ?EMAIL, ?COD_ORG, ?PSW)";
const char* const AddToHolding = "EXECUTE PROCEDURE ADD_TO_HOLDING (?ORGID, ?PARENTID)";
const char* const ExcludeFromHolding = "EXECUTE PROCEDURE EXCLUDE_FROM_HOLDING (?ORGID)";
const char* const InsNewRoom = "EXECUTE PROCEDURE INS_NEW_ROOM (?ORG_ID, ?ROOM_NAME, ?LINEX, ?LINEY)";
const char* const UpdateRoom =
    "EXECUTE PROCEDURE UPDATE_ROOM (?ROOM_ID, ?ROOM_NAME, ?LINEX, ?LINEY, ?ORG_ID)";
const char* const InsNewSeans = "EXECUTE PROCEDURE INS_NEW_SEANS (?ROOMID, ?SEANSDATE, "
                                "?FILM_NAME, ?UD_NUMBER, ?LIST_FILMS, ?LIST_UDS, ?DELIM)";
const char* const InsNewTicket =
    "EXECUTE PROCEDURE INS_NEW_TICKET (?PLACEX, ?PLACEY, ?PRICE, ?TICKET_TYPE, ?DISCOUNT, "
    "?SALE_DATE, ?SEANS_ID, ?SECTION_ID, ?SERIA, ?NUMBER)";
const char* const UpdateTicket =
    "EXECUTE PROCEDURE UPDATE_TICKET (?SALE_ID, ?PLACEX, ?PLACEY, ?PRICE, ?TICKET_TYPE, "
    "?DISCOUNT, ?SALE_DATE, ?SEANS_ID, ?SERIA, ?NUMBER, ?SECTION_ID)";
const char* const TicketReset = "EXECUTE PROCEDURE TICKET_RESET (?SALE_ID)";
const char* const DelNotSendXml = "execute procedure DEL_NOT_SEND_XML(?SEND_ID, ?SEANS_ID)";
const char* const InsNewXml = "execute procedure INS_NEW_XML (?SEANSID, ?XML_DATE, ?XMLNAME, ?XML)";
const char* const SetSendDate = "execute procedure SET_SENDDATE (?SEND_DATE, ?RECIVE_DATE, "
                                "?FILENAME, ?SEANS_ID, ?ERR_COUNT)";
const char* const InsNewResult = "EXECUTE PROCEDURE INS_NEW_RESULT (?CODE, ?MSG, ?XMLNAME, ?SEND_ID)";
const char* const SetZipDate =
    "execute procedure SET_ZIPNAME_ZIPDATE (?SEND_ID, ?ZIPNAME, ?ZIP_DATE)";
const char* const InsNewSection = "EXECUTE PROCEDURE INS_NEW_SECTION (?SECTION_NAME)";
const char* const UpdateSection = "EXECUTE PROCEDURE UPDATE_SECTION (?SECTION_NAME, ?SECTION_ID)";
const char* const InsNewType = "EXECUTE PROCEDURE INS_NEW_TYPE (?TYPENAME, ?PRICE, ?DISCOUNT)";
const char* const UpdateType =
    "EXECUTE PROCEDURE UPDATE_TYPE (?TYPEID, ?TYPENAME, ?PRICE, ?DISCOUNT)";
const char* const OrgColumns = "select ORG_ID, OGRN, ORG_NAME, ADDRESS, EMAIL, COD_ORG, PSW, "
                               "ORG_TYPE, PARENT_ORG, CHILD from ";
const char* const SeansesHead = "select SEANS_ID, FILM_NAME, UD_NUMBER, SEANS_DATE, "
                                "TICKETS_TOTAL, TICKETS_ANNUL, TICKETS_SUM, DISCOUNT_SUM, "
                                "FILM_COUNT from GET_ALL_SEANSES";
const char* const XmlColumns = "select SEND_ID, XMLNAME, XML_DATE, ZIPNAME, ZIP_DATE, "
                               "SEND_DATE, RESULT_DATE, SEANS_ID, ERR_COUNT from ";
const char* const TicketColumns = "select PLACEX, PLACEY, TYPENAME, PRICE, DISCOUNT, SALEDATE, "
                                  "SEANSID, SALEID, TYPEID, BLANK_SERIA, BLANK_NUMBER, "
                                  "INCLTOXML, SECTION_NAME, SECTION_ID from ";
} // namespace sql

// Binds each parameter by name, runs the statement, and commits through ExecInWriteTransaction. If
// it returns a record, every output field is copied into the row by name. An empty row means there
// were no outputs, and any failure is thrown on.
Row Db::call(const QString& text, const Params& params)
{
    zv::TQuery q(t.db, t.trWrite);
    q.setSQL(text);
    for (const auto& [name, value] : params)
        q.paramByName(name) = value;
    zv::ExecInWriteTransaction(q, t.trWrite);
    Row out;
    if (q.recordCount() > 0)
        for (const QString& n : q.fieldNames())
            out[n] = q.fieldByName(n);
    return out;
}

// An empty string means the call succeeded. Otherwise the result is the server's error text.
QString Db::callError(const QString& text, const Params& params)
{
    try {
        call(text, params);
    } catch (const zv::TFbError& e) {
        return e.text();
    }
    return QString();
}

// Collects every row into memory and then rolls back. If any step throws, the query is closed and
// trRead rolled back before the exception is passed on, so the next select starts clean.
Result Db::select(const QString& text)
{
    Result r;
    zv::TQuery q(t.db, t.trRead);
    q.setSQL(text);
    t.trRead.StartTransaction();
    try {
        q.ExecQuery();
        r.names = q.fieldNames();
        while (!q.eof()) {
            Row row;
            for (const QString& n : r.names)
                row[n] = q.fieldByName(n);
            r.rows.push_back(std::move(row));
            q.next();
        }
    } catch (...) {
        q.close();
        t.trRead.Rollback();
        throw;
    }
    q.close();
    t.trRead.Rollback();
    return r;
}

std::vector<std::int64_t> Db::ids(const QString& text, const char* column)
{
    std::vector<std::int64_t> v;
    for (const Row& r : select(text).rows)
        v.push_back(r.at(QString::fromLatin1(column)).asInt64());
    return v;
}

Row Db::first(const QString& text)
{
    const Result r = select(text);
    if (r.rows.empty()) {
        // The failure is non-fatal. The empty row returned makes any later at() throw instead of
        // reading garbage.
        ADD_FAILURE() << "no row: " << text.toStdString();
        return {};
    }
    return r.rows.front();
}

std::int64_t Db::count(const QString& text)
{
    return static_cast<std::int64_t>(select(text).rows.size());
}

std::int32_t Db::newOrg(const char* name, const char* type, std::int32_t parent,
                        std::int32_t cod)
{
    return call(sql::InsNewOrg, {{"OGRN", S("1027700000000")},
                                 {"ORG_NAME", S(name)},
                                 {"ADDRESS", S("г. Москва")},
                                 {"EMAIL", S("login@mail.ru")},
                                 {"COD_ORG", I32(cod)},
                                 {"PSW", S("secret")},
                                 {"ORG_TYPE", S(type)},
                                 {"PARENT_ORG", I32(parent)}})
        .at("ORGID")
        .asInteger();
}

std::int32_t Db::newRoom(std::int32_t org, const char* name, int lineX, int lineY)
{
    return call(sql::InsNewRoom, {{"ORG_ID", I32(org)},
                                  {"ROOM_NAME", S(name)},
                                  {"LINEX", I32(lineX)},
                                  {"LINEY", I32(lineY)}})
        .at("ROOM_ID")
        .asInteger();
}

std::int64_t Db::newSeans(std::int32_t room, TDateTime when, const char* film,
                          const char* films, const char* uds)
{
    return call(sql::InsNewSeans, {{"ROOMID", I32(room)},
                                   {"SEANSDATE", Dt(when)},
                                   {"FILM_NAME", S(film)},
                                   {"UD_NUMBER", S(*films ? "0" : "111009910")},
                                   {"LIST_FILMS", S(films)},
                                   {"LIST_UDS", S(uds)},
                                   {"DELIM", S("#")}})
        .at("SEANS_ID")
        .asInt64();
}

std::int64_t Db::newTicket(std::int64_t seans, std::int32_t type, std::int32_t section,
                           int placeX, int placeY, double price, double discount,
                           TDateTime saleDate)
{
    return call(sql::InsNewTicket, {{"PLACEX", I32(placeX)},
                                    {"PLACEY", I32(placeY)},
                                    {"PRICE", F(price)},
                                    {"SECTION_ID", I32(section)},
                                    {"TICKET_TYPE", I32(type)},
                                    {"DISCOUNT", F(discount)},
                                    {"SERIA", Null()},
                                    {"NUMBER", Null()},
                                    {"SALE_DATE", Dt(saleDate)},
                                    {"SEANS_ID", I64(seans)}})
        .at("SALE_ID")
        .asInt64();
}

std::int32_t Db::newType(const char* name, double price, double discount)
{
    return call(sql::InsNewType,
                {{"TYPENAME", S(name)}, {"PRICE", F(price)}, {"DISCOUNT", F(discount)}})
        .at("TYPE_ID")
        .asInteger();
}

std::int32_t Db::newSection(const char* name)
{
    return call(sql::InsNewSection, {{"SECTION_NAME", S(name)}}).at("SECTION_ID").asInteger();
}

std::int32_t Db::sectionNone()
{
    for (const Row& r : select("select SECTION_ID, SECTION_NAME from SECTIONS").rows)
        if (r.at("SECTION_NAME").asString() == QString::fromUtf8("нет"))
            return r.at("SECTION_ID").asInteger();
    ADD_FAILURE() << "no section \"нет\"";
    return 0;
}

std::int32_t Db::newXml(std::int64_t seans, const QString& name, const QByteArray& xml,
                        TDateTime when)
{
    return call(sql::InsNewXml, {{"SEANSID", I64(seans)},
                                 {"XML_DATE", Dt(when ? when : At(2010, 3, 6, 10, 0, 0, 123))},
                                 {"XMLNAME", S(name)},
                                 {"XML", B(xml)}})
        .at("SENDID")
        .asInteger();
}

void Db::setSent(std::int64_t seans, const QString& name, TDateTime when, int errors)
{
    call(sql::SetSendDate, {{"SEND_DATE", Dt(when)},
                            {"RECIVE_DATE", Dt(when + 1.0 / 86400)},
                            {"FILENAME", S(name)},
                            {"SEANS_ID", I64(seans)},
                            {"ERR_COUNT", I32(errors)}});
}

// Scans every ticket for the sale. Not finding it records a failure and returns -1.
std::int32_t Db::state(std::int64_t sale)
{
    for (const Row& r :
         select("select SALEID, INCLTOXML from GET_ALL_TICKET_ON_SEANS").rows)
        if (r.at("SALEID").asInt64() == sale)
            return r.at("INCLTOXML").asInteger();
    ADD_FAILURE() << "no sale " << sale;
    return -1;
}

void Sample::fill(Db& d)
{
    day = At(2010, 3, 5);
    none = d.sectionNone();
    stalls = d.newSection("Партер");
    adult = d.newType("Взрослый", 150, 0);
    child = d.newType("Детский", 100.5, 10);
    // The holding and rootCinema both pass -1 as parent, while cinema names the holding.
    holding = d.newOrg("Киносеть «Восток»", "h", -1, 10);
    cinema = d.newOrg("Кинотеатр «Заря»", "k", holding, 11);
    rootCinema = d.newOrg("Кинотеатр «Луч»", "k", -1, 12);
    room = d.newRoom(cinema, "Красный зал", 10, 20);
    rootRoom = d.newRoom(rootCinema, "Малый зал", 5, 6);
    seans = d.newSeans(room, At(2010, 3, 5, 18, 0));
    nonStop = d.newSeans(room, At(2010, 3, 5, 20, 0), "Ночь кино", "Первый#Второй",
                         "121000110#121000220");
    rootSeans = d.newSeans(rootRoom, At(2010, 3, 6, 12, 0));
    sale1 = d.newTicket(seans, adult, none, 3, 4, 150, 0, At(2010, 3, 5, 17, 59, 12, 345));
    sale2 = d.newTicket(seans, child, stalls, 3, 5, 100.5, 10, At(2010, 3, 5, 17, 59, 30, 1));
    rootSale = d.newTicket(rootSeans, adult, none, 1, 1, 150, 0, At(2010, 3, 6, 11, 59));
    // This XML for seans is made before sale3 is inserted, so the data holds a sale newer than
    // that XML.
    xmlNotSent = d.newXml(seans, "zvn_11_20100306_100000123.xml");
    sale3 = d.newTicket(seans, adult, none, 4, 1, 150, 0, At(2010, 3, 5, 17, 59, 40, 500));
    xmlSent = d.newXml(rootSeans, "zvn_12_20100306_110000000.xml", "<seans/>",
                       At(2010, 3, 6, 11, 0));
    // The sent XML is then given a send date with one error and a result row that points to it
    // through SEND_ID.
    d.setSent(rootSeans, "zvn_12_20100306_110000000.xml", At(2010, 3, 6, 11, 5), 1);
    d.call(sql::InsNewResult, {{"CODE", I32(10)},
                               {"MSG", S("Неверный формат")},
                               {"XMLNAME", S("zvn_12_20100306_110000000.xml")},
                               {"SEND_ID", I32(xmlSent)}});
    d.t.exec("insert into FILMS (EXT_ID, FILM_NAME, UD_NUMBER, KORR_DATE) "
             "values (5000000001, 'Фильм', '111009910', timestamp '2010-02-01 00:00:00')");
}

} // namespace dbtest

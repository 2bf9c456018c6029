// What the windows rely on the database to do beyond storing values: deletes that take
// everything below along, returns, locked sales, day bounds, the scopes of the XML
// window's lists, the inclusion states of the documents, holding membership.
#include "dbtest.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <functional>

using namespace dbtest;

namespace {

// Converts a UTF-8 literal to QString, so the Cyrillic texts in the source can be compared with
// the database's error messages and stored strings.
QString Q(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

using Ids = std::vector<std::int64_t>;

// ---- deletes take everything below along ----

struct Counts {
    // Row counts of the seven tables a delete can reach, in the column order CountAll reads them.
    std::int64_t org, rooms, seanses, films, sales, documents, results;
    // The defaulted comparison checks all seven counts, so ASSERT_EQ and EXPECT_EQ fail on a
    // difference in any one table.
    bool operator==(const Counts&) const = default;
};

// Found by googletest through argument lookup, so a failed comparison prints every count by name
// instead of raw bytes.
void PrintTo(const Counts& c, std::ostream* os)
{
    *os << "org " << c.org << ", rooms " << c.rooms << ", seanses " << c.seanses << ", films "
        << c.films << ", sales " << c.sales << ", documents " << c.documents << ", results "
        << c.results;
}

// Reads all seven counts in one statement, one subselect each over the single-row RDB$DATABASE, so
// they come from the same read.
Counts CountAll(Db& d)
{
    const Row r = d.first(QStringLiteral(
        "select (select count(*) from ORG) O, (select count(*) from ROOMS) R, "
        "(select count(*) from SEANSES) S, (select count(*) from NON_STOP_FILMS) F, "
        "(select count(*) from SELE_TICKETS) T, (select count(*) from XML_FILES) X, "
        "(select count(*) from XML_RESULTS) XR from RDB$DATABASE"));
    // The aliases O, R, S, F, T, X and XR are read in the member order of Counts; adding a table
    // means extending both the statement and the struct in the same order.
    return {r.at("O").asInt64(), r.at("R").asInt64(), r.at("S").asInt64(), r.at("F").asInt64(),
            r.at("T").asInt64(), r.at("X").asInt64(), r.at("XR").asInt64()};
}

// One delete and the counts it must leave behind.
struct CascadeCase {
    const char* name;
    // Built from the filled Sample because the ids it deletes by exist only after Sample::fill has
    // run.
    std::function<QString(const Sample&)> statement;
    Counts after;
};

void PrintTo(const CascadeCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each CascadeCase below runs on its own fresh database.
class Cascade : public ::testing::TestWithParam<CascadeCase> {};

TEST_P(Cascade, RemovesEverythingBelow)
{
    Db d;
    Sample s;
    s.fill(d);
    // The holding's branch also gets a sent document with a reported error.
    const std::int32_t doc = d.newXml(s.nonStop, "zvn_11_20100305_200000000.xml");
    d.setSent(s.nonStop, "zvn_11_20100305_200000000.xml", At(2010, 3, 6, 9, 0), 1);
    d.call(sql::InsNewResult, {{"CODE", I32(3)}, {"MSG", S("Ошибка")},
                               {"XMLNAME", S("zvn_11_20100305_200000000.xml")},
                               {"SEND_ID", I32(doc)}});
    // The starting counts: three organisations, two rooms, three seances, two non-stop films, four
    // sales, three documents (the sample's two plus the one added above) and two results.
    ASSERT_EQ(CountAll(d), (Counts{3, 2, 3, 2, 4, 3, 2}));

    // Runs the case's delete in the write transaction and then compares every table's count with
    // the expected ones.
    d.call(GetParam().statement(s));
    EXPECT_EQ(CountAll(d), GetParam().after);
}

// Worked example: deleting the holding leaves {1,1,1,0,1,1,1}, which is the cinema outside any
// holding with its room, seance, sale, sent document and result. Deleting the non-stop seance
// keeps all four sales but drops its two films, its document and that document's result.
INSTANTIATE_TEST_SUITE_P(
    Db, Cascade,
    ::testing::Values(
        CascadeCase{"Holding",
                    [](const Sample& s) { return QStringLiteral("delete from org where orgid = %1").arg(s.holding); },
                    {1, 1, 1, 0, 1, 1, 1}},
        CascadeCase{"CinemaOfHolding",
                    [](const Sample& s) { return QStringLiteral("delete from org where orgid = %1").arg(s.cinema); },
                    {2, 1, 1, 0, 1, 1, 1}},
        CascadeCase{"CinemaOutsideHolding",
                    [](const Sample& s) { return QStringLiteral("delete from org where orgid = %1").arg(s.rootCinema); },
                    {2, 1, 2, 2, 3, 2, 1}},
        CascadeCase{"Room",
                    [](const Sample& s) { return QStringLiteral("delete from rooms where roomid = %1").arg(s.room); },
                    {3, 1, 1, 0, 1, 1, 1}},
        CascadeCase{"Seance",
                    [](const Sample& s) { return QStringLiteral("delete from seanses where seans_id = %1").arg(s.nonStop); },
                    {3, 2, 2, 0, 4, 2, 1}},
        CascadeCase{"Day",
                    [](const Sample& s) {
                        // The same day-bounded delete the windows issue, with both ends inclusive;
                        // it removes both of the room's seances on the sample day but keeps the
                        // room.
                        return QStringLiteral("delete from seanses where (room_id = %1) and (seans_date between timestamp'%2' and timestamp'%3')")
                            .arg(s.room).arg(DayStart(s.day), DayEnd(s.day));
                    },
                    {3, 2, 1, 0, 1, 1, 1}}),
    [](const ::testing::TestParamInfo<CascadeCase>& i) { return std::string(i.param.name); });

// ---- returns ----

QString Totals(std::int64_t seans)
{
    // The room window's per-seance totals, narrowed to one seance.
    return QStringLiteral("select SEANS_ID, FILM_NAME, UD_NUMBER, SEANS_DATE, TOTAL_TICKETS, "
                          "ANNUL_TICKETS, TOTAL_SUM, DISCOUNT_SUM from GET_FILMS_ON_ROOM "
                          "where SEANS_ID = %1").arg(seans);
}

QString Tickets(const char* list, std::int64_t seans)
{
    // `list` names the procedure, either the standing sales or all sales. The order by place and
    // then sale date is what the id list comparisons depend on.
    return QString(sql::TicketColumns) +
           QStringLiteral("%1 where SEANSID = %2 order by PLACEX, PLACEY, SALEDATE")
               .arg(QLatin1String(list)).arg(seans);
}

QString ToReport(std::int64_t seans)
{
    // The sales not yet in any document (incltoxml = 0), which are the rows the next document of
    // the seance would report.
    return QStringLiteral("select PLACEX, PLACEY, TYPENAME, PRICE, DISCOUNT, SALEDATE, "
                          "BLANK_SERIA, BLANK_NUMBER, SECTION_NAME from GET_ALL_TICKET_ON_SEANS "
                          "where SEANSID = %1 and incltoxml = 0").arg(seans);
}

// Checks the totals in both places the windows read them: the room's seance list and the XML
// window's seance list.
void ExpectTotals(Db& d, const Sample& s, int sold, int returned, double sum, double discount)
{
    const Row r = d.first(Totals(s.seans));
    EXPECT_EQ(r.at("TOTAL_TICKETS").asInteger(), sold);
    EXPECT_EQ(r.at("ANNUL_TICKETS").asInteger(), returned);
    EXPECT_DOUBLE_EQ(r.at("TOTAL_SUM").asDouble(), sum);
    EXPECT_DOUBLE_EQ(r.at("DISCOUNT_SUM").asDouble(), discount);
    // The seance list for the holding, cinema and room is scanned, and only the row of s.seans is
    // checked; any other seance rows are skipped.
    for (const Row& x : d.select(QString(sql::SeansesHead) + QStringLiteral("(%1, %2, %3)").arg(s.holding).arg(s.cinema).arg(s.room)).rows) {
        if (x.at("SEANS_ID").asInt64() != s.seans)
            continue;
        EXPECT_EQ(x.at("TICKETS_TOTAL").asInteger(), sold);
        EXPECT_EQ(x.at("TICKETS_ANNUL").asInteger(), returned);
        EXPECT_DOUBLE_EQ(x.at("TICKETS_SUM").asDouble(), sum);
        EXPECT_DOUBLE_EQ(x.at("DISCOUNT_SUM").asDouble(), discount);
    }
}

// One return case: which sale is returned and what the following document must add up to.
struct ReturnCase {
    const char* name;
    bool reportedBefore;    // the sale is in a stored document when it is returned
    double nextReports;     // what the next document of the seance adds up to
};

void PrintTo(const ReturnCase& c, std::ostream* os)
{
    *os << c.name;
}

class Return : public ::testing::TestWithParam<ReturnCase> {};

TEST_P(Return, AddsAReversalRowAndKeepsTheTotalsRight)
{
    const ReturnCase& c = GetParam();
    Db d;
    Sample s;
    s.fill(d);
    // sale2: 100.50 with 10.00 discount, in the stored document; sale3: 150.00, in none.
    const std::int64_t sale = c.reportedBefore ? s.sale2 : s.sale3;
    // Before the return: 3 sold, 0 returned, sum 150 + 100.50 + 150 = 400.50, discount 10.
    ExpectTotals(d, s, 3, 0, 400.5, 10);

    // TicketReset keeps the original row and adds a reversal row instead of deleting the sale.
    d.call(sql::TicketReset, {{"SALE_ID", I64(sale)}});

    // The standing sales no longer show it.
    Ids standing = d.ids(Tickets("GET_TICKET_ON_SEANS", s.seans), "SALEID");
    EXPECT_EQ(std::count(standing.begin(), standing.end(), sale), 0);
    // Two of the three sales still stand.
    EXPECT_EQ(standing.size(), 2u);
    // All sales show it and its reversal row: same place, type and section, the amounts
    // negated, in no document yet.
    const Result all = d.select(Tickets("GET_ALL_TICKET_ON_SEANS", s.seans));
    // Three sales plus the one reversal row.
    ASSERT_EQ(all.rows.size(), 4u);
    const Row* original = nullptr;
    const Row* reversal = nullptr;
    // The reversal row is the one that is neither the returned sale nor a standing sale.
    for (const Row& r : all.rows) {
        if (r.at("SALEID").asInt64() == sale)
            original = &r;
        else if (std::find(standing.begin(), standing.end(), r.at("SALEID").asInt64()) == standing.end())
            reversal = &r;
    }
    ASSERT_TRUE(original && reversal);
    // The reversal must copy these columns of the original exactly.
    for (const char* col : {"PLACEX", "PLACEY", "TYPEID", "SECTION_ID", "SEANSID"})
        EXPECT_EQ(reversal->at(col).asInt64(), original->at(col).asInt64()) << col;
    EXPECT_DOUBLE_EQ(reversal->at("PRICE").asDouble(), -original->at("PRICE").asDouble());
    EXPECT_DOUBLE_EQ(reversal->at("DISCOUNT").asDouble(), -original->at("DISCOUNT").asDouble());
    EXPECT_LT(reversal->at("PRICE").asDouble(), 0);
    EXPECT_EQ(reversal->at("INCLTOXML").asInteger(), 0);
    // The original keeps its inclusion state: 1 when it was in the stored document, 0 otherwise.
    EXPECT_EQ(original->at("INCLTOXML").asInteger(), c.reportedBefore ? 1 : 0);

    // Sold counts the sales, returned the returns, the sums are net.
    if (c.reportedBefore)
        ExpectTotals(d, s, 3, 1, 300, 0);
    else
        ExpectTotals(d, s, 3, 1, 250.5, 10);

    // The next document reports sale3 and the return (with the sale itself when it was
    // never reported): with the stored document (sale1 150, sale2 100.50) the reported
    // amounts add up to the net sum.
    const Result next = d.select(ToReport(s.seans));
    // sale3 plus the reversal row; in the not-reported case, sale3 is also the returned sale.
    EXPECT_EQ(next.rows.size(), 2u);
    double reported = 0;
    for (const Row& r : next.rows)
        reported += r.at("PRICE").asDouble();
    EXPECT_DOUBLE_EQ(reported, c.nextReports);
    // 250.5 is what the stored document already reported (sale1 150 + sale2 100.50). Returning
    // sale2 gives 150 − 100.50 = 49.50, so the total reaches 300. Returning sale3 gives 150 − 150
    // = 0, so it stays at 250.50.
    EXPECT_DOUBLE_EQ(250.5 + reported, c.reportedBefore ? 300 : 250.5);
}

// The test names come from the case names.
INSTANTIATE_TEST_SUITE_P(Db, Return,
                         ::testing::Values(ReturnCase{"NotYetReported", false, 0.0},
                                           ReturnCase{"AlreadyInADocument", true, 49.5}),
                         [](const ::testing::TestParamInfo<ReturnCase>& i) { return std::string(i.param.name); });

TEST(Return, DeletingTheReversalRowCancelsTheReturn)
{
    Db d;
    Sample s;
    s.fill(d);
    d.call(sql::TicketReset, {{"SALE_ID", I64(s.sale2)}});
    Ids all = d.ids(Tickets("GET_ALL_TICKET_ON_SEANS", s.seans), "SALEID");
    // The reversal is taken as the largest sale id, because it is the newest row of the seance.
    const std::int64_t reversal = *std::max_element(all.begin(), all.end());
    // The delete the ticket window issues, limited to rows in no document.
    d.call(QStringLiteral("delete from sele_tickets where sale_id = %1 and incl_to_xml = 0").arg(reversal));
    EXPECT_EQ(d.ids(Tickets("GET_TICKET_ON_SEANS", s.seans), "SALEID"),
              (Ids{s.sale1, s.sale2, s.sale3}));
    // The totals are back to the state before the return.
    ExpectTotals(d, s, 3, 0, 400.5, 10);
    // and the sale can be returned again
    EXPECT_EQ(d.callError(sql::TicketReset, {{"SALE_ID", I64(s.sale2)}}), QString());
}

TEST(Return, DeletingAReturnedSaleTakesItsReversalRowAlong)
{
    Db d;
    Sample s;
    s.fill(d);
    d.call(sql::TicketReset, {{"SALE_ID", I64(s.sale3)}});
    // Deleting the returned sale, which is in no document, also removes its reversal row, so no
    // reversal for a missing sale remains.
    d.call(QStringLiteral("delete from sele_tickets where sale_id = %1 and incl_to_xml = 0").arg(s.sale3));
    EXPECT_EQ(d.ids(Tickets("GET_ALL_TICKET_ON_SEANS", s.seans), "SALEID"), (Ids{s.sale1, s.sale2}));
    // Two standing sales remain: 150 + 100.50 = 250.50, with the discount of 10 from sale2.
    ExpectTotals(d, s, 2, 0, 250.5, 10);
}

// ---- sales the database keeps from changing ----

// The values of a sale as the ticket grid passes them back on a save.
Params AsSaved(const Row& r)
{
    // The order matters: the Locked test overwrites entry 0 (SALE_ID) and entry 3 (PRICE) by
    // index.
    return {{"SALE_ID", I64(r.at("SALEID").asInt64())},
            {"PLACEX", I32(r.at("PLACEX").asInteger())},
            {"PLACEY", I32(r.at("PLACEY").asInteger())},
            {"PRICE", F(r.at("PRICE").asDouble())},
            {"TICKET_TYPE", I32(r.at("TYPEID").asInteger())},
            {"DISCOUNT", F(r.at("DISCOUNT").asDouble())},
            {"SALE_DATE", Dt(r.at("SALEDATE").asDateTime())},
            {"SEANS_ID", I64(r.at("SEANSID").asInt64())},
            {"SERIA", S(r.at("BLANK_SERIA").asString())},
            {"NUMBER", S(r.at("BLANK_NUMBER").asString())},
            {"SECTION_ID", I32(r.at("SECTION_ID").asInteger())}};
}

// Finds a sale among all sales of every seance. When the sale is absent it records a failure and
// answers an empty row.
Row SaleRow(Db& d, std::int64_t sale)
{
    for (const Row& r : d.select(QString(sql::TicketColumns) + "GET_ALL_TICKET_ON_SEANS").rows)
        if (r.at("SALEID").asInt64() == sale)
            return r;
    ADD_FAILURE() << "sale " << sale << " not listed";
    return {};
}

std::int64_t ReversalOf(Db& d, std::int64_t sale)
{
    // The row whose REVERSAL_OF points at the sale; Db::first fails the test when there is none.
    const Row r = d.first(QStringLiteral("select SALE_ID from SELE_TICKETS where REVERSAL_OF = %1").arg(sale));
    return r.at("SALE_ID").asInt64();
}

// One refused call, together with the text its error must contain.
struct Refusal {
    const char* name;
    // Prepares the case and answers the sale and the statement to refuse.
    std::function<std::pair<std::int64_t, const char*>(Db&, const Sample&)> prepare;
    bool update; // UPDATE_TICKET with a changed price, else TICKET_RESET
    const char* text;
};

void PrintTo(const Refusal& c, std::ostream* os)
{
    *os << c.name;
}

class Locked : public ::testing::TestWithParam<Refusal> {};

// Each refusal must leave every listed sale exactly as it was.
TEST_P(Locked, RefusedWithAClearTextAndNothingChanges)
{
    const Refusal& c = GetParam();
    Db d;
    Sample s;
    s.fill(d);
    // Only the sale id is used; the second element of the pair is ignored.
    const auto [sale, unused] = c.prepare(d, s);
    (void)unused;
    const Result before = d.select(QString(sql::TicketColumns) + "GET_ALL_TICKET_ON_SEANS");
    QString error;
    if (c.update) {
        // An unknown id has no row of its own, so sale1's values serve as the template for the
        // parameters and the id is then replaced.
        Params p = sale == 4294967295LL ? AsSaved(SaleRow(d, s.sale1)) : AsSaved(SaleRow(d, sale));
        p[0].second = I64(sale);
        // A price of 1.0 differs from every sample sale, so the update is a real change and not a
        // no-op save.
        p[3].second = F(1.0);
        error = d.callError(sql::UpdateTicket, p);
    } else {
        error = d.callError(sql::TicketReset, {{"SALE_ID", I64(sale)}});
    }
    // Only containment of the text is checked, so any prefix or suffix the database adds does not
    // matter.
    EXPECT_TRUE(error.contains(Q(c.text))) << error.toStdString();
    const Result after = d.select(QString(sql::TicketColumns) + "GET_ALL_TICKET_ON_SEANS");
    ASSERT_EQ(after.rows.size(), before.rows.size());
    // Compared as strings, column by column, in list order; this relies on the list coming back in
    // the same order both times.
    for (size_t i = 0; i < after.rows.size(); ++i)
        for (const QString& n : after.names)
            EXPECT_EQ(after.rows[i].at(n).asString(), before.rows[i].at(n).asString()) << n.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Db, Locked,
    ::testing::Values(
        Refusal{"ChangeOfASaleInASentDocument",
                [](Db&, const Sample& s) { return std::pair{s.rootSale, ""}; }, true,
                "Билет включен в отправленный XML-файл, изменить его нельзя"},
        Refusal{"ReturnOfASaleInASentDocument",
                [](Db&, const Sample& s) { return std::pair{s.rootSale, ""}; }, false,
                "Билет включен в отправленный XML-файл, вернуть его нельзя"},
        Refusal{"SecondReturn",
                [](Db& d, const Sample& s) {
                    d.call(sql::TicketReset, {{"SALE_ID", I64(s.sale3)}});
                    return std::pair{s.sale3, ""};
                }, false, "Билет уже возвращен"},
        Refusal{"ReturnOfAReversalRow",
                [](Db& d, const Sample& s) {
                    d.call(sql::TicketReset, {{"SALE_ID", I64(s.sale3)}});
                    return std::pair{ReversalOf(d, s.sale3), ""};
                }, false, "Это запись о возврате билета, вернуть ее нельзя"},
        Refusal{"ChangeOfAReturnedSale",
                [](Db& d, const Sample& s) {
                    d.call(sql::TicketReset, {{"SALE_ID", I64(s.sale3)}});
                    return std::pair{s.sale3, ""};
                }, true, "Возвращенный билет изменить нельзя"},
        Refusal{"ChangeOfAReversalRow",
                [](Db& d, const Sample& s) {
                    d.call(sql::TicketReset, {{"SALE_ID", I64(s.sale3)}});
                    return std::pair{ReversalOf(d, s.sale3), ""};
                }, true, "Запись о возврате билета изменить нельзя"},
        // A row the grid never stored passes -1 read as unsigned.
        Refusal{"ReturnOfAnUnknownSale",
                [](Db&, const Sample&) { return std::pair{std::int64_t{4294967295LL}, ""}; }, false,
                "Продажа билета не найдена"},
        Refusal{"ChangeOfAnUnknownSale",
                [](Db&, const Sample&) { return std::pair{std::int64_t{4294967295LL}, ""}; }, true,
                "Продажа билета не найдена"}),
    [](const ::testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

// The grid saves every stored row, grey ones too: passing a sale's own values back is no
// change and no error, whatever the sale's state.
TEST(Locked, SavingUnchangedValuesIsAccepted)
{
    Db d;
    Sample s;
    s.fill(d);
    d.call(sql::TicketReset, {{"SALE_ID", I64(s.sale3)}});
    const Result before = d.select(QString(sql::TicketColumns) + "GET_ALL_TICKET_ON_SEANS");
    // The sample's four sales plus sale3's reversal row.
    ASSERT_EQ(before.rows.size(), 5u);
    for (const Row& r : before.rows)
        EXPECT_EQ(d.callError(sql::UpdateTicket, AsSaved(r)), QString())
            << "sale " << r.at("SALEID").asInt64();
    const Result after = d.select(QString(sql::TicketColumns) + "GET_ALL_TICKET_ON_SEANS");
    ASSERT_EQ(after.rows.size(), before.rows.size());
    for (size_t i = 0; i < after.rows.size(); ++i)
        for (const QString& n : after.names)
            EXPECT_EQ(after.rows[i].at(n).asString(), before.rows[i].at(n).asString()) << n.toStdString();
}

// ---- the bounds of a day ----

TEST(DayBounds, IncludeBothEndsAndExcludeTheNextDay)
{
    Db d;
    const std::int32_t cinema = d.newOrg("Кинотеатр", "k", -1);
    const std::int32_t room = d.newRoom(cinema);
    const TDateTime day = At(2010, 3, 5);
    // Seance times: one millisecond before the day, its first instant, midday, its last
    // millisecond, and the next midnight. Only indexes 1 to 3 fall inside the day.
    const Ids seanses = {
        d.newSeans(room, At(2010, 3, 4, 23, 59, 59, 999)), d.newSeans(room, At(2010, 3, 5, 0, 0)),
        d.newSeans(room, At(2010, 3, 5, 12, 0)), d.newSeans(room, At(2010, 3, 5, 23, 59, 59, 999)),
        d.newSeans(room, At(2010, 3, 6, 0, 0))};
    // One document per seance, so each list filtered by the day can be checked by document id too.
    Ids documents;
    for (size_t i = 0; i < seanses.size(); ++i)
        documents.push_back(d.newXml(seanses[i], QStringLiteral("zvn_1_%1.xml").arg(i)));
    const Ids inDay(seanses.begin() + 1, seanses.begin() + 4);
    const Ids docsInDay(documents.begin() + 1, documents.begin() + 4);
    const QString bounds = QStringLiteral("timestamp'%1' and timestamp'%2'").arg(DayStart(day), DayEnd(day));
    const QString args = QStringLiteral("(-1, %1, %2, timestamp'%3', timestamp'%4')")
                             .arg(cinema).arg(room).arg(DayStart(day), DayEnd(day));

    // The room window's own statement with the day bounds.
    EXPECT_EQ(d.ids(QStringLiteral("select SEANS_ID, FILM_NAME, UD_NUMBER, SEANS_DATE, TOTAL_TICKETS, ANNUL_TICKETS, TOTAL_SUM, DISCOUNT_SUM, FILM_COUNT from GET_FILMS_ON_ROOM where (ROOM_ID = %1) and (SEANS_DATE between %2)").arg(room).arg(bounds), "SEANS_ID"), inDay);
    EXPECT_EQ(d.ids(QString(sql::SeansesHead) + args, "SEANS_ID"), inDay);
    EXPECT_EQ(d.ids(QString(sql::XmlColumns) + "GET_ALL_XML" + args, "SEND_ID"), docsInDay);
    EXPECT_EQ(d.ids(QString(sql::XmlColumns) + "GET_NOT_SEND_XML" + args, "SEND_ID"), docsInDay);

    // Each day with a seance is listed once.
    const Result days = d.select(QStringLiteral("select ROOM_ID, PROKAT_DAY from GET_DATE_LIST where ROOM_ID = %1").arg(room));
    // Three distinct days, each listed once, even though the 5th has three seances.
    ASSERT_EQ(days.rows.size(), 3u);
    EXPECT_EQ(days.rows[0].at("PROKAT_DAY").asDateTime(), At(2010, 3, 4));
    EXPECT_EQ(days.rows[1].at("PROKAT_DAY").asDateTime(), At(2010, 3, 5));
    EXPECT_EQ(days.rows[2].at("PROKAT_DAY").asDateTime(), At(2010, 3, 6));

    // After the day delete, only the seances just outside the bounds remain.
    d.call(QStringLiteral("delete from seanses where (room_id = %1) and (seans_date between %2)").arg(room).arg(bounds));
    EXPECT_EQ(d.ids(QString(sql::SeansesHead) + QStringLiteral("(-1, %1, %2)").arg(cinema).arg(room), "SEANS_ID"),
              (Ids{seanses.front(), seanses.back()}));
}

// ---- the scopes of the XML window's lists ----

struct Scope {
    const char* name;
    const char* args;       // %H holding, %C cinema, %K cinema outside any holding,
                            // %A and %K rooms, %D day bounds
    std::vector<int> seanses; // indexes into the seances made below
};

void PrintTo(const Scope& c, std::ostream* os)
{
    *os << c.name;
}

class Lists : public ::testing::TestWithParam<Scope> {};

TEST_P(Lists, AnswerTheScopeOfTheirArguments)
{
    const Scope& c = GetParam();
    Db d;
    // Two cinemas in one holding, with two rooms in the first, and one cinema outside any holding.
    const std::int32_t holding = d.newOrg("Сеть", "h", -1);
    const std::int32_t c1 = d.newOrg("Кино 1", "k", holding);
    const std::int32_t c2 = d.newOrg("Кино 2", "k", holding);
    const std::int32_t k = d.newOrg("Кино 3", "k", -1);
    const std::int32_t r1a = d.newRoom(c1), r1b = d.newRoom(c1), r2 = d.newRoom(c2), rk = d.newRoom(k);
    // 0: r1a on the 5th; 1: r1a on the 6th; 2: r1b, 3: r2, 4: rk on the 5th.
    const Ids seanses = {d.newSeans(r1a, At(2010, 3, 5, 10, 0)), d.newSeans(r1a, At(2010, 3, 6, 10, 0)),
                         d.newSeans(r1b, At(2010, 3, 5, 11, 0)), d.newSeans(r2, At(2010, 3, 5, 12, 0)),
                         d.newSeans(rk, At(2010, 3, 5, 13, 0))};
    Ids documents;
    for (size_t i = 0; i < seanses.size(); ++i)
        documents.push_back(d.newXml(seanses[i], QStringLiteral("zvn_%1.xml").arg(i), "<seans/>",
                                     At(2010, 3, 7, 10, static_cast<int>(i))));
    // Only seance 1's document becomes sent.
    d.setSent(seanses[1], QStringLiteral("zvn_1.xml"), At(2010, 3, 7, 12, 0));

    QString args = QString::fromLatin1(c.args);
    // The placeholders are replaced in sequence; %D becomes the literal bounds of 5 March, the
    // same text DayStart and DayEnd produce.
    args.replace("%H", QString::number(holding)).replace("%C", QString::number(c1))
        .replace("%K", QString::number(k)).replace("%A", QString::number(r1a))
        .replace("%R", QString::number(rk))
        .replace("%D", QStringLiteral("timestamp'05.03.2010 00:00:00.000', timestamp'05.03.2010 23:59:59.999'"));

    // Seances by start time; documents in the order they were formed.
    std::vector<int> bySeansTime = c.seanses;
    // Seance lists come ordered by start time, so the expected ids are sorted by these times. For
    // the holding, indexes {0,1,2,3} become 0, 2, 3, 1, because seance 1 is on the 6th.
    std::sort(bySeansTime.begin(), bySeansTime.end(), [&](int a, int b) {
        // These times mirror the seances created above and must be kept in step with them.
        static const double at[] = {At(2010, 3, 5, 10, 0), At(2010, 3, 6, 10, 0), At(2010, 3, 5, 11, 0),
                                    At(2010, 3, 5, 12, 0), At(2010, 3, 5, 13, 0)};
        return at[a] < at[b];
    });
    Ids wantSeanses, wantAll, wantSent, wantNotSent;
    for (int i : bySeansTime)
        wantSeanses.push_back(seanses[static_cast<size_t>(i)]);
    std::vector<int> byForming = c.seanses;
    // Documents come in the order they were formed, which is index order.
    std::sort(byForming.begin(), byForming.end());
    for (int i : byForming) {
        wantAll.push_back(documents[static_cast<size_t>(i)]);
        (i == 1 ? wantSent : wantNotSent).push_back(documents[static_cast<size_t>(i)]);
    }

    // The same arguments go to all four lists, so a scope must narrow each of them in the same
    // way.
    EXPECT_EQ(d.ids(QString(sql::SeansesHead) + args, "SEANS_ID"), wantSeanses);
    EXPECT_EQ(d.ids(QString(sql::XmlColumns) + "GET_ALL_XML" + args, "SEND_ID"), wantAll);
    EXPECT_EQ(d.ids(QString(sql::XmlColumns) + "GET_SEND_XML" + args, "SEND_ID"), wantSent);
    EXPECT_EQ(d.ids(QString(sql::XmlColumns) + "GET_NOT_SEND_XML" + args, "SEND_ID"), wantNotSent);
    // An unsent document's send date reads as the "not set" date.
    for (const Row& r : d.select(QString(sql::XmlColumns) + "GET_NOT_SEND_XML" + args).rows)
        EXPECT_EQ(r.at("SEND_DATE").asDateTime(), EmptyDate());
    (void)r2;
}

// Arguments can stop at the holding, the cinema, the room or the day; a cinema outside any holding
// is addressed with -1 in place of the holding.
INSTANTIATE_TEST_SUITE_P(
    Db, Lists,
    ::testing::Values(Scope{"Holding", "(%H)", {0, 1, 2, 3}},
                      Scope{"CinemaOfHolding", "(%H, %C)", {0, 1, 2}},
                      Scope{"CinemaOutsideHolding", "(-1, %K)", {4}},
                      Scope{"Room", "(%H, %C, %A)", {0, 1}},
                      Scope{"RoomOfCinemaOutsideHolding", "(-1, %K, %R)", {4}},
                      Scope{"Day", "(%H, %C, %A, %D)", {0}},
                      Scope{"DayOfCinemaOutsideHolding", "(-1, %K, %R, %D)", {4}}),
    [](const ::testing::TestParamInfo<Scope>& i) { return std::string(i.param.name); });

// ---- inclusion states ----

TEST(Documents, FormingTakesTheSalesOutOfStateZeroAndDeletingPutsThemBack)
{
    Db d;
    Sample s;
    s.fill(d);
    // Only sale3 is in no document at the start.
    ASSERT_EQ(d.count(ToReport(s.seans)), 1); // sale3

    // Forming a document for the seance takes every state-0 sale into it: sale3 moves to state 1.
    const std::int32_t doc = d.newXml(s.seans, "zvn_11_20100306_130000000.xml");
    EXPECT_EQ(d.count(ToReport(s.seans)), 0);
    EXPECT_EQ(d.state(s.sale3), 1);
    EXPECT_EQ(d.state(s.sale1), 1);
    // A sale added afterwards goes into the next document only.
    const std::int64_t later = d.newTicket(s.seans, s.adult, s.none, 5, 5, 150, 0, At(2010, 3, 5, 17, 59));
    EXPECT_EQ(d.count(ToReport(s.seans)), 1);
    d.call(sql::InsNewResult, {{"CODE", I32(1)}, {"MSG", S("x")},
                               {"XMLNAME", S("zvn_11_20100306_130000000.xml")}, {"SEND_ID", I32(doc)}});

    // Deleting the unsent document returns only its own sales to state 0, removes its results, and
    // leaves the other documents' states alone.
    d.call(sql::DelNotSendXml, {{"SEND_ID", I32(doc)}, {"SEANS_ID", I64(s.seans)}});
    EXPECT_EQ(d.state(s.sale3), 0);
    EXPECT_EQ(d.state(later), 0);
    EXPECT_EQ(d.state(s.sale1), 1); // still in the first document
    EXPECT_EQ(d.state(s.rootSale), 2);
    EXPECT_EQ(d.ids(QString(sql::XmlColumns) + QStringLiteral("GET_ALL_XML(%1)").arg(s.holding), "SEND_ID"),
              (Ids{s.xmlNotSent}));
    EXPECT_EQ(d.count(QStringLiteral("select RESULT_ID from XML_RESULTS where SEND_ID = %1").arg(doc)), 0);
    // sale3 and the later sale are waiting again.
    EXPECT_EQ(d.count(ToReport(s.seans)), 2);

    // With the first document gone too, all four sales of the seance are waiting.
    d.call(sql::DelNotSendXml, {{"SEND_ID", I32(s.xmlNotSent)}, {"SEANS_ID", I64(s.seans)}});
    EXPECT_EQ(d.count(ToReport(s.seans)), 4);
    // Deleting it again is no error: it is gone either way.
    EXPECT_EQ(d.callError(sql::DelNotSendXml, {{"SEND_ID", I32(s.xmlNotSent)}, {"SEANS_ID", I64(s.seans)}}), QString());
}

TEST(Documents, SendingLocksTheSales)
{
    Db d;
    Sample s;
    s.fill(d);
    // Marking the sample's document of s.seans as sent moves its sales to state 2. sale3 is in no
    // document and stays at 0.
    d.setSent(s.seans, "zvn_11_20100306_100000123.xml", At(2010, 3, 6, 12, 0), 0);
    EXPECT_EQ(d.state(s.sale1), 2);
    EXPECT_EQ(d.state(s.sale2), 2);
    EXPECT_EQ(d.state(s.sale3), 0);
    // A document of that name must exist.
    EXPECT_TRUE(d.callError(sql::SetSendDate, {{"SEND_DATE", Dt(At(2010, 3, 6))},
                                               {"RECIVE_DATE", Dt(At(2010, 3, 6))},
                                               {"FILENAME", S("zvn_nothing.xml")},
                                               {"SEANS_ID", I64(s.seans)},
                                               {"ERR_COUNT", I32(0)}})
                    .contains(Q("не найден")));
}

TEST(Documents, ASentDocumentIsNotDeleted)
{
    Db d;
    Sample s;
    s.fill(d);
    // A sent document cannot be deleted, and the refusal keeps its sales, results and list
    // placement.
    const QString error = d.callError(sql::DelNotSendXml, {{"SEND_ID", I32(s.xmlSent)}, {"SEANS_ID", I64(s.rootSeans)}});
    EXPECT_TRUE(error.contains(Q("XML-файл уже отправлен, удалить его нельзя"))) << error.toStdString();
    EXPECT_EQ(d.ids(QString(sql::XmlColumns) + QStringLiteral("GET_SEND_XML(-1, %1)").arg(s.rootCinema), "SEND_ID"),
              (Ids{s.xmlSent}));
    EXPECT_EQ(d.count(QString(sql::XmlColumns) + QStringLiteral("GET_NOT_SEND_XML(-1, %1)").arg(s.rootCinema)), 0);
    EXPECT_EQ(d.state(s.rootSale), 2);
    EXPECT_EQ(d.count(QStringLiteral("select RESULT_ID from XML_RESULTS where SEND_ID = %1").arg(s.xmlSent)), 1);
}

TEST(Documents, NamesAreUniqueAndTheBytesKept)
{
    Db d;
    Sample s;
    s.fill(d);
    // The same name was accepted by SetSendDate for the sample's seance, so a document with it
    // already exists and a second insert is refused.
    const QString error = d.callError(sql::InsNewXml, {{"SEANSID", I64(s.nonStop)}, {"XML_DATE", Dt(At(2010, 3, 7))},
                                                       {"XMLNAME", S("zvn_11_20100306_100000123.xml")},
                                                       {"XML", B("<seans/>")}});
    EXPECT_TRUE(error.contains(Q("уже сохранен"))) << error.toStdString();
    // A 70000-byte blob with varying bytes, so any cut or reordering on the round trip shows up in
    // the comparison.
    QByteArray bytes(70000, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 13);
    const std::int32_t id = d.newXml(s.nonStop, "zvn_big.xml", bytes);
    EXPECT_EQ(d.first(QStringLiteral("select XMLNAME, XMLBLOB from GET_XML where SEND_ID = %1").arg(id)).at("XMLBLOB").asBlob(), bytes);
}

// ---- holdings ----

TEST(Holdings, MembershipMovesACinemaBetweenTheLists)
{
    Db d;
    Sample s;
    s.fill(d);
    const QString root = QString(sql::OrgColumns) + "GET_ORG_LIST";
    const QString members = QString(sql::OrgColumns) + QStringLiteral("GET_ORGS_ON_HOLDING(%1)").arg(s.holding);
    // Only organisations without a parent appear in the root list.
    ASSERT_EQ(d.ids(root, "ORG_ID"), (Ids{s.holding, s.rootCinema}));

    // Moving the cinema in removes it from the root list, and the holding's CHILD becomes its
    // member count, 2.
    d.call(sql::AddToHolding, {{"ORGID", I32(s.rootCinema)}, {"PARENTID", I32(s.holding)}});
    EXPECT_EQ(d.ids(root, "ORG_ID"), (Ids{s.holding}));
    EXPECT_EQ(d.ids(members, "ORG_ID"), (Ids{s.cinema, s.rootCinema}));
    EXPECT_EQ(d.first(root).at("CHILD").asInteger(), 2);

    d.call(sql::ExcludeFromHolding, {{"ORGID", I32(s.rootCinema)}});
    EXPECT_EQ(d.ids(root, "ORG_ID"), (Ids{s.holding, s.rootCinema}));
    EXPECT_EQ(d.ids(members, "ORG_ID"), (Ids{s.cinema}));
    // The second root row is the cinema again, with PARENT_ORG set back to -1.
    EXPECT_EQ(d.select(root).rows[1].at("PARENT_ORG").asInteger(), -1);

    // A holding belongs to no holding.
    const std::int32_t other = d.newOrg("Другая сеть", "h", -1);
    // Both refusals leave the holding's members unchanged.
    EXPECT_TRUE(d.callError(sql::AddToHolding, {{"ORGID", I32(other)}, {"PARENTID", I32(s.holding)}})
                    .contains(Q("Киносеть нельзя включить в другую киносеть")));
    EXPECT_TRUE(d.callError(sql::AddToHolding, {{"ORGID", I32(s.rootCinema)}, {"PARENTID", I32(s.cinema)}})
                    .contains(Q("Кинотеатр можно включить только в киносеть")));
    EXPECT_EQ(d.ids(members, "ORG_ID"), (Ids{s.cinema}));
}

TEST(Holdings, ChildAndSeansesTellWhetherANodeHasChildren)
{
    Db d;
    const QString root = QString(sql::OrgColumns) + "GET_ORG_LIST";
    const std::int32_t holding = d.newOrg("Сеть", "h", -1);
    const std::int32_t cinema = d.newOrg("Кино", "k", -1);
    // Reads CHILD from the root list or from the holding's members, whichever lists the node, and
    // answers -1 when neither does.
    auto child = [&](std::int32_t id) {
        for (const Row& r : d.select(root).rows)
            if (r.at("ORG_ID").asInteger() == id)
                return r.at("CHILD").asInteger();
        for (const Row& r : d.select(QString(sql::OrgColumns) + QStringLiteral("GET_ORGS_ON_HOLDING(%1)").arg(holding)).rows)
            if (r.at("ORG_ID").asInteger() == id)
                return r.at("CHILD").asInteger();
        return -1;
    };
    // The SEANSES column of one room of the cinema.
    auto seanses = [&](std::int32_t room) {
        return d.first(QStringLiteral("select ROOM_ID, ROOM_NAME, LINEX, LINEY, PLACES, SEANSES from GET_ROOMS_ON_ORG where ORG_ID = %1 and ROOM_ID = %2").arg(cinema).arg(room)).at("SEANSES").asInteger();
    };
    EXPECT_EQ(child(holding), 0);
    EXPECT_EQ(child(cinema), 0);
    d.call(sql::AddToHolding, {{"ORGID", I32(cinema)}, {"PARENTID", I32(holding)}});
    EXPECT_NE(child(holding), 0);
    const std::int32_t room = d.newRoom(cinema);
    EXPECT_NE(child(cinema), 0);
    EXPECT_EQ(seanses(room), 0);
    const std::int64_t seans = d.newSeans(room, At(2010, 3, 5, 18, 0));
    EXPECT_NE(seanses(room), 0);
    d.call(QStringLiteral("delete from seanses where seans_id = %1").arg(seans));
    EXPECT_EQ(seanses(room), 0);
    d.call(QStringLiteral("delete from rooms where roomid = %1").arg(room));
    EXPECT_EQ(child(cinema), 0);
}

// ---- non-stop seances ----

struct FilmLists {
    const char* name;
    const char* films;
    const char* uds;
    // When `want` is empty, no films are expected and FILM_COUNT must be 0.
    std::vector<std::pair<const char*, const char*>> want; // empty: an ordinary seance
    bool refused = false;
};

void PrintTo(const FilmLists& c, std::ostream* os)
{
    *os << c.name;
}

class NonStop : public ::testing::TestWithParam<FilmLists> {};

TEST_P(NonStop, PairsTheNthNameWithTheNthCertificate)
{
    const FilmLists& c = GetParam();
    Db d;
    const std::int32_t room = d.newRoom(d.newOrg("Кино", "k", -1));
    // Both lists are split on "#"; the nth name is paired with the nth certificate, and empty
    // items between delimiters count as entries.
    const QString error = d.callError(sql::InsNewSeans, {{"ROOMID", I32(room)}, {"SEANSDATE", Dt(At(2010, 3, 5, 22, 0))},
                                                         {"FILM_NAME", S("Сеанс")}, {"UD_NUMBER", S("0")},
                                                         {"LIST_FILMS", S(c.films)}, {"LIST_UDS", S(c.uds)},
                                                         {"DELIM", S("#")}});
    // A refused seance leaves no day in the room's date list, so nothing was stored.
    if (c.refused) {
        EXPECT_TRUE(error.contains(Q("Число фильмов сеанса не совпадает с числом прокатных удостоверений"))) << error.toStdString();
        EXPECT_EQ(d.count(QStringLiteral("select ROOM_ID, PROKAT_DAY from GET_DATE_LIST where ROOM_ID = %1").arg(room)), 0);
        return;
    }
    ASSERT_EQ(error, QString());
    const Row seans = d.first(QString(sql::SeansesHead) + QStringLiteral("(-1, %1, %2)").arg(0).arg(room));
    // FILM_COUNT equals the number of pairs stored.
    EXPECT_EQ(seans.at("FILM_COUNT").asInteger(), static_cast<int>(c.want.size()));
    const Result films = d.select(QStringLiteral("select FILMID, FILM_NAME, UDNUMBER from GET_NON_STOP_FILMS where SEANSID = %1").arg(seans.at("SEANS_ID").asInt64()));
    ASSERT_EQ(films.rows.size(), c.want.size());
    for (size_t i = 0; i < c.want.size(); ++i) {
        EXPECT_EQ(films.rows[i].at("FILM_NAME").asString(), Q(c.want[i].first));
        EXPECT_EQ(films.rows[i].at("UDNUMBER").asString(), Q(c.want[i].second));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Db, NonStop,
    ::testing::Values(FilmLists{"Ordinary", "", "", {}},
                      FilmLists{"OneFilm", "Фильм", "1", {{"Фильм", "1"}}},
                      FilmLists{"OneFilmWithoutCertificate", "Фильм", "", {{"Фильм", ""}}},
                      FilmLists{"ThreeFilms", "А#Б#В", "1#2#3", {{"А", "1"}, {"Б", "2"}, {"В", "3"}}},
                      FilmLists{"EmptyMiddle", "А##В", "1##3", {{"А", "1"}, {"", ""}, {"В", "3"}}},
                      FilmLists{"MoreNamesThanCertificates", "А#Б", "1", {}, true},
                      FilmLists{"CertificatesWithoutNames", "", "1", {}, true}),
    [](const ::testing::TestParamInfo<FilmLists>& i) { return std::string(i.param.name); });

// ---- the login and password fit the windows' records whole ----

struct Limit {
    const char* name;
    const char* email;
    const char* psw;
    // A null error means the insert must succeed.
    const char* error; // nullptr: accepted
};

void PrintTo(const Limit& c, std::ostream* os)
{
    *os << c.name;
}

class Lengths : public ::testing::TestWithParam<Limit> {};

TEST_P(Lengths, LoginAndPasswordHoldWhatTheSendUses)
{
    const Limit& c = GetParam();
    Db d;
    // A 200-character name is passed in every case, so only the email and password lengths decide
    // the result.
    const QString error = d.callError(sql::InsNewOrg, {{"OGRN", S("1")}, {"ORG_NAME", S(std::string(200, 'N').c_str())},
                                                       {"ADDRESS", S("")}, {"EMAIL", S(c.email)},
                                                       {"COD_ORG", I32(1)}, {"PSW", S(c.psw)},
                                                       {"ORG_TYPE", S("k")}, {"PARENT_ORG", I32(-1)}});
    if (!c.error) {
        ASSERT_EQ(error, QString());
        const Row r = d.first(QString(sql::OrgColumns) + "GET_ORG_LIST");
        EXPECT_EQ(r.at("EMAIL").asString(), Q(c.email));
        EXPECT_EQ(r.at("PSW").asString(), Q(c.psw));
        EXPECT_EQ(r.at("ORG_NAME").asString().size(), 200);
    } else {
        EXPECT_TRUE(error.contains(Q(c.error))) << error.toStdString();
        // A refused insert stores no organisation.
        EXPECT_EQ(d.count(QString(sql::OrgColumns) + "GET_ORG_LIST"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Db, Lengths,
    ::testing::Values(
        Limit{"Longest", "abcdefghijklmnopqrstuvwxyz@ab.", "Пароль12", nullptr},
        Limit{"EmailTooLong", "abcdefghijklmnopqrstuvwxyz@abc.", "p", "не может быть длиннее 30 символов"},
        Limit{"PasswordTooLong", "a@b.ru", "Пароль123", "Пароль не может быть длиннее 8 символов"}),
    [](const ::testing::TestParamInfo<Limit>& i) { return std::string(i.param.name); });

} // namespace

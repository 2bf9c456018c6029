// The seance list's totals from the database: sales, returns and their reversal rows, a
// non-stop seance, a seance without sales.
#include "sendcore_fixture.h"

#include "send/sendData.h"

using namespace sendtest;

namespace {

struct Totals {
    std::int64_t total, annul;
    double sum, discount;
    std::int64_t films;
};

// The totals as each seance's sales were always counted: one subquery per total.
const char* const kReference =
    "select s.SEANS_ID, "
    "(select count(iif(t.REVERSAL_OF is null, 1, null)) from SELE_TICKETS t where t.SEANS_ID = s.SEANS_ID) as T, "
    "(select count(t.REVERSAL_OF) from SELE_TICKETS t where t.SEANS_ID = s.SEANS_ID) as A, "
    "(select coalesce(sum(t.PRICE), 0) from SELE_TICKETS t where t.SEANS_ID = s.SEANS_ID) as P, "
    "(select coalesce(sum(t.DISCOUNT), 0) from SELE_TICKETS t where t.SEANS_ID = s.SEANS_ID) as D, "
    "(select count(*) from NON_STOP_FILMS f where f.SEANS_ID = s.SEANS_ID) as F "
    "from SEANSES s where s.ROOM_ID = %1 order by s.SEANS_DATE, s.SEANS_ID";

} // namespace

TEST_F(SendCore, SeanceListTotalsCountSalesReturnsAndReversals)
{
    using dbtest::I64;
    // No sales.
    const std::int64_t empty = d.newSeans(room, At(2010, 3, 5, 10, 0), "Пусто");
    // Three sales.
    const std::int64_t sold = d.newSeans(room, At(2010, 3, 5, 12, 0), "Продано");
    d.newTicket(sold, adult, none, 1, 1, 150, 0, At(2010, 3, 5, 11, 0));
    d.newTicket(sold, child, none, 1, 2, 100.5, 10, At(2010, 3, 5, 11, 1));
    d.newTicket(sold, adult, none, 1, 3, 200, 20, At(2010, 3, 5, 11, 2));
    // Two sales, one returned: its reversal row takes back its price.
    const std::int64_t returned = d.newSeans(room, At(2010, 3, 5, 14, 0), "Возврат");
    const std::int64_t back = d.newTicket(returned, adult, none, 2, 1, 150, 0, At(2010, 3, 5, 13, 0));
    d.newTicket(returned, child, none, 2, 2, 100.5, 10, At(2010, 3, 5, 13, 1));
    d.call(dbtest::sql::TicketReset, {{"SALE_ID", I64(back)}});
    // A non-stop seance whose one sale went into a document and was returned after.
    const std::int64_t nonStop =
        d.newSeans(room, At(2010, 3, 5, 20, 0), "Ночь кино", "Первый#Второй", "121000110#121000220");
    const std::int64_t reported = d.newTicket(nonStop, child, none, 3, 1, 100.5, 10, At(2010, 3, 5, 19, 0));
    d.newXml(nonStop, QStringLiteral("zvn_7_20100305_190500000.xml"));
    d.call(dbtest::sql::TicketReset, {{"SALE_ID", I64(reported)}});

    const std::vector<std::pair<std::int64_t, Totals>> expected = {
        {empty, {0, 0, 0, 0, 0}},
        {sold, {3, 0, 450.5, 30, 0}},
        {returned, {2, 1, 100.5, 10, 0}},
        {nonStop, {1, 1, 0, 0, 2}},
    };

    const dbtest::Result list =
        d.select(QString(dbtest::sql::SeansesHead) + QStringLiteral("(%1, %2, %3)").arg(holding).arg(cinema).arg(room));
    const dbtest::Result view = d.select(
        QStringLiteral("select SEANS_ID, TOTAL_TICKETS, ANNUL_TICKETS, TOTAL_SUM, DISCOUNT_SUM, FILM_COUNT "
                       "from GET_FILMS_ON_ROOM where ROOM_ID = %1").arg(room));
    const dbtest::Result reference = d.select(QString::fromLatin1(kReference).arg(room));
    ASSERT_EQ(list.rows.size(), expected.size());
    ASSERT_EQ(view.rows.size(), expected.size());
    ASSERT_EQ(reference.rows.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& [id, t] = expected[i];
        const dbtest::Row& l = list.rows[i];
        EXPECT_EQ(l.at("SEANS_ID").asInt64(), id);
        EXPECT_EQ(l.at("TICKETS_TOTAL").asInteger(), t.total);
        EXPECT_EQ(l.at("TICKETS_ANNUL").asInteger(), t.annul);
        EXPECT_DOUBLE_EQ(l.at("TICKETS_SUM").asDouble(), t.sum);
        EXPECT_DOUBLE_EQ(l.at("DISCOUNT_SUM").asDouble(), t.discount);
        EXPECT_EQ(l.at("FILM_COUNT").asInteger(), t.films);

        const dbtest::Row& v = view.rows[i];
        EXPECT_EQ(v.at("SEANS_ID").asInt64(), id);
        EXPECT_EQ(v.at("TOTAL_TICKETS").asInteger(), t.total);
        EXPECT_EQ(v.at("ANNUL_TICKETS").asInteger(), t.annul);
        EXPECT_DOUBLE_EQ(v.at("TOTAL_SUM").asDouble(), t.sum);
        EXPECT_DOUBLE_EQ(v.at("DISCOUNT_SUM").asDouble(), t.discount);
        EXPECT_EQ(v.at("FILM_COUNT").asInteger(), t.films);

        const dbtest::Row& r = reference.rows[i];
        EXPECT_EQ(r.at("SEANS_ID").asInt64(), id);
        EXPECT_EQ(r.at("T").asInt64(), t.total);
        EXPECT_EQ(r.at("A").asInt64(), t.annul);
        EXPECT_DOUBLE_EQ(r.at("P").asDouble(), t.sum);
        EXPECT_DOUBLE_EQ(r.at("D").asDouble(), t.discount);
        EXPECT_EQ(r.at("F").asInt64(), t.films);
    }
}

// The document's tickets come in the order the database gives them: by row, place, time
// of sale, whatever order they were sold in.
TEST_F(SendCore, TicketsComeInTheDatabasesOrder)
{
    const std::int64_t s = d.newSeans(room, At(2010, 3, 5, 18, 0), "Фильм");
    d.newTicket(s, adult, none, 5, 2, 150, 0, At(2010, 3, 5, 17, 0, 3));
    d.newTicket(s, adult, none, 2, 9, 150, 0, At(2010, 3, 5, 17, 0, 2));
    d.newTicket(s, adult, none, 5, 1, 150, 0, At(2010, 3, 5, 17, 0, 1));
    d.newTicket(s, adult, none, 2, 9, 150, 0, At(2010, 3, 5, 17, 0, 0));
    std::vector<std::tuple<int, int, zv::TDateTime>> got;
    for (const postpad::TDocTicket& t : postpad::ReadNewTickets(d.t.db, d.t.trRead, s))
        got.emplace_back(t.PlaceX, t.PlaceY, t.SaleDate);
    const std::vector<std::tuple<int, int, zv::TDateTime>> expected = {
        {2, 9, At(2010, 3, 5, 17, 0, 0)},
        {2, 9, At(2010, 3, 5, 17, 0, 2)},
        {5, 1, At(2010, 3, 5, 17, 0, 1)},
        {5, 2, At(2010, 3, 5, 17, 0, 3)},
    };
    EXPECT_EQ(got, expected);
}

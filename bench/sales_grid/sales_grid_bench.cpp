// A seance of 2,000 sales: the grid's load (layout file, query, rows, model) against the bare
// query reading the same columns by position, on the same embedded database in the same run.
#include "sales/TicketGrid.h"
#include "testdb.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kSales = 2000;

struct Fixture {
    zvtest::TempDatabase t;
    std::int64_t seans = 0;

    Fixture()
    {
        t.exec(QStringLiteral("insert into ORG (ORG_NAME, ORG_TYPE) values ('Кинотеатр', 'k')"));
        t.exec(QStringLiteral("insert into ROOMS (ORG_ID, ROOM_NAME, LINEX, LINEY) "
                              "select max(ORGID), 'Зал', 40, 50 from ORG"));
        t.exec(QStringLiteral("insert into TICKETTYPES (TYPENAME, PRICE, DISCOUNT) values ('Взрослый', 250, 0)"));
        t.exec(QStringLiteral("insert into SEANSES (ROOM_ID, SEANS_DATE, FILM_NAME, UD_NUMBER) "
                              "select max(ROOMID), timestamp '2026-12-12 18:00:00', 'Фильм', '111009910' from ROOMS"));
        seans = t.scalar(QStringLiteral("select max(SEANS_ID) from SEANSES")).toLongLong();
        t.exec(QStringLiteral(
                   "execute block as declare i integer = 0; begin while (i < %1) do begin "
                   "insert into SELE_TICKETS (SEANS_ID, PLACEX, PLACEY, TICKET_TYPE, SECTION_ID, PRICE, "
                   "DISCOUNT, SALE_DATE, BLANK_SERIA, BLANK_NUMBER, INCL_TO_XML) "
                   "select %2, 1 + :i / 50, 1 + mod(:i, 50), max(t.TYPEID), max(s.SECTION_ID), 250, 0, "
                   "dateadd(:i millisecond to timestamp '2026-12-12 17:59:00'), 'АБ', :i, 0 "
                   "from TICKETTYPES t, SECTIONS s; i = i + 1; end end")
                   .arg(kSales)
                   .arg(seans));
    }
};

Fixture& Data()
{
    static Fixture f;
    return f;
}

// The floor reads the columns by position, resolved once; by name is how lists once read them.
void bareQuery(benchmark::State& state, bool byName)
{
    auto& f = Data();
    const QString sql = sales::TicketsQuery(f.seans, false);
    const char* const columns[] = {"PLACEX", "PLACEY", "TYPENAME", "PRICE", "DISCOUNT", "SALEDATE",
                                   "SALEID", "TYPEID", "BLANK_SERIA", "BLANK_NUMBER", "INCLTOXML",
                                   "SECTION_NAME", "SECTION_ID"};
    for (auto _ : state) {
        f.t.trRead.setActive(true);
        zv::TQuery q(f.t.db, f.t.trRead);
        q.setSQL(sql);
        q.ExecQuery();
        int at[std::size(columns)];
        for (size_t i = 0; i < std::size(columns); ++i)
            at[i] = q.fieldIndex(QLatin1String(columns[i]));
        int n = 0;
        for (; !q.eof(); q.next(), ++n)
            for (size_t i = 0; i < std::size(columns); ++i)
                benchmark::DoNotOptimize(byName ? q.fieldByName(QLatin1String(columns[i])) : q.field(at[i]));
        q.close();
        f.t.trRead.setActive(false);
        if (n != kSales)
            state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSales);
}

void BM_BareQuery(benchmark::State& state)
{
    bareQuery(state, false);
}

void BM_BareQueryByName(benchmark::State& state)
{
    bareQuery(state, true);
}

void BM_GridLoad(benchmark::State& state)
{
    auto& f = Data();
    sales::TGrid grid;
    grid.setDatabase(&f.t.db, &f.t.trRead);
    grid.setLayoutFile(QStringLiteral(ZV_TICKET_HDR));
    grid.resize(740, 400);
    grid.show();
    for (auto _ : state) {
        if (grid.LoadTickets(f.seans, 40, 50, false) != kSales)
            state.SkipWithError("wrong row count");
        QApplication::processEvents(); // the grid paints what it got
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSales);
}

BENCHMARK(BM_BareQuery)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareQueryByName)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridLoad)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

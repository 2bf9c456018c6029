// Expanding a room with 365 show days and a day with 40 seances through the window's
// tree, against the same queries read bare (start, execute, read every column, rollback).
#include "common/dialogs.h"
#include "fakehost.h"
#include "sales/ExportFunc.h"
#include "sales/frmSalesPad.h"
#include "sales/salesData.h"
#include "testdb.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kDays = 365;
constexpr int kSeanses = 40;

struct Fixture {
    zvtest::TempDatabase tdb;
    zvtest::FakeHost host;
    TInputSeansData* window = nullptr;
    QTreeWidgetItem* room = nullptr;
    zv::TDateRec busyDay;

    Fixture()
    {
        tdb.exec(QString::fromUtf8("insert into ORG (ORGID, ORG_NAME, ORG_TYPE) values (1, 'Кинотеатр', 'k')"));
        tdb.exec(QString::fromUtf8("insert into ROOMS (ROOMID, ORG_ID, ROOM_NAME, LINEX, LINEY) values (1, 1, 'Зал', 10, 10)"));
        // One seance on each of 365 days from 1 January 2026, and 39 more on 1 June.
        tdb.exec(QStringLiteral(
                     "execute block as declare i integer = 0; begin while (i < %1) do begin "
                     "insert into SEANSES (ROOM_ID, SEANS_DATE, FILM_NAME, UD_NUMBER) values (1, "
                     "dateadd(:i day to timestamp '2026-01-01 10:00:00'), 'Film ' || :i, '1210' || :i); "
                     "i = i + 1; end i = 1; while (i < %2) do begin "
                     "insert into SEANSES (ROOM_ID, SEANS_DATE, FILM_NAME, UD_NUMBER) values (1, "
                     "dateadd(:i * 15 minute to timestamp '2026-06-01 10:00:00'), 'Film x' || :i, '121'); "
                     "i = i + 1; end end")
                     .arg(kDays)
                     .arg(kSeanses));
        busyDay = {1, zv::EncodeDateTime(2026, 6, 1)};
        zv::MessageBox::setTestMode(true);
        const TWindowRef ref = CreateChildSalesPad(&host, nullptr, &tdb.db, &tdb.trRead, &tdb.trWrite);
        window = qobject_cast<TInputSeansData*>(TChildWindow::fromRef(ref));
        QTreeWidgetItem* cinema = window->OrgTree()->topLevelItem(0);
        window->OrgTree()->expandItem(cinema);
        room = cinema->child(0);
        window->OrgTree()->expandItem(room);
    }

    // The busy day's node as the room holds it now (a collapse of the room frees it).
    QTreeWidgetItem* dayNode()
    {
        window->OrgTree()->expandItem(room);
        for (int i = 0; i < room->childCount(); ++i)
            if (room->child(i)->text(0) == zv::ShortDateText(busyDay.SeansDate))
                return room->child(i);
        return nullptr;
    }
};

Fixture* gFixture = nullptr;

// Made on first use and freed before the application object goes.
Fixture& Data()
{
    if (!gFixture)
        gFixture = new Fixture;
    return *gFixture;
}

void expandAgain(QTreeWidget* tree, QTreeWidgetItem* item, int expected, benchmark::State& state)
{
    tree->collapseItem(item);
    tree->expandItem(item);
    if (item->childCount() != expected)
        state.SkipWithError("wrong child count");
}

void BM_ExpandRoom_Window(benchmark::State& state)
{
    Fixture& f = Data();
    for (auto _ : state)
        expandAgain(f.window->OrgTree(), f.room, kDays, state);
    state.SetItemsProcessed(state.iterations() * kDays);
}

// The query alone: start the read, execute, read every column of every row, roll back.
int bareRead(zv::TDatabase& db, zv::TTransaction& tr, const QString& sql, const QStringList& columns)
{
    int n = 0;
    tr.StartTransaction();
    zv::TQuery q(db, tr);
    q.setSQL(sql);
    q.ExecQuery();
    for (; !q.eof(); q.next()) {
        for (const QString& c : columns)
            benchmark::DoNotOptimize(q.fieldByName(c).asString());
        ++n;
    }
    q.close();
    tr.Rollback();
    return n;
}

void BM_ExpandRoom_BareQuery(benchmark::State& state)
{
    Fixture& f = Data();
    const QString sql = QStringLiteral("select ROOM_ID, PROKAT_DAY from GET_DATE_LIST where ROOM_ID = 1");
    const QStringList columns{QStringLiteral("ROOM_ID"), QStringLiteral("PROKAT_DAY")};
    for (auto _ : state)
        if (bareRead(f.tdb.db, f.tdb.trRead, sql, columns) != kDays)
            state.SkipWithError("wrong row count");
    state.SetItemsProcessed(state.iterations() * kDays);
}

void BM_ExpandDay_Window(benchmark::State& state)
{
    Fixture& f = Data();
    QTreeWidgetItem* day = f.dayNode();
    if (!day) {
        state.SkipWithError("no busy day");
        return;
    }
    for (auto _ : state)
        expandAgain(f.window->OrgTree(), day, kSeanses, state);
    state.SetItemsProcessed(state.iterations() * kSeanses);
}

void BM_ExpandDay_BareQuery(benchmark::State& state)
{
    Fixture& f = Data();
    const QString sql = sales::SeansListSQL(f.busyDay);
    const QStringList columns = QStringLiteral("SEANS_ID FILM_NAME UD_NUMBER SEANS_DATE TOTAL_TICKETS "
                                               "ANNUL_TICKETS TOTAL_SUM DISCOUNT_SUM FILM_COUNT")
                                    .split(QLatin1Char(' '));
    for (auto _ : state)
        if (bareRead(f.tdb.db, f.tdb.trRead, sql, columns) != kSeanses)
            state.SkipWithError("wrong row count");
    state.SetItemsProcessed(state.iterations() * kSeanses);
}

BENCHMARK(BM_ExpandRoom_BareQuery)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpandRoom_Window)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpandDay_BareQuery)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpandDay_Window)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zv::SetUserLocale(QLocale(QLocale::Russian, QLocale::Russia));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete gFixture;
    return 0;
}

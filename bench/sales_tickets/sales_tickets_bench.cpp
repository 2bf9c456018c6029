// Saving 20 new tickets through the window's save action against 20 bare INS_NEW_TICKET calls
// with commits; loading a seance of 2,000 sales into the ticket grid against the bare query.
#include "common/dialogs.h"
#include "fakehost.h"
#include "sales/ExportFunc.h"
#include "sales/frmSalesPad.h"
#include "sales/ticketsData.h"
#include "sales/ticketsOps.h"
#include "testdb.h"

#include <QAction>
#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

constexpr int kSave = 20;
constexpr int kLoad = 2000;
constexpr std::int64_t kSaveSeans = 1;
constexpr std::int64_t kLoadSeans = 2;

struct Fixture {
    zvtest::TempDatabase tdb;
    zvtest::FakeHost host; // the program lies beside the build's Ticket.hdr
    TInputSeansData* window = nullptr;
    int type = 0, section = 0;

    Fixture()
    {
        tdb.exec(QString::fromUtf8("insert into ORG (ORGID, ORG_NAME, ORG_TYPE) values (1, 'Кинотеатр', 'k')"));
        tdb.exec(QString::fromUtf8("insert into ROOMS (ROOMID, ORG_ID, ROOM_NAME, LINEX, LINEY) values (1, 1, 'Зал', 50, 50)"));
        tdb.exec(QStringLiteral("insert into SEANSES (SEANS_ID, ROOM_ID, SEANS_DATE, FILM_NAME) values (1, 1, "
                                "'2026-06-01 18:00:00', 'Film')"));
        tdb.exec(QStringLiteral("insert into SEANSES (SEANS_ID, ROOM_ID, SEANS_DATE, FILM_NAME) values (2, 1, "
                                "'2026-06-01 21:00:00', 'Film 2')"));
        tdb.exec(QString::fromUtf8("insert into TICKETTYPES (TYPENAME, PRICE, DISCOUNT) values ('Взрослый', 250, 0)"));
        type = tdb.scalar(QStringLiteral("select min(TYPEID) from TICKETTYPES")).toInt();
        section = tdb.scalar(QStringLiteral("select min(SECTION_ID) from SECTIONS")).toInt();
        tdb.exec(QStringLiteral("execute block as declare i integer = 0; begin while (i < %1) do begin "
                                "insert into SELE_TICKETS (SEANS_ID, PLACEX, PLACEY, TICKET_TYPE, SECTION_ID, PRICE, "
                                "SALE_DATE) values (2, 1 + mod(:i, 50), 1 + :i / 50, %2, %3, 250, "
                                "dateadd(:i second to timestamp '2026-06-01 20:00:00')); i = i + 1; end end")
                     .arg(kLoad)
                     .arg(type)
                     .arg(section));
        zv::MessageBox::setTestMode(true);
        const TWindowRef ref = CreateChildSalesPad(&host, nullptr, &tdb.db, &tdb.trRead, &tdb.trWrite);
        window = qobject_cast<TInputSeansData*>(TChildWindow::fromRef(ref));
        QTreeWidgetItem* cinema = window->OrgTree()->topLevelItem(0);
        window->OrgTree()->expandItem(cinema);
        window->OrgTree()->expandItem(cinema->child(0));
        QTreeWidgetItem* day = cinema->child(0)->child(0);
        window->OrgTree()->expandItem(day);
        window->OrgTree()->setCurrentItem(day->child(0)); // the 18:00 seance
    }
};

Fixture* gFixture = nullptr;

Fixture& Data()
{
    if (!gFixture)
        gFixture = new Fixture;
    return *gFixture;
}

void BM_Save20_BareInsNewTicket(benchmark::State& state)
{
    Fixture& f = Data();
    zv::TQuery q(f.tdb.db, f.tdb.trWrite);
    q.setSQL(sales::InsNewTicketSQL());
    for (auto _ : state) {
        state.PauseTiming();
        f.tdb.exec(QStringLiteral("delete from SELE_TICKETS where SEANS_ID = 1"));
        state.ResumeTiming();
        for (int i = 0; i < kSave; ++i) {
            q.paramByName(QStringLiteral("PLACEX")).setInteger(1);
            q.paramByName(QStringLiteral("PLACEY")).setInteger(i + 1);
            q.paramByName(QStringLiteral("PRICE")).setDouble(250);
            q.paramByName(QStringLiteral("TICKET_TYPE")).setInteger(f.type);
            q.paramByName(QStringLiteral("DISCOUNT")).setDouble(0);
            q.paramByName(QStringLiteral("SALE_DATE")).setDateTime(zv::EncodeDateTime(2026, 6, 1, 17, 59, i));
            q.paramByName(QStringLiteral("SEANS_ID")).setInt64(kSaveSeans);
            q.paramByName(QStringLiteral("SECTION_ID")).setInteger(f.section);
            q.paramByName(QStringLiteral("SERIA")).clear();
            q.paramByName(QStringLiteral("NUMBER")).clear();
            zv::ExecInWriteTransaction(q, f.tdb.trWrite);
            benchmark::DoNotOptimize(q.fieldByName(QStringLiteral("SALE_ID")).asInt64());
        }
    }
    state.SetItemsProcessed(state.iterations() * kSave);
}

void BM_Save20_Window(benchmark::State& state)
{
    Fixture& f = Data();
    TSalesPadDM& dm = f.window->DM();
    for (auto _ : state) {
        state.PauseTiming();
        f.tdb.exec(QStringLiteral("delete from SELE_TICKETS where SEANS_ID = 1"));
        f.window->ClearTicketGrid();
        dm.actn20Tickets->trigger();
        state.ResumeTiming();
        dm.actnSaveTickets->trigger();
        if (f.window->ticketsModified() || f.window->TGrid()->rows().saleId(kSave) <= 0)
            state.SkipWithError("not saved");
    }
    state.SetItemsProcessed(state.iterations() * kSave);
}

void BM_Load2000_BareQuery(benchmark::State& state)
{
    Fixture& f = Data();
    const QString sql = sales::TicketsQuery(kLoadSeans, false);
    const QStringList columns = QStringLiteral("PLACEX PLACEY TYPENAME PRICE DISCOUNT SALEDATE SALEID TYPEID "
                                               "BLANK_SERIA BLANK_NUMBER INCLTOXML SECTION_NAME SECTION_ID")
                                    .split(QLatin1Char(' '));
    for (auto _ : state) {
        int n = 0;
        f.tdb.trRead.StartTransaction();
        zv::TQuery q(f.tdb.db, f.tdb.trRead);
        q.setSQL(sql);
        q.ExecQuery();
        for (; !q.eof(); q.next()) {
            for (const QString& c : columns)
                benchmark::DoNotOptimize(q.fieldByName(c).asString());
            ++n;
        }
        q.close();
        f.tdb.trRead.Rollback();
        if (n != kLoad)
            state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * kLoad);
}

void BM_Load2000_Window(benchmark::State& state)
{
    Fixture& f = Data();
    for (auto _ : state) {
        f.window->LoadTickets(kLoadSeans);
        if (f.window->TGrid()->rows().RowCount() != kLoad + 1)
            state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * kLoad);
}

BENCHMARK(BM_Save20_BareInsNewTicket)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save20_Window)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load2000_BareQuery)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load2000_Window)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zv::SetUserLocale(QLocale(QLocale::Russian, QLocale::Russia));
    sales::SetTicketLocale(QLocale(QLocale::Russian, QLocale::Russia));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete gFixture;
    return 0;
}

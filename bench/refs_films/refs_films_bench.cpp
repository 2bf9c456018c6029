// Opening the film directory over 100,000 films (the window made, loaded, shown and freed)
// against a plain read of the same rows through the database layer, in the same run.
#include "common/contract.h"
#include "common/database.h"
#include "fakehost.h"
#include "testdb.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <benchmark/benchmark.h>

#include <memory>

extern "C" TWindowRef CreateChildFilmData(IHostApplication* HostApplication, TCallBackProc CallBack,
                                          zv::TDatabase* FDB, zv::TTransaction* trRead,
                                          zv::TTransaction* trWrite);

namespace {

constexpr int kFilms = 100000;

struct Fixture {
    zvtest::TempDatabase db;
    std::unique_ptr<zvtest::FakeHost> host = std::make_unique<zvtest::FakeHost>();

    Fixture()
    {
        db.exec(QStringLiteral(
            "execute block as declare i integer = 0; begin "
            "while (i < %1) do begin "
            "insert into FILMS (EXT_ID, FILM_NAME, UD_NUMBER, KORR_DATE) values "
            "(5000000000 + :i, 'Фильм номер ' || :i || ' — длинное название для списка', "
            "'1110' || :i, dateadd(:i / 100 day to timestamp '01.01.2010 00:00:00')); "
            "i = i + 1; end end")
                    .arg(kFilms));
    }
};

// Made on first use and freed by main while the application object still exists: a static
// one would take its host window down after QApplication, at exit.
std::unique_ptr<Fixture> gFixture;

Fixture& Data()
{
    if (!gFixture)
        gFixture = std::make_unique<Fixture>();
    return *gFixture;
}

void noCallBack(TWindowRef) {}

// Every row and column through the database layer: by position as the window reads them (the
// floor), or by name as lists once read them.
void readRows(benchmark::State& state, bool byName)
{
    Fixture& f = Data();
    const QString columns[] = {QStringLiteral("film_name"), QStringLiteral("ud_number"), QStringLiteral("ext_id"),
                               QStringLiteral("korr_date")};
    for (auto _ : state) {
        f.db.trRead.StartTransaction();
        zv::TQuery q(f.db.db, f.db.trRead);
        q.setSQL(QStringLiteral("select film_name, ud_number, ext_id, korr_date from films"));
        q.ExecQuery();
        int at[4];
        for (int i = 0; i < 4; ++i)
            at[i] = q.fieldIndex(columns[i]);
        const auto value = [&](int i) -> const zv::TValue& {
            return byName ? q.fieldByName(columns[i]) : q.field(at[i]);
        };
        int rows = 0;
        for (; !q.eof(); q.next(), ++rows) {
            benchmark::DoNotOptimize(value(0).asString());
            benchmark::DoNotOptimize(value(1).asString());
            benchmark::DoNotOptimize(value(2).asInt64());
            benchmark::DoNotOptimize(value(3).asDateTime());
        }
        q.close();
        f.db.trRead.Commit();
        if (rows != kFilms)
            state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFilms);
}

void BM_ReadRowsThroughTheDatabaseLayer(benchmark::State& state)
{
    readRows(state, false);
}

void BM_ReadRowsByName(benchmark::State& state)
{
    readRows(state, true);
}

void BM_OpenFilmDirectory(benchmark::State& state)
{
    Fixture& f = Data();
    for (auto _ : state) {
        const TWindowRef ref = CreateChildFilmData(f.host.get(), &noCallBack, &f.db.db, &f.db.trRead,
                                                   &f.db.trWrite);
        QApplication::processEvents();
        auto* w = TChildWindow::fromRef(ref);
        if (w->widget() == nullptr)
            state.SkipWithError("no window");
        delete w;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFilms);
}

BENCHMARK(BM_ReadRowsByName)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadRowsThroughTheDatabaseLayer)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OpenFilmDirectory)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gFixture.reset();
    return 0;
}

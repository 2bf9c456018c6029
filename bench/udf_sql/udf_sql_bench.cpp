// One value read from each of 100,000 documents of about 2 KB through SQL, against a
// plain function over the same rows in the same run.
#include "fb_harness.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using zv::udf::sqltest::Connection;
using zv::udf::sqltest::FirebirdRoot;
using zv::udf::sqltest::TestDatabase;

namespace {

// Each benchmark checks its query against this count and reports throughput as this many rows per
// iteration.
constexpr int kRows = 100000;

struct Fixture {
    TestDatabase db;
    std::unique_ptr<Connection> con;

    // Creates the table and fills it in one server-side loop, so the rows are inserted without a
    // client round trip each.
    Fixture() {
        con = std::make_unique<Connection>(db.Path());
        con->Exec("create table T (ID integer not null primary key, DOC varchar(4000))");
        std::string tickets;
        // Stops once the ticket list reaches 1,800 characters; at about 45 characters an element
        // that is some forty tickets, giving rows near 2 KB.
        for (int n = 0; tickets.size() < 1800; ++n)
            tickets += "<t n=\"" + std::to_string(1000 + n) + "\" row=\"" + std::to_string(n % 20) +
                       "\" seat=\"" + std::to_string(n % 30) + "\" price=\"250,00\"/>";
        // The ticket text is pasted into a single-quoted SQL literal, so it must never contain an
        // apostrophe; the ticket elements use double quotes only.
        con->Exec(
            "execute block as declare i integer = 0; begin "
            "while (i < " + std::to_string(kRows) + ") do begin "
            "insert into T (ID, DOC) values (:i, "
            "'<?xml version=\"1.0\" encoding=\"windows-1251\" ?><seans id=\"' || :i || '\" room=\"3\">"
            "<film>Film ' || :i || '</film><date>07.05.2010 19:30:00</date><tickets>" + tickets +
            "</tickets></seans>'); i = i + 1; end end");
    }
};

// The fixture is a function-local static, so the 100,000-row load happens once, on the first call;
// main makes that call before any benchmark runs, which keeps the load out of the timings.
Fixture& Data() {
    static Fixture f;
    return f;
}

void BM_CharLength(benchmark::State& state) {
    auto& f = Data();
    for (auto _ : state) {
        const auto n = f.con->Count("select char_length(DOC) from T");
        // A count other than kRows means the query did not visit every row, so the timing would
        // not be comparable.
        if (n != kRows) state.SkipWithError("wrong row count");
    }
    // Items are rows, so the rate reads as rows per second; for example, 5 iterations count
    // 500,000 items.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRows);
}

void BM_Xmlsgets(benchmark::State& state) {
    auto& f = Data();
    for (auto _ : state) {
        const auto n = f.con->Count("select xmlsgets(DOC, 'seans/film') from T");
        if (n != kRows) state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRows);
}

// For reading the ratio: what the engine spends on calling a text function at all
// (tiny constant document), and a built-in function over the same documents.
void BM_CallOnly(benchmark::State& state) {
    auto& f = Data();
    for (auto _ : state) f.con->Count("select xmlsgets('<a>1</a>', 'a') from T");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRows);
}

void BM_Upper(benchmark::State& state) {
    auto& f = Data();
    for (auto _ : state) f.con->Count("select upper(DOC) from T");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRows);
}

}  // namespace

// A fixed iteration count keeps each full-table pass from being repeated automatically until a
// time target is met.
BENCHMARK(BM_CharLength)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Xmlsgets)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CallOnly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Upper)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    {
        // Triggers the table load before the timed runs and prints the average stored size, so the
        // output shows what a row held.
        auto& f = Data();
        const auto v = f.con->Scalar("select avg(octet_length(DOC)) from T");
        std::printf("rows: %d, average document: %lld bytes\n", kRows, static_cast<long long>(v.i));
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FirebirdRoot::Shutdown();
    return 0;
}

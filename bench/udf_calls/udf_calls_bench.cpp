// The exported functions on a 40-byte document, as a statement calls them row
// after row: the call's own cost (its memory bound, its result) beside a parse
// of a few nodes. On 1 and 4 threads at once, each calling in a loop.
//   build/bin/bench_udf_calls --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

#include "exports.h"

namespace {

// 40 bytes.
constexpr const char* kDoc = "<seans><n>12</n><film>Film</film></seans>";

void BM_SmallGet(benchmark::State& state) {
    for (auto _ : state) {
        char* r = xmlsgets(kDoc, "seans/film");
        benchmark::DoNotOptimize(r);
        std::free(r);
    }
}
BENCHMARK(BM_SmallGet)->Threads(1)->Threads(4)->UseRealTime();

void BM_SmallGetInteger(benchmark::State& state) {
    for (auto _ : state) {
        std::int32_t n = xmlsgeti(kDoc, "seans/n");
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_SmallGetInteger)->Threads(1)->Threads(4)->UseRealTime();

void BM_SmallSet(benchmark::State& state) {
    for (auto _ : state) {
        char* r = xmlsssets(kDoc, "seans/n", "13");
        benchmark::DoNotOptimize(r);
        std::free(r);
    }
}
BENCHMARK(BM_SmallSet)->Threads(1)->Threads(4)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

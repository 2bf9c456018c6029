// The compressing functions as the server calls them, against the floor of the same
// work done by zlib's one-call routines and a plain base64 pass over the same bytes.
#include "exports.h"
#include "fake_blob.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <zlib.h>

#include <cstdlib>
#include <random>
#include <string>

namespace {

// Minor page faults of this thread over the timed loop, as faults a call: memory
// mapped afresh for every call costs a fault each page it touches.
class Faults {
public:
    // Takes the thread's fault count at construction; each benchmark constructs it after its
    // document is built, so setup faults are not counted.
    explicit Faults(benchmark::State& state) : state_(state), start_(Now()) {}
    // Runs when the benchmark function returns, so everything between construction and return is
    // counted, including the free after the loop in BM_sunzips. kAvgIterations divides by the
    // iteration count: for example, 2,560 faults over 10 iterations shows 256.
    ~Faults() {
        state_.counters["faults"] =
            benchmark::Counter(static_cast<double>(Now() - start_), benchmark::Counter::kAvgIterations);
    }

private:
    // RUSAGE_THREAD limits the count to the calling thread, so faults in other threads are left
    // out; ru_minflt counts minor faults only.
    static long Now() {
        rusage u{};
        getrusage(RUSAGE_THREAD, &u);
        return u.ru_minflt;
    }
    benchmark::State& state_;
    long start_;
};

// Text like the documents the server keeps: XML rows with varying numbers.
std::string Document(std::size_t bytes) {
    // The fixed seed makes every call with the same size return the same bytes, so the floor and
    // each exported function work on identical text.
    std::mt19937 gen(5);
    std::string s = "<?xml version=\"1.0\" encoding=\"windows-1251\" ?><seans id=\"17\">";
    while (s.size() < bytes) {
        s += "<ticket n=\"" + std::to_string(gen() % 100000) + "\" row=\"" + std::to_string(gen() % 30) +
             "\" seat=\"" + std::to_string(gen() % 40) + "\" price=\"" + std::to_string(100 + gen() % 400) +
             ",00\" type=\"\xE2\xE7\xF0\xEE\xF1\xEB\xFB\xE9\"/>";
    }
    // The loop overshoots the target, so the text is cut to exactly the requested size; the cut
    // usually falls inside a ticket element.
    s.resize(bytes);
    return s;
}

// A plain base64 pass: the floor's share of the work, without line breaks.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The output holds four characters for every started group of three input bytes: for example, 4
// input bytes give (4 + 2) / 3 * 4 = 8 characters.
std::string PlainEncode(const std::string& in) {
    std::string out;
    out.resize((in.size() + 2) / 3 * 4);
    std::size_t o = 0, i = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    // Packs three bytes into a 24-bit value and emits its four 6-bit fields, highest first.
    for (; i + 2 < in.size(); i += 3) {
        const unsigned v = p[i] << 16 | p[i + 1] << 8 | p[i + 2];
        out[o++] = kAlphabet[v >> 18];
        out[o++] = kAlphabet[v >> 12 & 63];
        out[o++] = kAlphabet[v >> 6 & 63];
        out[o++] = kAlphabet[v & 63];
    }
    // Handles one or two leftover bytes. Two bytes give three characters and one '='; a single
    // byte gives two characters and "==".
    if (i < in.size()) {
        const unsigned v = p[i] << 16 | (i + 1 < in.size() ? p[i + 1] << 8 : 0);
        out[o++] = kAlphabet[v >> 18];
        out[o++] = kAlphabet[v >> 12 & 63];
        out[o++] = i + 1 < in.size() ? kAlphabet[v >> 6 & 63] : '=';
        out[o++] = '=';
    }
    return out;
}

std::string PlainDecode(const std::string& in) {
    // The table is filled on the first call only. Characters outside the alphabet, '=' among them,
    // keep the zero of static storage.
    static unsigned char table[256];
    static bool ready = false;
    if (!ready) {
        for (int c = 0; c < 64; ++c) table[static_cast<unsigned char>(kAlphabet[c])] = static_cast<unsigned char>(c);
        ready = true;
    }
    std::string out;
    out.reserve(in.size() / 4 * 3);
    // Decodes only complete groups of four, so 1 to 3 trailing characters are ignored. A '=' in
    // the third or fourth place drops the matching output byte: "YQ==" gives v >> 16 = 0x61 and
    // nothing else, one byte.
    for (std::size_t i = 0; i + 3 < in.size(); i += 4) {
        const unsigned v = table[static_cast<unsigned char>(in[i])] << 18 |
                           table[static_cast<unsigned char>(in[i + 1])] << 12 |
                           table[static_cast<unsigned char>(in[i + 2])] << 6 | table[static_cast<unsigned char>(in[i + 3])];
        out += static_cast<char>(v >> 16);
        if (in[i + 2] != '=') out += static_cast<char>(v >> 8);
        if (in[i + 3] != '=') out += static_cast<char>(v);
    }
    return out;
}

std::string Compress2(const std::string& in) {
    // compressBound gives the worst-case output size. n goes in as that capacity and comes back
    // from compress2 as the length actually written, which the resize then keeps.
    uLongf n = compressBound(in.size());
    std::string out(n, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(in.data()), in.size(),
              Z_DEFAULT_COMPRESSION);
    out.resize(n);
    return out;
}

// 32 KB: the largest text that still fits a text result after unpacking.
constexpr std::size_t kSmall = 32000;
// 1 << 20 is 1,048,576 bytes, well past the text-result limit, so only blob variants and the
// floors run at this size.
constexpr std::size_t kLarge = 1 << 20;

// ---- compress -------------------------------------------------------------------------

void BM_Floor_Compress(benchmark::State& state) {
    const auto text = Document(static_cast<std::size_t>(state.range(0)));
    const Faults faults(state);
    // Both steps run inside the timed loop, as one exported compress-to-text call would do them.
    for (auto _ : state) benchmark::DoNotOptimize(PlainEncode(Compress2(text)));
    // Throughput is counted in bytes of plain text, so compress and decompress rates compare on
    // the same scale.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_szips(benchmark::State& state) {
    const auto text = Document(static_cast<std::size_t>(state.range(0)));
    const Faults faults(state);
    for (auto _ : state) {
        char* r = szips(text.c_str());
        benchmark::DoNotOptimize(r);
        std::free(r);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// The same compression with the result into a blob (no text-result length limit).
void BM_szipb(benchmark::State& state) {
    const auto text = Document(static_cast<std::size_t>(state.range(0)));
    // One output blob is reused across all iterations.
    zv::udf::test::FakeBlob out;
    const Faults faults(state);
    for (auto _ : state) {
        szipb(text.c_str(), out.Out());
        benchmark::DoNotOptimize(out.writes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// ---- decompress --------------------------------------------------------------------------

void BM_Floor_Decompress(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    // The packed input is prepared before timing, so the loop measures only base64 decoding plus
    // inflation.
    const auto packed = PlainEncode(Compress2(Document(size)));
    std::string out(size, '\0');
    const Faults faults(state);
    for (auto _ : state) {
        const auto raw = PlainDecode(packed);
        // Reset each iteration because uncompress overwrites n with the length it produced.
        uLongf n = size;
        uncompress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(raw.data()), raw.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_sunzips(benchmark::State& state) {
    const auto text = Document(static_cast<std::size_t>(state.range(0)));
    // The packed text is made once by szips and freed after the loop, so only sunzips is timed.
    char* packed = szips(text.c_str());
    const Faults faults(state);
    for (auto _ : state) {
        char* r = sunzips(packed);
        benchmark::DoNotOptimize(r);
        std::free(r);
    }
    std::free(packed);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// The 1 MB text leaves through a blob: a text result may not exceed 32,767 bytes.
void BM_sunzipb(benchmark::State& state) {
    const auto text = Document(static_cast<std::size_t>(state.range(0)));
    zv::udf::test::FakeBlob packedOut;
    szipb(text.c_str(), packedOut.Out());
    // The blob's written bytes are taken as a string, so sunzipb receives the packed text as its
    // text argument.
    const std::string packed = packedOut.Written();
    zv::udf::test::FakeBlob out;
    const Faults faults(state);
    for (auto _ : state) {
        sunzipb(packed.c_str(), out.Out());
        benchmark::DoNotOptimize(out.writes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// A blob input: the packed text is read from the blob first.
void BM_bunzipb(benchmark::State& state) {
    const auto text = Document(static_cast<std::size_t>(state.range(0)));
    zv::udf::test::FakeBlob packedOut;
    szipb(text.c_str(), packedOut.Out());
    // The input blob is built from the packed bytes before timing, so bunzipb reads the same data
    // on every iteration.
    zv::udf::test::FakeBlob in(packedOut.Written());
    zv::udf::test::FakeBlob out;
    const Faults faults(state);
    for (auto _ : state) {
        bunzipb(in.In(), out.Out());
        benchmark::DoNotOptimize(out.writes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_bzipb(benchmark::State& state) {
    zv::udf::test::FakeBlob in(Document(static_cast<std::size_t>(state.range(0))));
    zv::udf::test::FakeBlob out;
    const Faults faults(state);
    for (auto _ : state) {
        bzipb(in.In(), out.Out());
        benchmark::DoNotOptimize(out.writes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

}  // namespace

BENCHMARK(BM_Floor_Compress)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(BM_szips)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(BM_szipb)->Arg(kLarge);
BENCHMARK(BM_Floor_Decompress)->Arg(kSmall)->Arg(kLarge);
// Registered at 32,000 bytes only, since the unpacked text must fit a text result.
BENCHMARK(BM_sunzips)->Arg(kSmall);
BENCHMARK(BM_sunzipb)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(BM_bzipb)->Arg(kLarge);
BENCHMARK(BM_bunzipb)->Arg(kLarge);

BENCHMARK_MAIN();

#include "base64.h"
#include "exports.h"
#include "fake_blob.h"
#include "process_memory.h"
#include "results.h"
#include "text_result.h"
#include "zlib_funcs.h"

#include "core/xmls.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <barrier>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <thread>
#include <vector>

namespace zv::udf::test {
namespace {


std::string Zlib(std::string_view bytes) {
    uLongf n = compressBound(bytes.size());
    std::string out(n, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &n,
                        reinterpret_cast<const Bytef*>(bytes.data()), bytes.size(), Z_DEFAULT_COMPRESSION),
              Z_OK);
    out.resize(n);
    return out;
}

std::string Noise(std::size_t n, unsigned seed = 3) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(gen());
    return s;
}

std::string Prose(std::size_t n) {
    static const std::string words[] = {"seans ", "film ", "zal ", "bilet ", "cena ", "<row id=\"7\"/>"};
    std::string s;
    std::mt19937 gen(11);
    while (s.size() < n) s += words[gen() % 6];
    s.resize(n);
    return s;
}

// Rows like those the server keeps, in ASCII or with Windows-1251 names
// (bytes above 0x7F): they pack to a small fraction of their size.
std::string Rows(std::size_t n, bool cyrillic) {
    const std::string film = cyrillic ? "\xD4\xE8\xEB\xFC\xEC \xB9" : "Film no.";
    std::mt19937 gen(7);
    std::string s = "<doc>";
    s.reserve(n + 100);
    while (s.size() < n)
        s += "<row id=\"" + std::to_string(gen() % 1000) + "\" film=\"" + film + "\" seat=\"" +
             std::to_string(gen() % 40) + "\"/>";
    s.resize(n);
    return s;
}

constexpr std::size_t MiB(std::size_t n) { return n << 20; }

TEST(Base64, EmptyTextCompressesToACompleteStream) {
    EXPECT_EQ(CompressToBase64(""), "eJwDAAAAAAE=");
    EXPECT_EQ(Take(szips("")).value(), "eJwDAAAAAAE=");
    EXPECT_EQ(Take(sunzips("eJwDAAAAAAE=")).value(), "");
}

TEST(Base64, LineRule) {
    struct Case {
        std::size_t bytes;
        std::size_t length;
        std::string_view tail;
    };
    const Case cases[] = {
        {57, 78, "\r\n"},    // exactly 76 characters: a CR LF follows
        {56, 78, "=\r\n"},   // 76 with padding: the same
        {60, 82, "4"},        // 80: a CR LF after the 76th, none at the end
        {114, 156, "\r\n"},
    };
    for (const auto& c : cases) {
        const auto text = Base64Encode(Noise(c.bytes));
        EXPECT_EQ(text.size(), c.length) << c.bytes;
        EXPECT_EQ(text.substr(76, 2), "\r\n") << c.bytes;
        if (c.tail == "4") {
            EXPECT_EQ(text.find_first_of("\r\n", 78), std::string::npos);
        } else {
            EXPECT_EQ(text.substr(text.size() - c.tail.size()), c.tail) << c.bytes;
        }
    }
    // Every line of a long text is 76 characters; no other breaks.
    const auto long_text = Base64Encode(Noise(1000));
    std::size_t start = 0, lines = 0;
    for (auto at = long_text.find("\r\n"); at != std::string::npos; at = long_text.find("\r\n", start)) {
        EXPECT_EQ(at - start, 76u);
        start = at + 2;
        ++lines;
    }
    EXPECT_EQ(lines, 1336 / 76);
    EXPECT_EQ(long_text.size() - start, 1336 % 76);
}

TEST(Base64, Padding) {
    EXPECT_EQ(Base64Encode("a"), "YQ==");
    EXPECT_EQ(Base64Encode("ab"), "YWI=");
    EXPECT_EQ(Base64Encode("abc"), "YWJj");
    EXPECT_EQ(Base64Decode("YQ=="), "a");
    EXPECT_EQ(Base64Decode("YWI="), "ab");
    EXPECT_EQ(Base64Decode("YWJj"), "abc");
    // Groups go on after padding; an unfinished last group gives what it can.
    EXPECT_EQ(Base64Decode("YQ==YWJj"), "aabc");
    EXPECT_EQ(Base64Decode("YWJjYQ"), "abca");
    EXPECT_EQ(Base64Decode("YWJjY"), "abc");
}

TEST(Base64, RoundTripsEveryLength) {
    for (std::size_t n = 0; n < 400; ++n) {
        const auto bytes = Noise(n, static_cast<unsigned>(n));
        ASSERT_EQ(Base64Decode(Base64Encode(bytes)), bytes) << n;
    }
}

TEST(Compress, IsZlibAtTheDefaultLevelInBase64) {
    for (std::size_t n : {1u, 100u, 5000u, 100000u}) {
        const auto text = Prose(n);
        EXPECT_EQ(CompressToBase64(text), Base64Encode(Zlib(text))) << n;
    }
}

TEST(Decompress, Tolerance) {
    const auto text = Prose(3000);
    const auto packed = CompressToBase64(text);
    ASSERT_NE(packed.find("\r\n"), std::string::npos);

    std::string noBreaks, withBlanks;
    for (char c : packed)
        if (c != '\r' && c != '\n') noBreaks += c;
    for (std::size_t i = 0; i < packed.size(); ++i) {
        withBlanks += packed[i];
        if (i % 5 == 0) withBlanks += " \t\n";
    }
    EXPECT_EQ(DecompressFromBase64(noBreaks), text);
    EXPECT_EQ(DecompressFromBase64(withBlanks), text);
    // Whatever follows the end of the stream is left alone.
    EXPECT_EQ(DecompressFromBase64(packed + CompressToBase64("other")), text);
    // No base64 character at all: the empty result, no error.
    EXPECT_EQ(DecompressFromBase64(" \r\n\t*"), "");
    EXPECT_EQ(DecompressFromBase64(""), "");
}

TEST(Decompress, DamagedDataIsError) {
    const auto packed = CompressToBase64(Prose(5000));
    std::string badSum = Base64Decode(packed);
    badSum.back() ^= 1;
    std::string badData = Base64Decode(packed);
    badData[badData.size() / 2] ^= 0x55;
    const std::string cases[] = {
        "AAAA",                                       // no zlib header
        "////",
        packed.substr(0, packed.size() / 2),          // stream cut short
        packed.substr(0, packed.size() - 8),
        Base64Encode(badSum),                         // wrong check value
        Base64Encode(badData),
    };
    for (const auto& c : cases) EXPECT_THROW(DecompressFromBase64(c), EZipError) << c.substr(0, 20);
}

// A small input may not unpack into unbounded memory.
TEST(Decompress, OutputIsBounded) {
    const auto packed = CompressToBase64(std::string(1001, 'z'));
    EXPECT_EQ(DecompressFromBase64(packed, 1001).size(), 1001u);
    EXPECT_THROW(DecompressFromBase64(packed, 1000), EZipError);

    const auto bomb = CompressToBase64(std::string(kMaxInflated + 1, '\0'));
    EXPECT_LT(bomb.size(), 200000u);
    EXPECT_THROW(DecompressFromBase64(bomb), EZipError);
    EXPECT_EQ(Take(sunzips(bomb.c_str())).value(), "Error");
}

// Outputs on the heap, in mapped room of small pages and of huge pages.
TEST(Decompress, LargeOutputsAreBoundedAndCountedWhileHeld) {
    for (const std::size_t n : {std::size_t{100000}, std::size_t{1} << 20, std::size_t{5} << 20}) {
        const std::string text = Prose(n);
        const auto packed = CompressToBase64(text);
        EXPECT_EQ(DecompressFromBase64(packed, n), text) << n;
        EXPECT_THROW(DecompressFromBase64(packed, n - 1), EZipError) << n;

        zv::TXMLMemoryBudget budget(std::size_t{256} << 20, std::chrono::milliseconds(100));
        {
            zv::TXMLMemoryBound bound(zv::kXMLMaxCallMemory, &budget);
            const zv::TXMLText out = DecompressFromBase64(packed);
            EXPECT_EQ(out, text) << n;
            EXPECT_GE(bound.SharedPeak(), out.size()) << n;
            EXPECT_GE(budget.Used(), out.size()) << n;
        }
        {
            // Packing counts both its buffers: the packed bytes and their base64.
            const std::size_t raw = Zlib(text).size();
            zv::TXMLMemoryBound bound(zv::kXMLMaxCallMemory, &budget);
            const zv::TXMLText again = CompressToBase64(text);
            EXPECT_EQ(again, packed) << n;
            EXPECT_GE(bound.SharedPeak(), raw + again.size()) << n;
        }
        EXPECT_EQ(budget.Used(), 0u) << n;

        zv::TXMLMemoryBudget tight(n / 2, std::chrono::milliseconds(100));
        zv::TXMLMemoryBound bound(zv::kXMLMaxCallMemory, &tight);
        std::string error;
        try {
            DecompressFromBase64(packed);
        } catch (const zv::EXMLError& e) {
            error = e.Message();
        }
        EXPECT_EQ(error, "XML document is too large") << n;
    }
}

// An unpacked output grows in place: it takes its room once, never beside a
// copy of itself, so a call that unpacks n bytes holds little more than n.
TEST(Decompress, LargeOutputPeaksNearItsSize) {
    const std::size_t n = MiB(40);
    for (const bool cyrillic : {false, true}) {
        const std::string doc = Rows(n, cyrillic);
        const auto packed = CompressToBase64(doc);
        const std::size_t stream = Base64Decode(packed).size();
        // Small enough that the output grows many times from its first guess.
        ASSERT_LT(stream * 4, n / 2) << cyrillic;
        zv::TXMLMemoryBudget budget(MiB(80), std::chrono::milliseconds(100));
        ResetPeak();
        const long before = StatusMiB("VmHWM:");
        long peak = 0;
        {
            zv::TXMLMemoryBound bound(zv::kXMLMaxCallMemory, &budget);
            zv::TXMLText out;
            EXPECT_NO_THROW(out = DecompressFromBase64(packed)) << cyrillic;
            peak = StatusMiB("VmHWM:");
            EXPECT_TRUE(out == doc) << cyrillic;
            // The output, the decoded stream, a step of growth and zlib's state.
            EXPECT_LE(bound.SharedPeak(), n + stream + MiB(4)) << cyrillic;
        }
        EXPECT_LE(peak - before, static_cast<long>((n + stream) >> 20) + 8) << cyrillic;
        EXPECT_EQ(budget.Used(), 0u);
    }
}

// A text result gives the bytes up to the first NUL, at most 32,765 of them:
// its unpacking keeps no more than that and checks the rest of the stream
// through a small window. The answers are those of unpacking it whole.
TEST(Decompress, TextKeepsOnlyWhatItsResultGives) {
    const std::size_t keep = kMaxTextResult + 1;
    const std::string cyrillic = "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0 ";  // "Привет, мир "
    auto damaged = [](const std::string& bytes, std::size_t at) {
        std::string raw = Zlib(bytes);
        raw[at < raw.size() ? at : raw.size() - 1] ^= 0x55;
        return std::string(Base64Encode(raw));
    };
    const std::string packedLong = CompressToBase64(Prose(100000));
    const std::string cases[] = {
        "",
        CompressToBase64(""),
        CompressToBase64(cyrillic + Prose(30000)),
        CompressToBase64(Rows(keep - 1, true)),
        CompressToBase64(Rows(keep, true)),
        CompressToBase64(Prose(keep - 1) + '\0' + Prose(100000)),
        CompressToBase64(Prose(keep) + '\0' + "tail"),
        CompressToBase64(std::string(5, 'a') + '\0' + Rows(MiB(3), true)),
        std::string(CompressToBase64(Prose(1000))) + std::string(CompressToBase64("other")),
        damaged(Prose(40000), 1000000),                                // check value
        damaged(std::string("ab") + '\0' + Rows(MiB(1), false), 2000),  // data past the NUL
        packedLong.substr(0, packedLong.size() / 2),                     // cut short
        CompressToBase64(std::string(MiB(2), '\0')).substr(0, 600),
    };
    for (const auto& c : cases) {
        std::optional<std::string> whole;
        try {
            const std::string all = DecompressFromBase64(c);
            whole = all.substr(0, std::min(all.find('\0'), keep));
        } catch (const EZipError&) {
        }
        const std::size_t stream = Base64Decode(c).size();
        zv::TXMLMemoryBudget budget(MiB(1), std::chrono::milliseconds(100));
        std::optional<std::string> text;
        {
            zv::TXMLMemoryBound bound(zv::kXMLMaxCallMemory, &budget);
            try {
                text = DecompressTextFromBase64(c, keep);
            } catch (const EZipError&) {
            }
            // The decoded stream, the bytes kept, the window and zlib's state.
            EXPECT_LE(bound.SharedPeak(), stream + keep + (128u << 10)) << c.substr(0, 40);
        }
        EXPECT_EQ(text, whole) << c.substr(0, 40);
        // Both text functions answer as a whole unpacking would.
        std::string expected = "Error";
        if (whole) expected = whole->size() < keep ? *whole : "Text result longer than 32765 bytes";
        EXPECT_EQ(Take(sunzips(c.c_str())).value(), expected) << c.substr(0, 40);
        FakeBlob blob(c);
        EXPECT_EQ(Take(bunzips(blob.In())).value(), expected) << c.substr(0, 40);
    }
}

// A stream of 100 MiB of zeros in 136 KB of base64 is past the unpacking bound:
// "Error", reached through the window with next to nothing held, however
// little the budget is.
TEST(Decompress, TextUnpackingOfAHugeStreamHoldsLittle) {
    const auto bomb = CompressToBase64(std::string(MiB(100), '\0'));
    ASSERT_LT(bomb.size(), 140000u);
    const auto atLimit = CompressToBase64(std::string(kMaxInflated, '\0'));
    const std::size_t stream = Base64Decode(bomb).size();
    zv::TXMLMemoryBudget budget(MiB(1), std::chrono::milliseconds(100));
    {
        zv::TXMLMemoryBound bound(zv::kXMLMaxCallMemory, &budget);
        EXPECT_THROW(DecompressTextFromBase64(bomb, kMaxTextResult + 1), EZipError);
        EXPECT_EQ(DecompressTextFromBase64(atLimit, kMaxTextResult + 1), "");
        EXPECT_LE(bound.SharedPeak(), stream + (256u << 10));
    }
    FakeBlob blob{std::string(bomb)};
    FakeBlob atLimitBlob{std::string(atLimit)};
    ResetPeak();
    const long before = StatusMiB("VmHWM:");
    EXPECT_EQ(Take(bunzips(blob.In())).value(), "Error");
    EXPECT_EQ(Take(sunzips(bomb.c_str())).value(), "Error");
    EXPECT_EQ(Take(bunzips(atLimitBlob.In())).value(), "");
    EXPECT_LE(StatusMiB("VmHWM:") - before, 4);
    EXPECT_EQ(ProcessMemoryBudget().Used(), 0u);
}

// The deflate state counts against the call that packs with it; between calls
// the process keeps a few at most, however many calls packed at once.
TEST(Compress, DeflateStateIsCountedAndFewAreKept) {
    {
        zv::TXMLMemoryBudget budget(MiB(1), std::chrono::milliseconds(100));
        zv::TXMLMemoryBound bound(zv::kXMLMaxCallMemory, &budget);
        EXPECT_EQ(CompressToBase64(""), "eJwDAAAAAAE=");
        EXPECT_GE(bound.SharedPeak(), 256u << 10);
        EXPECT_LE(bound.SharedPeak(), 320u << 10);
    }
    {
        zv::TXMLMemoryBudget budget(128u << 10, std::chrono::milliseconds(100));
        zv::TXMLMemoryBound bound(zv::kXMLMaxCallMemory, &budget);
        EXPECT_THROW(CompressToBase64("abc"), zv::EXMLError);
    }
    const std::string doc = Rows(MiB(1), true);
    const std::string packed = CompressToBase64(doc);
    constexpr int kThreads = 32;
    std::barrier start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            FakeBlob out;
            start.arrive_and_wait();
            szipb(doc.c_str(), out.Out());
            EXPECT_TRUE(out.Written() == packed);
        });
    for (auto& t : threads) t.join();
    EXPECT_GE(KeptDeflaters(), 1u);
    EXPECT_LE(KeptDeflaters(), kKeptDeflaters);
}

// --- the exported functions ---------------------------------------------------

// A blob result holds at most what a blob input may: the library reads it back.
TEST(ZipExports, UnpackedBlobOverTheInputLimitIsNull) {
    const std::size_t limit = 16u << 20;
    const std::string most(limit, 'y');
    const auto fits = CompressToBase64(most);
    const auto over = CompressToBase64(most + "y");
    ASSERT_LT(over.size(), 32767u);
    FakeBlob out;
    sunzipb(fits.c_str(), out.Out());
    EXPECT_EQ(out.Written().size(), limit);
    EXPECT_TRUE(out.Written() == most);
    FakeBlob none;
    TBlob* rec = none.Out();
    sunzipb(over.c_str(), rec);
    EXPECT_TRUE(none.writes.empty());
    EXPECT_EQ(rec->BlobHandle, nullptr);
    FakeBlob packed(over);
    FakeBlob none2;
    rec = none2.Out();
    bunzipb(packed.In(), rec);
    EXPECT_TRUE(none2.writes.empty());
    EXPECT_EQ(rec->BlobHandle, nullptr);
}

TEST(ZipExports, MissingInputs) {
    FakeBlob none;
    FakeBlob out;
    EXPECT_FALSE(Take(szips(nullptr)));
    EXPECT_FALSE(Take(sunzips(nullptr)));
    EXPECT_FALSE(Take(bzips(none.Null())));
    EXPECT_FALSE(Take(bunzips(nullptr)));
    EXPECT_FALSE(Take(b2s(none.Null())));
    FakeBlob three("abc");
    EXPECT_FALSE(Take(b2s(three.In())));

    szipb(nullptr, out.Out());
    EXPECT_TRUE(out.writes.empty());
    sunzipb(nullptr, out.Out());
    EXPECT_TRUE(out.writes.empty());
    bzipb(none.Null(), out.Out());
    EXPECT_TRUE(out.writes.empty());
    bunzipb(none.Null(), out.Out());
    EXPECT_TRUE(out.writes.empty());
    // A missing output blob is not written either (and nothing crashes).
    FakeBlob src("abcd");
    szipb("x", nullptr);
    bzipb(src.In(), out.Null());
    s2b("x", nullptr);
}

TEST(ZipExports, BadHeaderAndNul) {
    FakeBlob out;
    EXPECT_EQ(Take(sunzips("AAAAAAAA")).value(), "Error");
    sunzipb("AAAAAAAA", out.Out());
    EXPECT_TRUE(out.writes.empty());
    FakeBlob bad("AAAAAAAA");
    EXPECT_EQ(Take(bunzips(bad.In())).value(), "Error");
    bunzipb(bad.In(), out.Out());
    EXPECT_TRUE(out.writes.empty());

    // The text results end at a NUL; the blob results keep every byte.
    const std::string withNul("ab\0cd", 5);
    const auto packed = CompressToBase64(withNul);
    EXPECT_EQ(Take(sunzips(packed.c_str())).value(), "ab");
    sunzipb(packed.c_str(), out.Out());
    EXPECT_EQ(out.Written(), withNul);
    FakeBlob packedBlob(packed);
    EXPECT_EQ(Take(bunzips(packedBlob.In())).value(), "ab");
    bunzipb(packedBlob.In(), out.Out());
    EXPECT_EQ(out.Written(), withNul);
}

TEST(ZipExports, RoundTrips) {
    for (std::size_t n : {0u, 1u, 76u, 5000u, 32000u}) {
        const auto text = Prose(n);
        const auto packed = Take(szips(text.c_str())).value();
        EXPECT_EQ(Take(sunzips(packed.c_str())).value(), text) << n;

        FakeBlob out;
        szipb(text.c_str(), out.Out());
        EXPECT_EQ(out.Written(), packed);
        FakeBlob in(text);
        EXPECT_EQ(Take(bzips(in.In())).value(), packed);
    }
}

// Blob inputs are read whole: past the old 32,766-byte cut and in pieces of any size,
// and a long result goes out in pieces the server's routine can take.
TEST(ZipExports, LargeBlobsWhole) {
    const auto text = Prose(300000);
    FakeBlob in(text);
    in.pieces = {80};
    FakeBlob packed;
    bzipb(in.In(), packed.Out());
    for (const auto& w : packed.writes) EXPECT_LE(w.size(), 65535u);
    FakeBlob packedIn(packed.Written());
    packedIn.pieces = {1000, 3};
    FakeBlob back;
    bunzipb(packedIn.In(), back.Out());
    EXPECT_EQ(back.Written(), text);
    EXPECT_GT(back.writes.size(), 1u);
    for (const auto& w : back.writes) EXPECT_LE(w.size(), 65535u);
}

TEST(ZipExports, TextResultOverTheDeclaredLengthIsRefused) {
    const auto packed = CompressToBase64(Prose(40000));
    EXPECT_EQ(Take(sunzips(packed.c_str())).value(), "Text result longer than 32765 bytes");
    const auto fits = CompressToBase64(Prose(32765));
    EXPECT_EQ(Take(sunzips(fits.c_str())).value(), Prose(32765));
    const auto over = CompressToBase64(Prose(32766));
    EXPECT_EQ(Take(sunzips(over.c_str())).value(), "Text result longer than 32765 bytes");
}

TEST(ZipExports, BlobAndTextMoves) {
    FakeBlob four(std::string("\0bcd", 4));
    EXPECT_EQ(Take(b2s(four.In())).value(), "");
    FakeBlob text("hello, world");
    EXPECT_EQ(Take(b2s(text.In())).value(), "hello, world");
    FakeBlob big(Prose(40000));
    EXPECT_EQ(Take(b2s(big.In())).value(), "Text result longer than 32765 bytes");

    FakeBlob out;
    s2b("", out.Out());
    ASSERT_EQ(out.writes.size(), 1u);
    EXPECT_EQ(out.writes[0], "");
    s2b(nullptr, out.Out());
    ASSERT_EQ(out.writes.size(), 1u);
    EXPECT_EQ(out.writes[0], "");
    s2b("abc", out.Out());
    EXPECT_EQ(out.Written(), "abc");
}

}  // namespace
}  // namespace zv::udf::test

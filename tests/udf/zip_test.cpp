#include "base64.h"
#include "exports.h"
#include "fake_blob.h"
#include "text_result.h"
#include "zlib_funcs.h"

#include "core/xmls.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>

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

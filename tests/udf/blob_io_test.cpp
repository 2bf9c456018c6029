/*
 * Tests the blob reading and writing helpers against FakeBlob, which hands out a TBlob record
 * through In(), Out() or Null() and logs each request and each write. Reads must return every byte
 * whatever segment sizes the fake gives. They must also stop at a size bound and end on endless
 * empty answers. Writes must be cut into calls of at most 65535 bytes. Each test sets the fake's
 * fields (pieces, claimedSize, moreAnswer, lastWithZero) before it takes the record.
 */
#include "blob_io.h"
#include "fake_blob.h"

#include <gtest/gtest.h>
#include <ibase.h>

#include <cstddef>
#include <random>

namespace zv::udf::test {
namespace {

// Our record must lie over the server's exactly.
static_assert(sizeof(TBlob) == sizeof(blobcallback));
// Each field must sit at the same offset as the server's blobcallback field, so the record the
// server passes can be read as a TBlob directly.
static_assert(offsetof(TBlob, GetSegment) == offsetof(blobcallback, blob_get_segment));
static_assert(offsetof(TBlob, BlobHandle) == offsetof(blobcallback, blob_handle));
static_assert(offsetof(TBlob, SegmentCount) == offsetof(blobcallback, blob_number_segments));
static_assert(offsetof(TBlob, MaxSegmentLength) == offsetof(blobcallback, blob_max_segment));
static_assert(offsetof(TBlob, TotalSize) == offsetof(blobcallback, blob_total_length));
static_assert(offsetof(TBlob, PutSegment) == offsetof(blobcallback, blob_put_segment));
// The timestamp record gets the same check, so a server timestamp can be used as a TISC_TIMESTAMP
// in place.
static_assert(sizeof(TISC_TIMESTAMP) == sizeof(ISC_TIMESTAMP));
static_assert(offsetof(TISC_TIMESTAMP, timestamp_time) == offsetof(ISC_TIMESTAMP, timestamp_time));

// Fills n bytes with letters from a generator with a fixed seed, so two calls with the same n and
// seed give equal strings and a test can rebuild the expected text by calling again.
std::string Bytes(std::size_t n, unsigned seed = 1) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>('A' + gen() % 26);
    return s;
}

// pieces and lastWithZero are copied onto the fake's fields of the same names; size is the blob's
// length.
struct ReadCase {
    std::size_t size;
    std::vector<std::size_t> pieces;
    bool lastWithZero;
};

class ReadWhole : public ::testing::TestWithParam<ReadCase> {};

// Whatever the pieces the server hands out, the whole blob arrives, also past the
// old 32,766-byte cut and past a 16-bit request.
TEST_P(ReadWhole, DeliversEveryByte) {
    const auto& c = GetParam();
    FakeBlob blob(Bytes(c.size));
    blob.pieces = c.pieces;
    blob.lastWithZero = c.lastWithZero;
    const auto got = ReadBlobBytes(*blob.In());
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, Bytes(c.size));
    // A length of 65536 cut to 16 bits becomes 0, so a request of 0 bytes here would show a
    // request that overflowed.
    for (auto r : blob.requests) EXPECT_GT(r, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, ReadWhole,
    ::testing::Values(ReadCase{0, {}, false}, ReadCase{0, {}, true}, ReadCase{3, {}, false},
                      ReadCase{80, {80}, true}, ReadCase{32766, {80}, false}, ReadCase{40000, {}, false},
                      ReadCase{40000, {1}, true}, ReadCase{40000, {7, 0, 300}, false},
                      ReadCase{70000, {65535}, true}, ReadCase{200000, {}, true},
                      ReadCase{1 << 20, {4096}, false}),
    [](const ::testing::TestParamInfo<ReadCase>& info) {
        // Builds names such as size40000_7_0_300 or size80_80_lastWithZero.
        std::string name = "size" + std::to_string(info.param.size);
        for (auto p : info.param.pieces) name += "_" + std::to_string(p);
        return name + (info.param.lastWithZero ? "_lastWithZero" : "");
    });

// The server answers -1 for a piece of a longer segment; any answer but 0 means more.
TEST(ReadBlob, FragmentAnswersReadOn) {
    FakeBlob blob(Bytes(100000));
    // With -1 as the answer for "more", the reader must go on reading rather than treat -1 as an
    // error.
    blob.moreAnswer = -1;
    blob.pieces = {300};
    EXPECT_EQ(ReadBlobBytes(*blob.In()).value(), Bytes(100000));
}

TEST(ReadBlob, TextEndsAtFirstNul) {
    FakeBlob blob(std::string("0123456789\0abc", 14));
    EXPECT_EQ(ReadBlobText(*blob.In()).value(), "0123456789");
    EXPECT_EQ(ReadBlobBytes(*blob.In())->size(), 14u);
}

// The claimed size is a hint only: a record claiming less gets read whole, one
// claiming more gets no request beyond the buffer actually taken.
TEST(ReadBlob, ClaimedSizeNeitherCutsNorOverruns) {
    FakeBlob shortClaim(Bytes(50000));
    shortClaim.claimedSize = 10;
    EXPECT_EQ(ReadBlobBytes(*shortClaim.In()).value(), Bytes(50000));

    FakeBlob longClaim(Bytes(5));
    longClaim.claimedSize = 2000000000;
    EXPECT_EQ(ReadBlobBytes(*longClaim.In()).value(), Bytes(5));
}

TEST(ReadBlob, LargerThanTheBoundIsNoInput) {
    FakeBlob atBound(Bytes(1000));
    // The bound is inclusive: 1000 bytes under a bound of 1000 are read, and 1001 are refused.
    EXPECT_TRUE(ReadBlobBytes(*atBound.In(), 1000).has_value());
    FakeBlob over(Bytes(1001));
    over.lastWithZero = true;
    EXPECT_FALSE(ReadBlobBytes(*over.In(), 1000).has_value());
    EXPECT_FALSE(ReadBlobText(*over.In(), 1000).has_value());

    // The default bound applies to the bytes actually delivered, not to the claimed size of 100.
    FakeBlob huge(std::string(kBlobReadLimit + 1, 'x'));
    huge.claimedSize = 100;
    EXPECT_FALSE(ReadBlobBytes(*huge.In()).has_value());
}

// A routine that keeps saying "more" and gives nothing must not hold the thread.
TEST(ReadBlob, EndlessEmptyAnswersEnd) {
    FakeBlob blob("");
    blob.moreAnswer = 1;
    blob.pieces = {0};
    TBlob* rec = blob.In();
    // This replacement GetSegment always says "more" and always gives 0 bytes, so the read must
    // stop by itself and return an empty result.
    rec->GetSegment = [](void*, unsigned char*, unsigned short, unsigned short* got) -> short {
        *got = 0;
        return 1;
    };
    EXPECT_EQ(ReadBlobBytes(*rec).value(), "");
}

TEST(BlobPresence, HandleAndSize) {
    FakeBlob blob("abc");
    // A null pointer and a record with a null handle both count as no blob.
    EXPECT_FALSE(HasBlob(nullptr));
    EXPECT_FALSE(HasBlob(blob.Null()));
    EXPECT_TRUE(HasBlob(blob.In()));
    EXPECT_FALSE(HasBlob4(blob.In()));  // three bytes
    FakeBlob four("abcd");
    EXPECT_TRUE(HasBlob4(four.In()));
}

struct WriteCase {
    std::size_t size;
    std::vector<std::size_t> calls;
};

class WritePieces : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WritePieces, NoCallExceedsSixteenBits) {
    const auto& c = GetParam();
    FakeBlob out;
    TBlob* rec = out.Out();
    WriteBlob(*rec, Bytes(c.size, 7));
    std::vector<std::size_t> lengths;
    // Each entry is the length of one PutSegment call, in order.
    for (const auto& w : out.writes) lengths.push_back(w.size());
    EXPECT_EQ(lengths, c.calls);
    EXPECT_EQ(out.Written(), Bytes(c.size, 7));
}

// A size of 0 still makes one call of 0 bytes, and 200000 splits as 3 × 65535 = 196605 plus 3395.
INSTANTIATE_TEST_SUITE_P(Sizes, WritePieces,
                         ::testing::Values(WriteCase{0, {0}}, WriteCase{1, {1}}, WriteCase{65535, {65535}},
                                           WriteCase{65536, {65535, 1}},
                                           WriteCase{200000, {65535, 65535, 65535, 3395}}),
                         [](const ::testing::TestParamInfo<WriteCase>& info) {
                             return "size" + std::to_string(info.param.size);
                         });

}  // namespace
}  // namespace zv::udf::test

// The module as the database server runs it: declared by udf/xml.sql, called from
// SQL on an embedded engine whose root folder lets it load the built xml.so.
#include "fb_harness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace zv::udf::sqltest {
namespace {

using P = Param;

class Sql : public ::testing::Test {
protected:
    TestDatabase db;
    Connection con{db.Path()};

    // The one value a select over rdb$database gives.
    Value One(const std::string& expr, const std::vector<Param>& params = {}) {
        return con.Scalar("select " + expr + " from rdb$database", params);
    }
    std::string Text(const std::string& expr, const std::vector<Param>& params = {}) {
        const auto v = One(expr, params);
        EXPECT_FALSE(v.null) << expr;
        return v.bytes;
    }
};

std::string Rows(const std::string& row, std::size_t bytes) {
    std::string s;
    while (s.size() < bytes) s += row;
    return s;
}

const char* const kDoc =
    "<?xml version=\"1.0\" encoding=\"windows-1251\" ?>"
    "<seans id=\"5\" room=\"2\"><film>\xCC\xE0\xF1\xEA\xE0</film><price>12,5</price>"
    "<date>07.05.2010 19:30:00</date><count>42</count>"
    "<t n=\"1\"/><t n=\"2\"/></seans>";

// ---- compression and conversion -------------------------------------------------------

TEST_F(Sql, CompressionRoundTripsAndErrors) {
    EXPECT_EQ(Text("szips('hello')"), "eJzLSM3JyQcABiwCFQ==");
    EXPECT_EQ(Text("szips('')"), "eJwDAAAAAAE=");
    const std::string cyr = "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0";
    EXPECT_EQ(Text("sunzips(szips(?))", {P::TextValue(cyr)}), cyr);
    EXPECT_EQ(Text("sunzips('AAAAAAAA')"), "Error");
    EXPECT_EQ(Text("b2s(?)", {P::BlobValue("abcd")}), "abcd");
    EXPECT_EQ(Text("cast(s2b('xyz') as varchar(10))"), "xyz");
}

TEST_F(Sql, SqlNullGivesTheMissingInputResult) {
    EXPECT_TRUE(One("szips(?)", {P::NullValue()}).null);
    EXPECT_TRUE(One("sunzips(?)", {P::NullValue()}).null);
    EXPECT_TRUE(One("bzips(?)", {P::NullValue()}).null);
    EXPECT_TRUE(One("b2s(?)", {P::NullValue()}).null);
    EXPECT_TRUE(One("b2s(?)", {P::BlobValue("abc")}).null);
    // A blob result the function does not write comes back empty.
    const auto written = One("szipb(?)", {P::NullValue()});
    EXPECT_FALSE(written.null);
    EXPECT_EQ(written.bytes, "");
}

TEST_F(Sql, BlobResultsLongerThanOneSegment) {
    const std::string big = Rows("<row id=\"7\" name=\"seans\"/>", 300000);
    const std::string packed = Text("bzips(?)", {P::BlobValue(big)});
    ASSERT_LT(packed.size(), 32767u);
    EXPECT_EQ(One("sunzipb(?)", {P::TextValue(packed)}).bytes, big);
    // Blob in, blob out, both past the old cuts.
    const auto zipped = One("bzipb(?)", {P::BlobValue(big)}).bytes;
    EXPECT_EQ(One("bunzipb(?)", {P::BlobValue(zipped)}).bytes, big);
}

TEST_F(Sql, TextResultOverTheDeclaredLengthIsRefused) {
    const std::string big = Rows("<row/>", 40000);
    const std::string packed = Text("bzips(?)", {P::BlobValue(big)});
    EXPECT_EQ(Text("sunzips(?)", {P::TextValue(packed)}), "Text result longer than 32767 bytes");
    EXPECT_EQ(Text("b2s(?)", {P::BlobValue(big)}), "Text result longer than 32767 bytes");
}

}  // namespace
}  // namespace zv::udf::sqltest

// The module as the database server runs it: declared by udf/xml.sql, called from
// SQL on an embedded engine whose root folder lets it load the built xml.so.
#include "fb_harness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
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
    // A blob result the function does not write is NULL.
    EXPECT_TRUE(One("szipb(?)", {P::NullValue()}).null);
    EXPECT_TRUE(One("bunzipb(?)", {P::NullValue()}).null);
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

// ---- XML values -------------------------------------------------------------------------

constexpr int32_t kMay7 = 15018 + 40305;  // 7 May 2010

TEST_F(Sql, GetFromTextAndBlob) {
    const auto doc = P::TextValue(kDoc);
    EXPECT_EQ(Text("xmlsgets(?, 'seans/film')", {doc}), "\xCC\xE0\xF1\xEA\xE0");
    EXPECT_EQ(Text("xmlbgets(?, 'seans/film')", {P::BlobValue(kDoc)}), "\xCC\xE0\xF1\xEA\xE0");
    EXPECT_EQ(One("xmlsgeti(?, 'seans/count')", {doc}).i, 42);
    EXPECT_EQ(One("xmlbgetf(?, 'seans/price')", {P::BlobValue(kDoc)}).d, 12.5);
    const auto ts = One("xmlsgetd(?, 'seans/date')", {doc}).ts;
    EXPECT_EQ(ts.timestamp_date, kMay7);
    EXPECT_EQ(ts.timestamp_time, 702000000u);
    EXPECT_EQ(Text("xmlsgets(?, 'seans/none')", {doc}), "");
}

TEST_F(Sql, SetSubInsertCountPathFind) {
    const auto doc = P::TextValue(kDoc);
    const auto blob = P::BlobValue(kDoc);
    std::string changed = kDoc;
    changed.replace(changed.find("12,5"), 4, "7");
    EXPECT_EQ(Text("xmlsssets(?, 'seans/price', '7')", {doc}), changed);
    EXPECT_EQ(One("xmlbisetb(?, 'seans/price', 7)", {blob}).bytes, changed);
    const ISC_TIMESTAMP when{kMay7, 702000000};
    EXPECT_EQ(Text("xmlsdsets('<a/>', 'a', ?)", {P::TimestampValue(when)}), "<a>07.05.2010 19:30:00</a>");
    EXPECT_EQ(Text("xmlsfsets('<a/>', 'a', 12.5)"), "<a>12,5</a>");

    EXPECT_EQ(Text("xmlssubs(?, 'seans/count')", {doc}), "<count>42</count>");
    EXPECT_EQ(One("xmlbsubb(?, 'seans/@room')", {blob}).bytes, "room=\"2\"");
    EXPECT_TRUE(One("xmlssubs(?, 'seans/none')", {doc}).null);

    EXPECT_EQ(Text("xmlssinss('<a><b/></a>', '<x/>', 'a/b')"), "<a><b><x/></b></a>");
    EXPECT_EQ(One("xmlbbinsb(?, ?, 'a')", {P::BlobValue("<a/>"), P::BlobValue("<x k=\"1\"/>")}).bytes,
              "<a><x k=\"1\"/></a>");

    EXPECT_EQ(One("xmlsncnt(?, 'seans')", {doc}).i, 6);
    EXPECT_EQ(One("xmlbacnt(?, 'seans')", {blob}).i, 2);
    EXPECT_EQ(Text("xmlsnpath(?, 'seans', 0)", {doc}), "seans/film");
    EXPECT_EQ(Text("xmlbapath(?, 'seans', ?)", {blob, P::IntValue(1)}), "seans/@room");
    EXPECT_EQ(Text("xmlsnpath(?, 'seans', -1)", {doc}), "List index out of bounds (-1)");
    EXPECT_EQ(Text("xmlsfind(?, 't', 'n', '2')", {doc}), "seans/t[1]");
    EXPECT_EQ(Text("xmlbfind(?, 't', null, null)", {blob}), "seans/t");
}

TEST_F(Sql, SqlNullInTheXmlFamilies) {
    const auto none = P::NullValue();
    EXPECT_TRUE(One("xmlsgets(?, 'a')", {none}).null);
    EXPECT_TRUE(One("xmlsgets('<a/>', ?)", {none}).null);
    EXPECT_TRUE(One("xmlbgets(?, 'a')", {none}).null);
    EXPECT_TRUE(One("xmlbgets(?, 'a')", {P::BlobValue("<a>")}).null);  // three bytes
    EXPECT_EQ(One("xmlsgeti(?, 'a')", {none}).i, 0);
    EXPECT_EQ(One("xmlbgetf(?, 'a')", {none}).d, 0.0);
    const auto ts = One("xmlsgetd(?, 'a')", {none});
    ASSERT_FALSE(ts.null);
    EXPECT_EQ(ts.ts.timestamp_date, 15018);
    EXPECT_EQ(ts.ts.timestamp_time, 0u);
    EXPECT_EQ(One("xmlbncnt(?, 'a')", {none}).i, 0);
    EXPECT_TRUE(One("xmlssinss('<a/>', ?, 'a')", {none}).null);
    EXPECT_TRUE(One("xmlsfind(?, 'a', 'b', 'c')", {none}).null);
    EXPECT_TRUE(One("xmlbssetb(?, 'a', 'v')", {none}).null);
    // A null value of a set function is the empty text.
    EXPECT_EQ(Text("xmlsssets('<a id=\"1\"/>', 'a/@id', ?)", {none}), "<a/>");
}

TEST_F(Sql, LongDocumentsAndResults) {
    std::string doc = "<a>";
    for (int i = 0; i < 6000; ++i) doc += "<r n=\"" + std::to_string(i) + "\">row</r>";
    doc += "<last>end</last></a>";
    ASSERT_GT(doc.size(), 100000u);
    EXPECT_EQ(Text("xmlbgets(?, 'a/last')", {P::BlobValue(doc)}), "end");
    std::string expected = doc;
    expected.replace(expected.find(">end<"), 5, ">END<");
    EXPECT_EQ(One("xmlbssetb(?, 'a/last', 'END')", {P::BlobValue(doc)}).bytes, expected);

    const std::string wide = "<a><b>" + std::string(40000, 'x') + "</b></a>";
    EXPECT_EQ(Text("xmlbgets(?, 'a/b')", {P::BlobValue(wide)}), "Text result longer than 32767 bytes");
    EXPECT_TRUE(One("xmlbsubs(?, 'a')", {P::BlobValue(wide)}).null);
}

TEST_F(Sql, AFailedBlobSetKeepsTheStoredDocument) {
    const std::string doc = "<a><b>1</b></a>";
    con.Exec("create table T (ID integer not null, DOC blob sub_type text character set win1251)");
    con.Exec("insert into T (ID, DOC) values (1, ?)", {P::BlobValue(doc)});
    // A bad index, a bad name, an unreadable document: NULL, never an empty blob.
    for (const char* path : {"a/b[1x]", "a/b c"})
        EXPECT_TRUE(One(std::string("xmlbssetb(?, '") + path + "', 'v')", {P::BlobValue(doc)}).null) << path;
    EXPECT_TRUE(One("xmlbssetb(?, 'a/b', 'v')", {P::BlobValue("<a><b x></a>")}).null);
    con.Exec("update T set DOC = coalesce(xmlbssetb(DOC, 'a/b[1x]', 'v'), DOC) where ID = 1");
    EXPECT_EQ(con.Scalar("select DOC from T").bytes, doc);
    con.Exec("update T set DOC = coalesce(xmlbssetb(DOC, 'a/b', 'v'), DOC) where ID = 1");
    EXPECT_EQ(con.Scalar("select DOC from T").bytes, "<a><b>v</b></a>");
}

// The process's peak resident memory in MiB.
long PeakMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) / 1024;
    return -1;
}

// Every kind of call on 16 MiB documents, through the embedded engine: the
// process (engine, test and its copies of the documents) stays under 600 MiB.
TEST_F(Sql, SixteenMiBDocumentsKeepTheProcessUnder600MiB) {
    const std::string tiny = "<r>" + Rows("x<a/>", (16u << 20) - 16) + "</r>";
    const std::string rows =
        "<r>" + Rows("<row id=\"1234567\" film=\"Film\" hall=\"2\" price=\"250,00\">sold</row>", (16u << 20) - 64) +
        "</r>";
    const std::string condition = "*[" + std::string(32000, 'q') + ">=1]";
    for (const std::string* doc : {&tiny, &rows}) {
        const auto d = P::BlobValue(*doc);
        const auto count = One("xmlbncnt(?, 'r')", {d}).i;
        EXPECT_TRUE(count == 0 || count > 200000);
        One("xmlbgets(?, 'r/row/@id')", {d});
        One("xmlbgets(?, ?)", {d, P::TextValue(condition)});
        One("xmlbssetb(?, 'r/row', 'v')", {d});
        One("xmlbsubb(?, 'r')", {d});
        One("xmlbbinsb(?, ?, 'r')", {d, d});
    }
    EXPECT_EQ(Text("xmlbgets(?, 'r/a')", {P::BlobValue(tiny)}), "XML document is too large");
    const long peak = PeakMiB();
    std::printf("peak process memory: %ld MiB\n", peak);
    RecordProperty("peak_mib", static_cast<int>(peak));
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, 600);
}

// Two attachments, each on its own server thread: one reads dotted two-digit-year
// dates, the other writes dates; neither disturbs the other.
TEST_F(Sql, TwoAttachmentsConvertDatesAtOnce) {
    std::atomic<int> bad{0};
    std::atomic<int> failed{0};
    auto reader = [&] {
        try {
            Connection c(db.Path());
            for (int n = 0; n < 300; ++n) {
                const auto v = c.Scalar("select xmlsgetd('<a>07.05.10 19:30:00</a>', 'a') from rdb$database");
                if (v.ts.timestamp_date != kMay7 || v.ts.timestamp_time != 702000000u) ++bad;
            }
        } catch (...) {
            ++failed;
        }
    };
    auto writer = [&] {
        try {
            Connection c(db.Path());
            const ISC_TIMESTAMP when{kMay7, 702000000};
            for (int n = 0; n < 300; ++n) {
                const auto v = c.Scalar("select xmlsdsets('<a/>', 'a', ?) from rdb$database",
                                        {P::TimestampValue(when)});
                if (v.bytes != "<a>07.05.2010 19:30:00</a>") ++bad;
            }
        } catch (...) {
            ++failed;
        }
    };
    std::thread a(reader), b(writer);
    a.join();
    b.join();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(bad.load(), 0);
}

}  // namespace
}  // namespace zv::udf::sqltest

// The XML value functions through their entry points, as the server calls them.
// The module reads Russian settings here (the test runs with LC_ALL=ru_RU.CP1251).
#include "exports.h"
#include "fake_blob.h"
#include "text_result.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <thread>

namespace zv::udf::test {
namespace {


TISC_TIMESTAMP TakeTs(TISC_TIMESTAMP* p) {
    EXPECT_NE(p, nullptr);
    if (p == nullptr) return {};
    const TISC_TIMESTAMP ts = *p;
    std::free(p);
    return ts;
}

constexpr int32_t kMay7 = 15018 + 40305;  // 7 May 2010

const std::string kDecl = "<?xml version=\"1.0\" encoding=\"windows-1251\" ?>";
const std::string kDoc = kDecl +
                         "<seans id=\"5\" room=\"2\"><film>\xCC\xE0\xF1\xEA\xE0</film><price>12,5</price>"
                         "<date>07.05.2010 19:30:00</date><iso>2010-05-07T19:30:00.5</iso><count>42</count>"
                         "<bad>42abc</bad><t n=\"1\"/><t n=\"2\"/><mix>a<!--c--><![CDATA[d]]><e/></mix></seans>";

TEST(Get, ValuesOfEveryKind) {
    EXPECT_EQ(Take(xmlsgets(kDoc.c_str(), "seans/film")), "\xCC\xE0\xF1\xEA\xE0");
    EXPECT_EQ(Take(xmlsgets(kDoc.c_str(), "seans/@room")), "2");
    EXPECT_EQ(xmlsgeti(kDoc.c_str(), "seans/count"), 42);
    EXPECT_EQ(xmlsgetf(kDoc.c_str(), "seans/price"), 12.5);
    const auto ts = TakeTs(xmlsgetd(kDoc.c_str(), "seans/date"));
    EXPECT_EQ(ts.timestamp_date, kMay7);
    EXPECT_EQ(ts.timestamp_time, 702000000u);
    // An ISO date-time gives its date alone.
    const auto iso = TakeTs(xmlsgetd(kDoc.c_str(), "seans/iso"));
    EXPECT_EQ(iso.timestamp_date, kMay7);
    EXPECT_EQ(iso.timestamp_time, 0u);
}

TEST(Get, NoNodeAndNoValue) {
    EXPECT_EQ(Take(xmlsgets(kDoc.c_str(), "seans/none")), "");
    EXPECT_EQ(xmlsgeti(kDoc.c_str(), "seans/none"), 0);
    EXPECT_EQ(xmlsgetf(kDoc.c_str(), "seans/none"), 0.0);
    const auto ts = TakeTs(xmlsgetd(kDoc.c_str(), "seans/none"));
    EXPECT_EQ(ts.timestamp_date, 15018);
    EXPECT_EQ(ts.timestamp_time, 0u);
    EXPECT_EQ(xmlsgeti(kDoc.c_str(), "seans/bad"), 0);
    EXPECT_EQ(xmlsgetf(kDoc.c_str(), "seans/film"), 0.0);
    EXPECT_EQ(TakeTs(xmlsgetd(kDoc.c_str(), "seans/film")).timestamp_date, 15018);
}

TEST(Get, ParseErrorIsTheParsersMessage) {
    EXPECT_EQ(Take(xmlsgets("<a b>", "a")), "= expected:<a b>");
    EXPECT_EQ(Take(xmlsgets("<>", "a")), "Tag name expected: <>");
    EXPECT_EQ(xmlsgeti("<>", "a"), 0);
    EXPECT_EQ(xmlsgetf("<>", "a"), 0.0);
    EXPECT_EQ(TakeTs(xmlsgetd("<>", "a")).timestamp_date, 15018);
}

TEST(Set, EveryValueKind) {
    const char* doc = "<a><b>old</b></a>";
    const int32_t i = -5;
    const double f = 12.5;
    const TISC_TIMESTAMP when{kMay7, 702000000};
    const TISC_TIMESTAMP day{kMay7, 0};
    EXPECT_EQ(Take(xmlsssets(doc, "a/b", "new")), "<a><b>new</b></a>");
    EXPECT_EQ(Take(xmlsisets(doc, "a/b", &i)), "<a><b>-5</b></a>");
    EXPECT_EQ(Take(xmlsfsets(doc, "a/b", &f)), "<a><b>12,5</b></a>");
    EXPECT_EQ(Take(xmlsdsets(doc, "a/b", &when)), "<a><b>07.05.2010 19:30:00</b></a>");
    EXPECT_EQ(Take(xmlsdsets(doc, "a/b", &day)), "<a><b>07.05.2010</b></a>");
    EXPECT_EQ(Take(xmlsssets(doc, "a/b", nullptr)), "<a><b></b></a>");

    FakeBlob in(doc);
    FakeBlob out;
    xmlbfsetb(in.In(), "a/b", &f, out.Out());
    EXPECT_EQ(out.Written(), "<a><b>12,5</b></a>");
    xmlsdsetb(doc, "a/c", &day, out.Out());
    EXPECT_EQ(out.Written(), "<a><b>old</b><c>07.05.2010</c></a>");
}

TEST(Set, NewDocumentForShortInput) {
    EXPECT_EQ(Take(xmlsssets("", "a/b/c", "v")), kDecl + "<a><b><c>v</c></b></a>");
    EXPECT_EQ(Take(xmlsssets("<a", "a", "v")), kDecl + "<a>v</a>");
    const auto slash = Take(xmlsssets("", "/a", "v"));
    ASSERT_TRUE(slash);
    EXPECT_EQ(slash->rfind("Tag name expected: ", 0), 0u) << *slash;

    FakeBlob empty("");
    FakeBlob three("abc");
    FakeBlob out;
    xmlbssetb(empty.In(), "a/b", "v", out.Out());
    EXPECT_EQ(out.Written(), kDecl + "<a><b>v</b></a>");
    xmlbssetb(three.In(), "a/b", "v", out.Out());
    EXPECT_EQ(out.Written(), kDecl + "<a><b>v</b></a>");
    xmlbssetb(empty.In(), "/a", "v", out.Out());
    EXPECT_TRUE(out.writes.empty());
}

TEST(Set, AttributesAndUnresolvablePaths) {
    EXPECT_EQ(Take(xmlsssets("<a id=\"1\" x=\"2\"/>", "a/@id", "")), "<a x=\"2\"/>");
    EXPECT_EQ(Take(xmlsssets("<a id=\"1\"/>", "a/@id", "7")), "<a id=\"7\"/>");
    // A condition that matches nothing sets nothing; elements added on the way stay.
    EXPECT_EQ(Take(xmlsssets("<a><b/></a>", "a/b[c=1]", "v")), "<a><b/></a>");
    EXPECT_EQ(Take(xmlsssets("<a/>", "a/x/b[c=1]", "v")), "<a><x/></a>");
}

TEST(Sub, NodesAttributesAndNothing) {
    EXPECT_EQ(Take(xmlssubs(kDoc.c_str(), "seans")), kDoc);
    EXPECT_EQ(Take(xmlssubs(kDoc.c_str(), "seans/@id")), "id=\"5\"");
    EXPECT_EQ(Take(xmlssubs(kDoc.c_str(), "seans/t[1]")), "<t n=\"2\"/>");
    EXPECT_FALSE(Take(xmlssubs(kDoc.c_str(), "seans/none")));
    // An error gives no text.
    EXPECT_FALSE(Take(xmlssubs("<a><b></a>", "a")));

    FakeBlob in(kDoc);
    FakeBlob out;
    xmlbsubb(in.In(), "seans/film", out.Out());
    EXPECT_EQ(out.Written(), "<film>\xCC\xE0\xF1\xEA\xE0</film>");
    xmlbsubb(in.In(), "seans/none", out.Out());
    EXPECT_TRUE(out.writes.empty());
    EXPECT_EQ(Take(xmlbsubs(in.In(), "seans/count")), "<count>42</count>");
}

TEST(Insert, BelowTheNodeAtThePath) {
    EXPECT_EQ(Take(xmlssinss("<a><b/></a>", "<x k=\"1\"/>", "a/b")), "<a><b><x k=\"1\"/></b></a>");
    // The insert document's declaration goes along, just before its element.
    EXPECT_EQ(Take(xmlssinss("<a/>", (kDecl + "<x/>").c_str(), "a")), "<a>" + kDecl + "<x/></a>");
    // No node: nothing, and the insert document is not even parsed.
    EXPECT_FALSE(Take(xmlssinss("<a/>", "<bad", "a/none")));
    EXPECT_FALSE(Take(xmlssinss("<a/>", "<>", "a/none")));
    // An insert document that cannot be parsed, or a path ending at an attribute, fails:
    // no text, nothing written.
    EXPECT_FALSE(Take(xmlssinss("<a/>", "<>", "a")));
    EXPECT_FALSE(Take(xmlssinss("<a id=\"1\"/>", "<x/>", "a/@id")));
    FakeBlob out;
    xmlssinsb("<a id=\"1\"/>", "<x/>", "a/@id", out.Out());
    EXPECT_TRUE(out.writes.empty());

    FakeBlob doc("<a><b/></a>");
    FakeBlob ins("<x/>");
    xmlbbinsb(doc.In(), ins.In(), "a/b", out.Out());
    EXPECT_EQ(out.Written(), "<a><b><x/></b></a>");
    EXPECT_EQ(Take(xmlbsinss(doc.In(), "<y/>", "a")), "<a><b/><y/></a>");
    // An index past the existing children inserts below the last element appended.
    EXPECT_EQ(Take(xmlssinss("<a><b/></a>", "<x/>", "a/b[2]")), "<a><b/><b/><b><x/></b></a>");
}

TEST(Count, ChildrenAndAttributes) {
    EXPECT_EQ(xmlsncnt(kDoc.c_str(), "seans/mix"), 4);  // text, comment, CDATA, element
    EXPECT_EQ(xmlsacnt(kDoc.c_str(), "seans"), 2);
    EXPECT_EQ(xmlsacnt(kDoc.c_str(), "seans/film"), 0);
    EXPECT_EQ(xmlsncnt(kDoc.c_str(), "seans/@id"), 0);
    EXPECT_EQ(xmlsacnt(kDoc.c_str(), "seans/@id"), 0);
    EXPECT_EQ(xmlsncnt(kDoc.c_str(), "seans/none"), 0);
    FakeBlob in(kDoc);
    EXPECT_EQ(xmlbncnt(in.In(), "seans"), 9);
    EXPECT_EQ(xmlbacnt(in.In(), "seans/t[1]"), 1);
}

TEST(Path, EntriesByIndex) {
    const int32_t zero = 0, one = 1, two = 2, minus = -1, seven = 7;
    EXPECT_EQ(Take(xmlsnpath(kDoc.c_str(), "seans", &zero)), "seans/film");
    EXPECT_EQ(Take(xmlsnpath(kDoc.c_str(), "seans", &seven)), "seans/t[1]");
    EXPECT_EQ(Take(xmlsapath(kDoc.c_str(), "seans", &one)), "seans/@room");
    EXPECT_EQ(Take(xmlsapath(kDoc.c_str(), "seans", &two)), "");  // index equal to the count
    EXPECT_EQ(Take(xmlsnpath(kDoc.c_str(), "seans", &minus)), "List index out of bounds (-1)");
    EXPECT_EQ(Take(xmlsapath(kDoc.c_str(), "seans/none", &zero)), "");
    // An attribute has no entries: empty for any index that is not negative.
    EXPECT_EQ(Take(xmlsnpath(kDoc.c_str(), "seans/@id", &zero)), "");
    EXPECT_EQ(Take(xmlsapath(kDoc.c_str(), "seans/@id", &minus)), "List index out of bounds (-1)");
    FakeBlob in(kDoc);
    EXPECT_EQ(Take(xmlbapath(in.In(), "seans/t[1]", &zero)), "seans/t[1]/@n");
}

TEST(Find, ByNameAndAttribute) {
    EXPECT_EQ(Take(xmlsfind(kDoc.c_str(), "t", "n", "2")), "seans/t[1]");
    EXPECT_EQ(Take(xmlsfind(kDoc.c_str(), "t", "n", "3")), "");
    // Null attribute name and value are empty texts: an element without the attribute.
    EXPECT_EQ(Take(xmlsfind(kDoc.c_str(), "film", nullptr, nullptr)), "seans/film");
    EXPECT_EQ(Take(xmlsfind(kDoc.c_str(), "seans", "id", "5")), "");  // never the root
    FakeBlob in(kDoc);
    EXPECT_EQ(Take(xmlbfind(in.In(), "t", "n", "1")), "seans/t");
}

// The 32,766-byte cut used to make set functions write back shortened documents and
// getters miss nodes: blobs are read whole now.
TEST(LargeBlobs, NothingIsCutAway) {
    std::string doc = "<a>";
    for (int i = 0; i < 6000; ++i) doc += "<r n=\"" + std::to_string(i) + "\">row</r>";
    doc += "<last>end</last></a>";
    ASSERT_GT(doc.size(), 100000u);
    FakeBlob in(doc);
    in.pieces = {80};
    EXPECT_EQ(Take(xmlbgets(in.In(), "a/last")), "end");
    EXPECT_EQ(xmlbncnt(in.In(), "a"), 6001);
    FakeBlob out;
    xmlbssetb(in.In(), "a/last", "END", out.Out());
    std::string expected = doc;
    expected.replace(expected.find(">end<"), 5, ">END<");
    EXPECT_EQ(out.Written(), expected);
    for (const auto& w : out.writes) EXPECT_LE(w.size(), 65535u);
}

TEST(LargeBlobs, BeyondTheBoundIsNoInput) {
    std::string doc = "<a><b>x</b>" + std::string(16u << 20, ' ') + "</a>";
    FakeBlob in(doc);
    FakeBlob out;
    EXPECT_FALSE(Take(xmlbgets(in.In(), "a/b")));
    xmlbssetb(in.In(), "a/b", "y", out.Out());
    EXPECT_TRUE(out.writes.empty());
}

TEST(LongResults, TextOverTheDeclaredLengthIsRefused) {
    const std::string doc = "<a><b>" + std::string(40000, 'x') + "</b></a>";
    FakeBlob in(doc);
    EXPECT_EQ(Take(xmlbgets(in.In(), "a/b")), "Text result longer than 32765 bytes");
    EXPECT_EQ(Take(xmlsssets(doc.c_str(), "a/c", "v")), "Text result longer than 32765 bytes");
    EXPECT_FALSE(Take(xmlbsubs(in.In(), "a")));
    EXPECT_FALSE(Take(xmlbsinss(in.In(), "<x/>", "a")));
    // The blob result takes it all.
    FakeBlob out;
    xmlbsubb(in.In(), "a/b", out.Out());
    EXPECT_EQ(out.Written(), "<b>" + std::string(40000, 'x') + "</b>");
}

// Reading a dotted two-digit-year date used to switch the whole process to
// two-digit years; now every call writes four digits, whatever runs beside it.
TEST(Dates, ConcurrentReadsAndWritesStayApart) {
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &bad] {
            const TISC_TIMESTAMP when{kMay7, 702000000};
            for (int n = 0; n < 2000; ++n) {
                if (t % 2 == 0) {
                    auto* ts = xmlsgetd("<a>07.05.10 19:30:00</a>", "a");
                    if (ts == nullptr || ts->timestamp_date != kMay7 || ts->timestamp_time != 702000000u) ++bad;
                    std::free(ts);
                } else {
                    auto text = Take(xmlsdsets("<a/>", "a", &when));
                    if (text != "<a>07.05.2010 19:30:00</a>") ++bad;
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(bad.load(), 0);
}

}  // namespace
}  // namespace zv::udf::test

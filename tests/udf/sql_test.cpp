// The module as the database server runs it: declared by udf/xml.sql, called from
// SQL on an embedded engine whose root folder lets it load the built xml.so.
#include "fb_harness.h"
#include "process_memory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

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
    EXPECT_EQ(Text("sunzips(?)", {P::TextValue(packed)}), "Text result longer than 32765 bytes");
    EXPECT_EQ(Text("b2s(?)", {P::BlobValue(big)}), "Text result longer than 32765 bytes");
}

// The server hands on at most 32,765 bytes of a text result.
TEST_F(Sql, TheLongestTextResultPassesOneMoreIsRefused) {
    const std::string longest(32765, 'x');
    const std::string over(32766, 'x');
    EXPECT_EQ(Text("b2s(?)", {P::BlobValue(longest)}), longest);
    EXPECT_EQ(Text("b2s(?)", {P::BlobValue(over)}), "Text result longer than 32765 bytes");
    const std::string packedLongest = Text("bzips(?)", {P::BlobValue(longest)});
    const std::string packedOver = Text("bzips(?)", {P::BlobValue(over)});
    EXPECT_EQ(Text("sunzips(?)", {P::TextValue(packedLongest)}), longest);
    EXPECT_EQ(Text("sunzips(?)", {P::TextValue(packedOver)}), "Text result longer than 32765 bytes");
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
    EXPECT_EQ(Text("xmlbgets(?, 'a/b')", {P::BlobValue(wide)}), "Text result longer than 32765 bytes");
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

// "Брат", "Зал №1", "Фильм", "хвост" in Windows-1251.
const std::string kBrat = "\xC1\xF0\xE0\xF2";
const std::string kZal = "\xC7\xE0\xEB \xB9" "1";
const std::string kFilm = "\xD4\xE8\xEB\xFC\xEC";
const std::string kTail = "\xF5\xE2\xEE\xF1\xF2";

// A changed document is written only when nothing of it is lost: the input was
// read whole and the result reads back as the tree it was written from.
TEST_F(Sql, ASetThatWouldLoseDataKeepsTheStoredDocument) {
    const std::string doctype = "<?xml version=\"1.0\" encoding=\"windows-1251\"?><!DOCTYPE seans><seans><film>" +
                                kBrat + "</film><zal>" + kZal + "</zal></seans>";
    const std::string inner = "<seans><film>" + kBrat + "</film><!DOCTYPE x><zal>" + kZal + "</zal></seans>";
    const std::string after = "<r><a>1</a></r><r2>" + kTail + "</r2>";
    struct Case {
        std::string doc, path, message, getPath, got;
    } cases[] = {
        {doctype, "seans/film", "XML document has an element without a name", "", ""},
        {inner, "seans/film", "XML document has an element without a name", "seans/zal", kZal},
        {after, "r/a", "XML document has content after its root element", "r/a", "1"},
        // A value that cannot stand in one CDATA section would come back cut.
        {"<a><![CDATA[x]]></a>", "a", "XML document would not read back as written", "a", "x"},
    };
    con.Exec("create table T (ID integer not null, DOC blob sub_type text character set win1251)");
    int id = 0;
    for (const Case& c : cases) {
        const std::string set = "'" + c.path + "', ?";
        const auto value = P::TextValue(c.path == "a" ? "p]]>q" : kFilm);
        EXPECT_EQ(Text("xmlsssets(?, " + set + ")", {P::TextValue(c.doc), value}), c.message) << c.doc;
        EXPECT_TRUE(One("xmlbssetb(?, " + set + ")", {P::BlobValue(c.doc), value}).null) << c.doc;
        con.Exec("insert into T (ID, DOC) values (?, ?)", {P::IntValue(++id), P::BlobValue(c.doc)});
        con.Exec("update T set DOC = coalesce(xmlbssetb(DOC, " + set + "), DOC) where ID = ?",
                 {value, P::IntValue(id)});
        EXPECT_EQ(con.Scalar("select DOC from T where ID = ?", {P::IntValue(id)}).bytes, c.doc);
        // Getters read such documents as before.
        if (!c.getPath.empty()) {
            EXPECT_EQ(Text("xmlbgets(?, '" + c.getPath + "')", {P::BlobValue(c.doc)}), c.got) << c.doc;
        }
    }
    // Inserts: a document or an inserted document with content after its root.
    EXPECT_TRUE(One("xmlssinss(?, '<i/>', 'r/a')", {P::TextValue(after)}).null);
    EXPECT_TRUE(One("xmlssinss('<r/>', '<i/><j/>', 'r')").null);
    EXPECT_TRUE(One("xmlbbinsb(?, ?, 'r')", {P::BlobValue("<r/>"), P::BlobValue("<i/>" + after)}).null);
    EXPECT_TRUE(One("xmlbsinsb(?, '<i/>', 'seans')", {P::BlobValue(inner)}).null);
}

TEST_F(Sql, OrdinaryDocumentsAreStillWritten) {
    struct Case {
        const char* function;
        std::string doc, second, third, expected;  // set: path and value; insert: document and path
    } cases[] = {
        // Blanks and comments after the root are no content.
        {"xmlsssets", "<r><a>1</a></r>  <!-- end -->\r\n", "r/a", "2", "<r><a>2</a></r>"},
        {"xmlsssets", "<r><a>1</a></r><!--x--><!--y-->", "r/a", "2", "<r><a>2</a></r>"},
        // An empty text is not written and does not count.
        {"xmlsssets", "<a><b/></a>", "a/b", "", "<a><b></b></a>"},
        {"xmlsssets", "<a><b>1</b></a>", "a/b", "", "<a><b></b></a>"},
        // Comments, CDATA and blanks kept in what is written.
        {"xmlsssets", "<!-- top --><a><!-- c -->  x<![CDATA[<y>]]></a>", "a/@k", "1",
         "<a k=\"1\"><!-- c -->x<![CDATA[<y>]]></a>"},
        {"xmlsssets", "<a>  </a>", "a/b", " ", "<a><b>&#32;</b></a>"},
        // A text cut off inside elements is closed as it is read.
        {"xmlsssets", "<r><a>1", "r/b", "2", "<r><a>1</a><b>2</b></r>"},
        {"xmlsssets", "<r/>", "r/b", "x]]>y", "<r><b>x]]&gt;y</b></r>"},
        {"xmlssinss", "<r><a/></r>", "<i>1</i>  <!-- c -->", "r/a", "<r><a><i>1</i></a></r>"},
        {"xmlssinss", "<r/>", "<?xml version=\"1.0\"?><i/>", "r", "<r><?xml version=\"1.0\" ?><i/></r>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(std::string(c.function) + "(?, ?, ?)",
                       {P::TextValue(c.doc), P::TextValue(c.second), P::TextValue(c.third)}),
                  c.expected)
            << c.doc;
}

// An empty value set on an element whose text comes in pieces reads back
// empty, through every kind of setter.
TEST_F(Sql, AnEmptyValueOnMixedContentReadsBackEmpty) {
    const std::string mixed = "<p>Hello <b>world</b>, bye</p>";
    const std::string written = "<p><![CDATA[]]><b>world</b>, bye</p>";
    EXPECT_EQ(Text("xmlsgets(xmlsssets(?, 'p', ''), 'p')", {P::TextValue(mixed)}), "");
    EXPECT_EQ(Text("xmlsssets(?, 'p', '')", {P::TextValue(mixed)}), written);
    EXPECT_EQ(Text("xmlbgets(xmlbssetb(?, 'p', ''), 'p')", {P::BlobValue(mixed)}), "");
    EXPECT_EQ(One("xmlbssetb(?, 'p', '')", {P::BlobValue(mixed)}).bytes, written);
    EXPECT_EQ(Text("xmlbgets(xmlsssetb(?, 'p', ''), 'p')", {P::TextValue(mixed)}), "");
    EXPECT_EQ(One("xmlsssetb(?, 'p', '')", {P::TextValue(mixed)}).bytes, written);
    // The other pieces stay where they were.
    EXPECT_EQ(One("xmlsncnt(xmlsssets(?, 'p', ''), 'p')", {P::TextValue(mixed)}).i, 3);
    EXPECT_EQ(Text("xmlsgets(xmlsssets(?, 'p', ''), 'p/b')", {P::TextValue(mixed)}), "world");
}

// An end tag may hold blanks before its ">": it closes its element, inside the
// root and at its end, for getters and setters alike.
TEST_F(Sql, EndTagsWithBlanksBeforeTheirClose) {
    const std::string inner = "<a><b>1</b ><c>2</c\r\n></a>";
    EXPECT_EQ(Text("xmlsgets(?, 'a')", {P::TextValue(inner)}), "");
    EXPECT_EQ(One("xmlsncnt(?, 'a')", {P::TextValue(inner)}).i, 2);
    EXPECT_EQ(Text("xmlsssets(?, 'a/b', '3')", {P::TextValue(inner)}), "<a><b>3</b><c>2</c></a>");
    const std::string root = "<a><b>1</b></a >";
    EXPECT_EQ(Text("xmlsgets(?, 'a/b')", {P::TextValue(root)}), "1");
    EXPECT_EQ(Text("xmlsssets(?, 'a/b', '2')", {P::TextValue(root)}), "<a><b>2</b></a>");
    EXPECT_EQ(One("xmlbssetb(?, 'a/b', '2')", {P::BlobValue(root)}).bytes, "<a><b>2</b></a>");
    EXPECT_EQ(One("xmlsssetb(?, 'a/b', '2')", {P::TextValue("<a><b>1</b></a\n>")}).bytes, "<a><b>2</b></a>");
    EXPECT_EQ(Text("xmlssinss(?, '<i/>', 'a')", {P::TextValue(root)}), "<a><b>1</b><i/></a>");
}

// What a set keeps of what stands around the root element.
TEST_F(Sql, WhatASetKeepsAroundTheRoot) {
    struct Case {
        std::string doc, expected;
    } cases[] = {
        {"<!-- generated --><a><b>1</b></a>", "<a><b>2</b></a>"},
        {"<a><b>1</b></a><!-- end -->", "<a><b>2</b></a>"},
        {"<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<!-- c -->\r\n<a><b>1</b></a>",
         "<?xml version=\"1.0\" encoding=\"windows-1251\" ?><a><b>2</b></a>"},
        {"<?xml-stylesheet href=\"s.xsl\" type=\"text/xsl\"?><a><b>1</b></a>",
         "<?xml-stylesheet href=\"s.xsl\" type=\"text/xsl\" ?><a><b>2</b></a>"},
        {"<a><b>1</b></a><?pi?>", "XML document has content after its root element"},
        {"<a><b>1</b></a>x", "XML document has content after its root element"},
        {"<!DOCTYPE a><a><b>1</b></a>", "XML document has an element without a name"},
        {"<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e \"x\">]><a><b>1</b></a>",
         "XML document has an element without a name"},
        {"<?pi some text?><a><b>1</b></a>", "= expected"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text("xmlsssets(?, 'a/b', '2')", {P::TextValue(c.doc)}), c.expected) << c.doc;
    // Getters read a document that begins with a document type as empty.
    EXPECT_EQ(Text("xmlsgets('<!DOCTYPE a><a><b>1</b></a>', 'a/b')"), "");
    EXPECT_EQ(One("xmlsncnt('<!DOCTYPE a><a><b>1</b></a>', '')").i, 0);
    EXPECT_EQ(Text("xmlsgets('<a><b>1</b></a><?pi?>', 'a/b')"), "1");
    EXPECT_EQ(Text("xmlsgets('<?pi some text?><a><b>1</b></a>', 'a/b')"), "= expected");
}

// The checks the README shows for a set inside an update: a blob setter's NULL
// and a text setter's message are refused, and the stored document stays.
TEST_F(Sql, UpdatesThatCheckTheSetterResult) {
    con.Exec("create table DOCS (ID integer not null, DOC blob sub_type text character set win1251, "
             "TXT varchar(8000) character set win1251)");
    con.Exec("create exception XML_NOT_SET 'XML value not set'");
    const std::string doc = "<seans><film>" + kBrat + "</film></seans>";
    con.Exec("insert into DOCS (ID, DOC, TXT) values (1, ?, ?)", {P::BlobValue(doc), P::TextValue(doc)});
    const auto blobUpdate = [](const std::string& path) {
        return "execute block as\n"
               "  declare doc blob sub_type text character set win1251;\n"
               "begin\n"
               "  select xmlbssetb(DOC, '" + path + "', '" + kFilm + "') from DOCS where ID = 1 into :doc;\n"
               "  if (doc is null) then exception XML_NOT_SET;\n"
               "  update DOCS set DOC = :doc where ID = 1;\n"
               "end";
    };
    const auto textUpdate = [](const std::string& path) {
        return "execute block as\n"
               "  declare doc varchar(32765) character set win1251;\n"
               "begin\n"
               "  select xmlsssets(TXT, '" + path + "', '" + kFilm + "') from DOCS where ID = 1 into :doc;\n"
               "  if (doc is null or doc not starting with '<' or doc = '< expected') then\n"
               "    exception XML_NOT_SET 'XML value not set: ' || coalesce(doc, 'no document');\n"
               "  update DOCS set TXT = :doc where ID = 1;\n"
               "end";
    };
    const auto failure = [&](const std::string& sql) {
        try {
            con.Exec(sql);
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string("(no error)");
    };
    // A bad path: refused, nothing stored.
    EXPECT_NE(failure(blobUpdate("seans/film[1x]")).find("XML value not set"), std::string::npos);
    EXPECT_NE(failure(textUpdate("seans/film[1x]")).find("XML value not set: '1x' is not a valid integer value"),
              std::string::npos);
    EXPECT_EQ(con.Scalar("select DOC from DOCS").bytes, doc);
    EXPECT_EQ(con.Scalar("select TXT from DOCS").bytes, doc);
    // A document that is not read: the text setter's message begins with "<".
    con.Exec("update DOCS set TXT = ' <seans/>'");
    EXPECT_NE(failure(textUpdate("seans/film")).find("XML value not set: < expected"), std::string::npos);
    EXPECT_EQ(con.Scalar("select TXT from DOCS").bytes, " <seans/>");
    con.Exec("update DOCS set TXT = ?", {P::TextValue(doc)});
    // A good path is stored.
    EXPECT_EQ(failure(blobUpdate("seans/film")), "(no error)");
    EXPECT_EQ(failure(textUpdate("seans/film")), "(no error)");
    const std::string changed = "<seans><film>" + kFilm + "</film></seans>";
    EXPECT_EQ(con.Scalar("select DOC from DOCS").bytes, changed);
    EXPECT_EQ(con.Scalar("select TXT from DOCS").bytes, changed);
}

// Positional steps at both ends of a list where same-named children stand
// between others.
TEST_F(Sql, PositionalStepsAtBothEndsOfTheList) {
    const auto doc = P::TextValue("<doc><i>0</i><x>a</x>t<i>1<y/></i><x>b<y/><y/><y/></x><i>2<y/><y/></i></doc>");
    const std::string head = "<doc><i>0</i><x>a</x>t<i>1<y/></i><x>b<y/><y/><y/></x>";
    struct Case {
        const char* expr;
        std::string expected;
    } cases[] = {
        {"xmlsgets(?, 'doc/i[0]')", "0"},
        {"xmlsgets(?, 'doc/i[2]')", "2"},
        {"xmlsgets(?, 'doc/i[last()]')", "2"},
        {"xmlsgets(?, 'doc/x[last()]')", "b"},
        {"xmlsgets(?, 'doc/[0]')", "0"},
        {"xmlsgets(?, 'doc/[last()]')", "2"},
        {"xmlsgets(?, 'doc/i[3]')", ""},
        {"xmlsgets(?, 'doc/i[-1]')", "t"},
        {"xmlsgets(?, 'doc/i[x1]')", "t"},
        {"xmlsgets(?, 'doc/i[1x]')", "'1x' is not a valid integer value"},
        {"xmlsssets(?, 'doc/i[0]', 'v')", "<doc><i>v</i><x>a</x>t<i>1<y/></i><x>b<y/><y/><y/></x><i>2<y/><y/></i></doc>"},
        {"xmlsssets(?, 'doc/i[last()]', 'v')", head + "<i>v<y/><y/></i></doc>"},
        {"xmlsssets(?, 'doc/i[3]', 'v')", head + "<i>2<y/><y/></i><i>v</i></doc>"},
        {"xmlsssets(?, 'doc/z[0]', 'v')", head + "<i>2<y/><y/></i></doc>"},
        {"xmlsncnt(?, 'doc/i[1]')", "2"},
        {"xmlsncnt(?, 'doc/i[last()]')", "3"},
        {"xmlsncnt(?, 'doc/x[last()]')", "4"},
        {"xmlsncnt(?, 'doc/i[3]')", "0"},
        {"xmlsncnt(?, 'doc/i[-1]')", "6"},
        {"xmlsnpath(?, 'doc', 5)", "doc/i[2]"},
        {"xmlsnpath(?, 'doc', 6)", ""},
    };
    for (const Case& c : cases) {
        const Value v = One(c.expr, {doc});
        EXPECT_FALSE(v.null) << c.expr;
        EXPECT_EQ(std::string(c.expr).rfind("xmlsncnt", 0) == 0 ? std::to_string(v.i) : v.bytes, c.expected)
            << c.expr;
    }
    // The only child so named, first in the list, is also the last.
    EXPECT_EQ(Text("xmlsgets('<doc><i>only</i>t<x/></doc>', 'doc/i[last()]')"), "only");
}

// A blob result the library itself would refuse to read is not written.
TEST_F(Sql, ABlobResultOverTheInputLimitIsNull) {
    const std::size_t limit = 16u << 20;
    const std::string head = "<r><a>x</a><p>";
    const std::string tail = "</p></r>";
    const std::string doc = head + std::string(limit - head.size() - tail.size(), 'y') + tail;
    ASSERT_EQ(doc.size(), limit);
    // One byte shorter is written; one byte longer is not.
    const auto shorter = One("xmlbssetb(?, 'r/a', '')", {P::BlobValue(doc)});
    ASSERT_FALSE(shorter.null);
    EXPECT_EQ(shorter.bytes.size(), limit - 1);
    EXPECT_EQ(shorter.bytes.substr(0, 16), "<r><a></a><p>yyy");
    EXPECT_TRUE(One("xmlbssetb(?, 'r/a', 'xy')", {P::BlobValue(doc)}).null);
    // The same as the input is still written.
    EXPECT_EQ(One("xmlbssetb(?, 'r/a', 'z')", {P::BlobValue(doc)}).bytes.size(), limit);
    con.Exec("create table T (ID integer not null, DOC blob sub_type text character set win1251)");
    con.Exec("insert into T (ID, DOC) values (1, ?)", {P::BlobValue(doc)});
    con.Exec("update T set DOC = coalesce(xmlbssetb(DOC, 'r/a', 'xy'), DOC) where ID = 1");
    EXPECT_EQ(con.Scalar("select DOC from T").bytes, doc);
    EXPECT_EQ(con.Scalar("select xmlbgets(DOC, 'r/a') from T").bytes, "x");
}

TEST_F(Sql, CreatedNamesBeginAsXmlNames) {
    struct Case {
        const char* path;
        const char* expected;
    } cases[] = {
        {"r/1b", "'1b' is not a valid XML name"},
        {"r/@1", "'1' is not a valid XML name"},
        {"r/b c", "'b c' is not a valid XML name"},
        {"r/-b", "'-b' is not a valid XML name"},
        {"r/.b", "'.b' is not a valid XML name"},
        {"r/$b", "'$b' is not a valid XML name"},
        {"1r/b", "'1r' is not a valid XML name"},
        {"r/b1", "<r><b1>v</b1></r>"},
        {"r/_b", "<r><_b>v</_b></r>"},
        {"r/@k-1.2", "<r k-1.2=\"v\"/>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text("xmlsssets('<r/>', ?, 'v')", {P::TextValue(c.path)}), c.expected) << c.path;
    EXPECT_TRUE(One("xmlbssetb(?, 'r/1b', 'v')", {P::BlobValue("<r/>")}).null);
    // A name read from the document is taken as it is.
    EXPECT_EQ(Text("xmlsssets('<r><1b/></r>', 'r/1b', 'v')"), "<r><1b>v</1b></r>");
}

// Every kind of call on 16 MiB documents, through the embedded engine: the
// process (engine, test and its copies of the documents) stays under 600 MiB.
TEST_F(Sql, SixteenMiBDocumentsKeepTheProcessUnder600MiB) {
    const std::string tiny = "<r>" + Rows("x<a/>", (16u << 20) - 16) + "</r>";
    const std::string rows =
        "<r>" + Rows("<row id=\"1234567\" film=\"Film\" hall=\"2\" price=\"250,00\">sold</row>", (16u << 20) - 64) +
        "</r>";
    const std::string condition = "*[" + std::string(32000, 'q') + ">=1]";
    ASSERT_EQ(tiny.size(), (16u << 20) - 9);
    ASSERT_EQ(rows.size(), (16u << 20) - 57);
    // Over a gigabyte as a tree: every call fails as too large.
    {
        const auto d = P::BlobValue(tiny);
        EXPECT_EQ(One("xmlbncnt(?, 'r')", {d}).i, 0);
        EXPECT_EQ(Text("xmlbgets(?, 'r/a')", {d}), "XML document is too large");
        EXPECT_EQ(Text("xmlbgets(?, ?)", {d, P::TextValue(condition)}), "XML document is too large");
        EXPECT_TRUE(One("xmlbssetb(?, 'r/a', 'v')", {d}).null);
        EXPECT_TRUE(One("xmlbsubb(?, 'r')", {d}).null);
        EXPECT_TRUE(One("xmlbbinsb(?, ?, 'r')", {d, d}).null);
    }
    // 262,143 rows fit; the document inserted into itself would be over the
    // blob input limit.
    {
        const auto d = P::BlobValue(rows);
        EXPECT_EQ(One("xmlbncnt(?, 'r')", {d}).i, 262143);
        EXPECT_EQ(Text("xmlbgets(?, 'r/row/@id')", {d}), "1234567");
        EXPECT_EQ(Text("xmlbgets(?, ?)", {d, P::TextValue(condition)}), "XML path needs too much work");
        const auto set = One("xmlbssetb(?, 'r/row', 'v')", {d});
        ASSERT_FALSE(set.null);
        EXPECT_EQ(set.bytes.size(), rows.size() - 3);
        EXPECT_EQ(set.bytes.substr(0, 69),
                  "<r><row id=\"1234567\" film=\"Film\" hall=\"2\" price=\"250,00\">v</row><row ");
        EXPECT_TRUE(One("xmlbsubb(?, 'r')", {d}).bytes == rows);
        EXPECT_TRUE(One("xmlbbinsb(?, ?, 'r')", {d, d}).null);
    }
    const long peak = test::StatusMiB("VmHWM:");
    std::printf("peak process memory: %ld MiB\n", peak);
    RecordProperty("peak_mib", static_cast<int>(peak));
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, 600);
}

// Six attachments at once, each getting from a 12 MiB document that takes
// some 200 MiB to read: not all fit the budget together, so the calls take
// turns, and every one is answered.
TEST_F(Sql, LargeGetsFromSixAttachmentsAreAllAnswered) {
    const std::string row = "<row><id>1234567</id><name>Film name</name><sum>250,00</sum><date>01.02.2026</date></row>";
    std::string doc = "<doc>";
    while (doc.size() < (12u << 20)) doc += row;
    doc += "<last>end</last></doc>";
    std::atomic<int> answered{0};
    std::atomic<int> failed{0};
    std::vector<std::thread> attachments;
    for (int a = 0; a < 6; ++a)
        attachments.emplace_back([&] {
            try {
                Connection c(db.Path());
                for (int n = 0; n < 5; ++n)
                    if (c.Scalar("select xmlbgets(?, 'doc/last') from rdb$database", {P::BlobValue(doc)}).bytes ==
                        "end")
                        ++answered;
            } catch (...) {
                ++failed;
            }
        });
    for (auto& t : attachments) t.join();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(answered.load(), 30);
}

// Attachments at once on documents whose trees outgrow what a call first
// reserves (small elements take some 40 bytes a byte), and beside them
// attachments on a document that can never fit: every call that fits alone is
// answered, each doomed one refused, and the process's peak stays within the
// budget plus 128 MiB. (Its memory after is printed: the engine in the same
// process keeps the blob parameters' pages in its own caches.)
TEST_F(Sql, CallsThatFitAloneAreAllAnsweredWhateverRunsBeside) {
    const std::string small = "<r>" + Rows("<a>1</a>", 6u << 20) + "<last>end</last></r>";
    const std::string empty = "<r>" + Rows("<a/>", 6u << 20) + "<last>end</last></r>";
    const std::string row = "<row><id>1234567</id><name>Film name</name><sum>250,00</sum><date>01.02.2026</date></row>";
    const std::string fields = "<r>" + Rows(row, 12u << 20) + "<last>end</last></r>";
    const std::string tiny = "<r>" + Rows("x<a/>", (16u << 20) - 32) + "<last>end</last></r>";
    struct Load {
        const char* name;
        const std::string& doc;
        int attachments, calls;
        bool fits;
    };
    const struct {
        const char* name;
        std::vector<Load> loads;
    } cases[] = {
        {"6 MiB of <a>1</a>, 8 x 2 gets", {{"<a>1</a>", small, 8, 2, true}}},
        {"6 MiB of <a/>, 8 x 2 gets", {{"<a/>", empty, 8, 2, true}}},
        {"12 MiB of fields 8 x 3 beside 16 MiB of tiny elements 4 x 3",
         {{"fields", fields, 8, 3, true}, {"tiny", tiny, 4, 3, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ResetPeak();
        const long before = test::StatusMiB("VmRSS:");
        // The engine holds each attachment's document parameter besides what the calls hold.
        long inputs = 0;
        for (const Load& load : c.loads) inputs += load.attachments * static_cast<long>(load.doc.size() >> 20);
        std::vector<std::thread> attachments;
        std::vector<std::atomic<int>> answered(c.loads.size()), refused(c.loads.size()), other(c.loads.size());
        for (std::size_t l = 0; l < c.loads.size(); ++l)
            for (int a = 0; a < c.loads[l].attachments; ++a)
                attachments.emplace_back([&, l] {
                    const Load& load = c.loads[l];
                    try {
                        Connection con(db.Path());
                        for (int n = 0; n < load.calls; ++n) {
                            const auto got =
                                con.Scalar("select xmlbgets(?, 'r/last') from rdb$database", {P::BlobValue(load.doc)});
                            if (got.bytes == "end")
                                ++answered[l];
                            else if (got.bytes == "XML document is too large")
                                ++refused[l];
                            else
                                ++other[l];
                        }
                    } catch (...) {
                        ++other[l];
                    }
                });
        for (auto& t : attachments) t.join();
        const long after = test::StatusMiB("VmRSS:");
        const long peak = test::StatusMiB("VmHWM:");
        for (std::size_t l = 0; l < c.loads.size(); ++l) {
            const Load& load = c.loads[l];
            const int total = load.attachments * load.calls;
            std::printf("%s: %s answered %d of %d, refused %d\n", c.name, load.name, answered[l].load(), total,
                        refused[l].load());
            EXPECT_EQ(other[l].load(), 0) << load.name;
            EXPECT_EQ(load.fits ? answered[l].load() : refused[l].load(), total) << load.name;
        }
        std::printf("%s: memory %ld -> %ld MiB, peak %ld MiB, documents held by the engine %ld MiB\n", c.name,
                    before, after, peak, inputs);
        EXPECT_LE(peak, before + inputs + 1024 + 128);
    }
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

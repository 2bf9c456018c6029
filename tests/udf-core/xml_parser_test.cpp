#include <gtest/gtest.h>

#include <string>

#include "core/xml_lexer.h"
#include "core/xmls.h"
#include "test_util.h"

namespace zv {
namespace {

using test::RoundTrip;

struct ParseCase {
  std::string input;
  std::string expected;  // the serialization, or "ERROR: " and the exact message
};

// "Не найден конец комментария" in Windows-1251.
const std::string kNoCommentEnd =
    "\xCD\xE5 \xED\xE0\xE9\xE4\xE5\xED \xEA\xEE\xED\xE5\xF6 \xEA\xEE\xEC\xEC\xE5\xED\xF2\xE0\xF0\xE8\xFF";

TEST(XMLParser, Table) {
  const ParseCase cases[] = {
      // Document level.
      {"", "</>"},
      {" <a/>", "ERROR: < expected"},
      {"<a/><b/>", "<a/>"},
      {"<a/>trailing text <", "<a/>"},
      {"<!-- c --><a/>", "<a/>"},
      {"<!-- c -->", "ERROR: < expected"},
      {"<?xml?>", "ERROR: < expected"},
      {"<?xml version=\"1.0\"?><a/>", "<?xml version=\"1.0\" ?><a/>"},
      {"<?xml version=\"1.0\" encoding=\"windows-1251\" ?>\r\n<!-- c -->\r\n<a/>",
       "<?xml version=\"1.0\" encoding=\"windows-1251\" ?><a/>"},
      {"<![CDATA[x]]>", "<![CDATA[x]]>"},
      {"<!DOCTYPE a><a/>", "</>"},
      // Tokens.
      {"< a/>", "ERROR: 1 :Illegal symbol in XML: "},
      {"<a b='x'/>", "ERROR: 5 :Illegal symbol in XML:'"},
      {"<a b= \"x\"/>", "ERROR: 5 :Illegal symbol in XML: "},
      {"<a b =\"x\"/>", "<a b=\"x\"/>"},
      {"<a\tb=\"1\"\r\nc=\"2\"/>", "<a b=\"1\" c=\"2\"/>"},
      {"<a b=\"x", "ERROR: Unterminated attribute"},
      {"<a b>", "ERROR: = expected:<a b>"},
      {"<a", "ERROR: = expected:<a"},
      {"<a b", "ERROR: = expected:<a b"},
      {"<a b=c/>", "ERROR: Attribute value expected"},
      {"<a b=", "ERROR: Attribute value expected"},
      {"<>", "ERROR: Tag name expected: <>"},
      {"</a>", "ERROR: Tag name expected: </a>"},
      {"<\"x\">", "ERROR: Tag name expected: <\"x\">"},
      // A punctuation token read as a value repeats the previous value.
      {"<a b=\"1\" c=>t</a>", "<a b=\"1\" c=\"1\">t</a>"},
      {"<a b=/>", "<a b=\"\"/>"},
      {"<?xml version=\"1.0\" encoding=\"windows-1251\" ?><doc//>",
       "<?xml version=\"1.0\" encoding=\"windows-1251\" ?><doc/>"},  // a repeated slash reads as one
      {"<a b=/>x</a>", "<a b=\"\">x</a>"},
      {"<a b=\"1\" / c=!>", "<a b=\"1\" c=\"1\"/>"},
      {"<a \"s\" ! ? b=\"1\">", "<a b=\"1\"/>"},
      // Content.
      {"<a>", "<a/>"},
      {"<a><b>t", "<a><b>t</b></a>"},
      {"<a> </a>", "<a/>"},
      {"<a> x </a>", "<a> x </a>"},
      {std::string("<a>\x01\x00\x20</a>", 10), "<a/>"},
      {"<a>&#32;&#10;</a>", "<a>&#32;\n</a>"},         // blanks written as references are text
      {"<a><!-- c -->&#9; x</a>", "<a><!-- c -->&#9; x</a>"},
      {"<a><b/> t <c/></a>", "<a><b/> t <c/></a>"},
      {"<a><", "ERROR: = expected:<a><"},
      // End tags.
      {"<a><b></a>", "ERROR: Tag order error. Tag: \"b\" code: <a><b></a>"},
      // Blanks may stand before the ">" of an end tag.
      {"<r><a></a ></r>", "<r><a/></r>"},
      {"<a><b>1</b ></a>", "<a><b>1</b></a>"},
      {"<a><b>1</b\r\n\t></a>t", "<a><b>1</b></a>"},
      {"<a>1</a >", "<a>1</a>"},
      {"<a><b>1</b ", "<a><b>1</b></a>"},
      {"<r><a></ab></r>", "<r><a/>></r>"},
      {"<a></A>", "ERROR: Tag order error. Tag: \"a\" code: <a></A>"},
      {"<a></", "ERROR: Tag order error. Tag: \"a\" code: <a></"},
      {"<abc></ab", "ERROR: Tag order error. Tag: \"abc\" code: <abc></ab"},
      {"<a></a", "<a/>"},
      // Comments, CDATA and other "<!" constructs.
      {"<a><!-- c -->  t</a>", "<a><!-- c -->t</a>"},
      {"<a><!-- x", "ERROR: " + kNoCommentEnd},
      {"<a><!-- a -- b ---></a>", "<a><!-- a -- b ---></a>"},
      {"<a><![CDATA[x<y]]></a>", "<a><![CDATA[x<y]]></a>"},
      {"<a><![CDATA[x", "<a><![CDATA[x]]></a>"},
      {"<a><![CDATA[x]]", "<a><![CDATA[x]]]]></a>"},
      {"<a><!x/></a>", "<a></>x/></a>"},
      {"<a><![CDA", "<a></>[CDA</a>"},
      {"<a><!-", "<a></>-</a>"},
      // Declarations inside elements belong to the next sibling.
      {"<a><?p?></a>", "ERROR: Tag name expected: <a><?p?></a>"},
      {"<a><?p x=\"1\"?><b/></a>", "<a><?p x=\"1\" ?><b/></a>"},
      {"<a><?p?><![CDATA[c]]></a>", "<a><?p ?><![CDATA[c]]></a>"},
      {"<a><?p?>t</a>", "ERROR: < expected"},
      {"<?xml a =\"1\"?><a/>", "ERROR: = expected"},
      {"<?xml", "ERROR: Unclosed XML header"},
      {"<?xml a=\"?>\"", "ERROR: = expected"},
      {"<?xml a=b?><r/>", "ERROR: Attribute value expected"},
      {"<?xml a=\"1\" b=?" "?><r/>", "<?xml a=\"1\" b=\"1\" ?><r/>"},  // split: no trigraph
      {"<?xml?><?" "?><r/>", "<?xml ?><?xml ?><r/>"},
      {"<?x a=\"1\"?><?y b=?><r/>", "<?x a=\"1\" ?><?y b=\"1\" ?><r/>"},
      // Entities and references.
      {"<a>&lt;b&gt;</a>", "<a>&lt;b></a>"},
      {"<a>&amp;&quot;&apos;&#65;&#x42;</a>", "<a>&amp;\"'AB</a>"},
      {"<a>&#x4E2D;&#20013;</a>", "<a>&#x4E2D;&#20013;</a>"},
      {"<a>&#1040;&#x451;</a>", "<a>\xC0\xB8</a>"},
      {"<a>&#0;&#xD800;&#X41;&nbsp;&</a>", "<a>&amp;#0;&amp;#xD800;&amp;#X41;&amp;nbsp;&amp;</a>"},
      {"<a b=\"&lt;&gt;&quot;&amp;&#1025;\"/>", "<a b=\"&lt;>&quot;&amp;\xA8\"/>"},
      {"<a>]]&gt;</a>", "<a>]]&gt;</a>"},
      // Windows-1251 letters are name characters, but not "Ё" and "ё".
      {"<\xC0\xFF \xE0=\"\xA8\"/>", "<\xC0\xFF \xE0=\"\xA8\"/>"},
      {"<\xA8/>", "ERROR: 1 :Illegal symbol in XML:\xA8"},
      {"<$%-.:@_9/>", "<$%-.:@_9/>"},
  };
  for (const ParseCase& c : cases) EXPECT_EQ(RoundTrip(c.input), c.expected) << c.input;
}

TEST(XMLParser, Snippets) {
  // "Tag name expected: ": 200 bytes from 21 before the end of the token.
  {
    const std::string text = "<r>" + std::string(50, 'x') + "<>" + std::string(300, 'y');
    EXPECT_EQ(RoundTrip(text), "ERROR: Tag name expected: " + text.substr(55 - 21, 200));
  }
  // "= expected:": 100 bytes from 51 before the offending byte.
  {
    const std::string text = "<r>" + std::string(80, 'x') + "<a b " + std::string(200, 'y');
    const std::size_t at = 3 + 80 + 5;
    EXPECT_EQ(RoundTrip(text), "ERROR: = expected:" + text.substr(at - 51, 100));
  }
  // Tag order: 200 bytes from 101 before the "<" of the end tag.
  {
    const std::string text = "<r><b>" + std::string(150, 'x') + "</r>" + std::string(300, 'z');
    const std::size_t at = 6 + 150;
    EXPECT_EQ(RoundTrip(text), "ERROR: Tag order error. Tag: \"b\" code: " + text.substr(at - 101, 200));
  }
  // A snippet stops at the first NUL of the text.
  EXPECT_EQ(RoundTrip(std::string("<a\0 b>", 6)), "ERROR: = expected:<a");
  // The illegal byte itself may be NUL; the message carries it.
  EXPECT_EQ(RoundTrip(std::string("<\0", 2)), "ERROR: 1 :Illegal symbol in XML:" + std::string(1, '\0'));
}

TEST(XMLParser, NestingIsBounded) {
  auto nested = [](int levels) {
    std::string s;
    for (int i = 0; i < levels; ++i) s += "<e>";
    return s;
  };
  EXPECT_EQ(RoundTrip(nested(kXMLMaxDepth)).substr(0, 6), "<e><e>");
  EXPECT_EQ(RoundTrip(nested(kXMLMaxDepth + 1)), "ERROR: XML nesting is deeper than 512 levels");
  EXPECT_EQ(RoundTrip(nested(100000)), "ERROR: XML nesting is deeper than 512 levels");
}

TEST(XMLParser, CutOffInputNeverReadsPastItsEnd) {
  // Every prefix of a document that uses each construct either parses or fails
  // with a message; the parser sees exactly the prefix (AddressSanitizer builds
  // catch any read past it).
  const std::string doc =
      "<?xml version=\"1.0\"?><!-- c --><r a=\"1&amp;\" b=\"x\"><![CDATA[d]]><!-- k --><x>t&lt;</x>"
      "<!x/><y/></r>";
  for (std::size_t n = 0; n <= doc.size(); ++n) {
    const std::string prefix = doc.substr(0, n);
    std::string copy(prefix.begin(), prefix.end());  // no bytes after it
    EXPECT_NO_THROW({
      try {
        TXMLNode::Create(copy)->GetXML();
      } catch (const EXMLError&) {
      }
    }) << n;
  }
  EXPECT_EQ(RoundTrip(doc.substr(0, doc.size() - 4)),
            "<?xml version=\"1.0\" ?><r a=\"1&amp;\" b=\"x\"><![CDATA[d]]><!-- k --><x>t&lt;</x></>x/><y/></r>");
}

TEST(XMLParser, ValuesAndTextsOfEveryLength) {
  // Values and texts are searched in blocks: their ends and references must be
  // found wherever they fall, also in the last bytes of the text.
  for (std::size_t len = 0; len <= 40; ++len) {
    for (std::size_t amp : {std::string::npos, std::size_t{0}, len / 2, len ? len - 1 : 0}) {
      if (amp != std::string::npos && amp >= len) continue;
      std::string raw(len, 'x'), value(len, 'x');
      if (amp != std::string::npos) {
        raw.replace(amp, 1, "&amp;");
        value[amp] = '&';
      }
      const std::string context = std::to_string(len) + "/" + std::to_string(amp);
      auto attr = TXMLNode::Create("<a v=\"" + raw + "\"/>");
      EXPECT_EQ(attr->Attributes->Get(0)->Value, value) << context;
      // The text runs to the end of the document.
      auto text = TXMLNode::Create("<a>" + raw);
      EXPECT_EQ(text->GetText(), value) << context;
      EXPECT_EQ(RoundTrip("<a v=\"" + raw), "ERROR: Unterminated attribute") << context;
    }
  }
}

TEST(XMLParser, ParseContinuesAtItsPosition) {
  // Parse reads one construct and leaves pos after it.
  const std::string text = "<a>t</a>rest";
  auto node = TXMLNode::Create("");
  std::size_t pos = 0;
  node->Parse(text, pos, text.size());
  EXPECT_EQ(pos, 8u);
  EXPECT_EQ(node->GetXML(), "<a>t</a>");
}

TEST(XMLLexer, Tokens) {
  std::string token = "keep";
  std::size_t pos = 0;
  EXPECT_EQ(ReadToken(">", pos, 1, token), tkClose);
  EXPECT_EQ(token, "keep");
  pos = 0;
  EXPECT_EQ(ReadToken("ab-c=", pos, 5, token), tkName);
  EXPECT_EQ(token, "ab-c");
  EXPECT_EQ(pos, 4u);
  pos = 0;
  EXPECT_EQ(ReadToken("\"a&quot;b\"x", pos, 11, token), tkString);
  EXPECT_EQ(token, "a\"b");
  EXPECT_EQ(pos, 10u);
  pos = 3;
  EXPECT_EQ(ReadToken("abc", pos, 3, token), tkName);
  EXPECT_EQ(token, "");
  EXPECT_EQ(pos, 3u);
  // len limits the lexer even when the buffer is longer.
  pos = 0;
  EXPECT_EQ(test::ErrorOf([&] { ReadToken("\"ab\"", pos, 3, token); }), "Unterminated attribute");

  pos = 0;
  EXPECT_EQ(ReadCData("x]]>y", pos, 5), "x");
  EXPECT_EQ(pos, 4u);
  pos = 0;
  EXPECT_EQ(ReadComment("c-->", pos, 4), "c");
  EXPECT_EQ(pos, 4u);
  pos = 0;
  EXPECT_EQ(ReadText("a&amp;b<c", pos, 9), "a&b");
  EXPECT_EQ(pos, 7u);
  pos = 0;
  SkipBlanks(std::string("\0 \t\x20x", 5), pos, 5);
  EXPECT_EQ(pos, 4u);
}

// A document to be written back: read whole, then written and read again.
// Gives the text written, or "ERROR: " and the message.
std::string WriteBack(std::string_view text) {
  try {
    auto tree = CreateWhole(text);
    const std::string written = tree->GetXML();
    const std::string image = TreeImage(tree.get());
    tree.reset();
    CheckReadsBack(written, image);
    return written;
  } catch (const EXMLError& e) {
    return "ERROR: " + e.Message();
  }
}

TEST(XMLParser, WritingBackLosesNothing) {
  const ParseCase cases[] = {
      {"<a/>", "<a/>"},
      {"<a/> \r\n<!-- c --> <!---->\t", "<a/>"},
      {"<a><b>t", "<a><b>t</b></a>"},
      {"<a/><b/>", "ERROR: XML document has content after its root element"},
      {"<a/>x", "ERROR: XML document has content after its root element"},
      {"<a/><!-- c", "ERROR: XML document has content after its root element"},
      {"<a/><?p?>", "ERROR: XML document has content after its root element"},
      // A document type stands where the root should: it is read as an element
      // without a name.
      {"<!DOCTYPE a><a/>", "ERROR: XML document has an element without a name"},
      {"<?xml version=\"1.0\"?><!-- c --><!DOCTYPE a [<!ENTITY e \"x\">]><a/>",
       "ERROR: XML document has an element without a name"},
      {"<a><!x/></a>", "ERROR: XML document has an element without a name"},
      // End tags with blanks before their ">", inside the root and at its end.
      {"<r><a></a ></r>", "<r><a/></r>"},
      {"<a><b>1</b\n></a >\r\n", "<a><b>1</b></a>"},
      {"<a>1</a\t>  <!-- c -->", "<a>1</a>"},
  };
  for (const auto& c : cases) EXPECT_EQ(WriteBack(c.input), c.expected) << c.input;
}

TEST(XMLParser, ATreeThatWouldNotReadBackIsRefused) {
  auto tree = TXMLNode::Create("<a><![CDATA[x]]></a>");
  tree->SetValue("a", "p]]>q");
  const std::string image = TreeImage(tree.get());
  EXPECT_EQ(test::ErrorOf([&] { CheckReadsBack(tree->GetXML(), image); }),
            "XML document would not read back as written");
  // Two texts side by side read back as one.
  auto two = TXMLNode::Create("<a>x</a>");
  two->ChildNodes->AddNode({}, "y", ntText);
  EXPECT_EQ(test::ErrorOf([&] { CheckReadsBack(two->GetXML(), TreeImage(two.get())); }),
            "XML document would not read back as written");
  // A text without a byte is not written and does not count.
  auto empty = TXMLNode::Create("<a/>");
  empty->ChildNodes->AddNode({}, {}, ntText);
  EXPECT_EQ(empty->GetXML(), "<a></a>");
  EXPECT_EQ(test::ErrorOf([&] { CheckReadsBack(empty->GetXML(), TreeImage(empty.get())); }), "(no error)");
  // An empty first text before more text counts: written as nothing, the
  // element's text would read back as the later piece.
  auto mixed = TXMLNode::Create("<p>Hello <b>world</b>, bye</p>");
  mixed->SetValue("p", "");
  EXPECT_EQ(test::ErrorOf([&] { CheckReadsBack("<p><b>world</b>, bye</p>", TreeImage(mixed.get())); }),
            "XML document would not read back as written");
  EXPECT_EQ(test::ErrorOf([&] { CheckReadsBack(mixed->GetXML(), TreeImage(mixed.get())); }), "(no error)");
  // Without text after it, it is not written and does not count.
  auto last = TXMLNode::Create("<p>Hello <b>world</b></p>");
  last->SetValue("p", "");
  EXPECT_EQ(test::ErrorOf([&] { CheckReadsBack("<p><b>world</b></p>", TreeImage(last.get())); }), "(no error)");
  // Another tree's text is no match.
  EXPECT_EQ(test::ErrorOf([&] { CheckReadsBack("<a>y</a>", TreeImage(TXMLNode::Create("<a>x</a>").get())); }),
            "XML document would not read back as written");
}

// A value set on an element whose text comes in pieces between its children
// reads back as set, the empty value too.
TEST(XMLParser, AValueSetOnMixedContentReadsBackAsSet) {
  const struct {
    const char* doc;
    const char* path;
    const char* value;
    const char* written;
  } cases[] = {
      {"<p>Hello <b>world</b>, bye</p>", "p", "", "<p><![CDATA[]]><b>world</b>, bye</p>"},
      {"<p>Hello <b>world</b>, bye</p>", "p", "Hi", "<p>Hi<b>world</b>, bye</p>"},
      {"<p>Hello <b>world</b>, bye</p>", "p", " ", "<p>&#32;<b>world</b>, bye</p>"},
      {"<r><p>1<b/><![CDATA[2]]></p></r>", "r/p", "", "<r><p><![CDATA[]]><b/><![CDATA[2]]></p></r>"},
      {"<p><![CDATA[x]]><b/>y</p>", "p", "", "<p><![CDATA[]]><b/>y</p>"},
      {"<p>a<!-- c -->z</p>", "p", "", "<p><![CDATA[]]><!-- c -->z</p>"},
      {"<p>a<!-- c -->z</p>", "p/@k", "", "<p>a<!-- c -->z</p>"},
      // No text after it: the empty text is not written.
      {"<p>Hello <b>world</b></p>", "p", "", "<p><b>world</b></p>"},
      {"<p><b>world</b>, bye</p>", "p", "", "<p><b>world</b></p>"},
  };
  for (const auto& c : cases) {
    std::string written;
    try {
      auto tree = CreateWhole(c.doc);
      tree->SetValue(c.path, c.value);
      written = tree->GetXML();
      CheckReadsBack(written, TreeImage(tree.get()));
    } catch (const EXMLError& e) {
      written = "ERROR: " + e.Message();
    }
    EXPECT_EQ(written, c.written) << c.doc << " " << c.path;
    EXPECT_EQ(TXMLNode::Create(written)->GetValue(c.path), c.value) << c.doc << " " << c.path;
  }
}

}  // namespace
}  // namespace zv

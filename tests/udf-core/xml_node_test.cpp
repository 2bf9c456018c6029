/*
 * Checks how the XML tree is built, queried, edited and written back, and how its escaping works.
 * Each test builds a tree with TXMLNode::Create and edits it through nodes and their lists. It
 * then compares GetXML output with exact strings and often reads the written text back to confirm
 * nothing changed. The escape tests pair EscapeText and EscapeAttribute with their Unescape
 * counterparts. They also use iconv to check that numeric references follow the Windows-1251 code
 * page.
 */
#include <gtest/gtest.h>

#include <iconv.h>

#include <string>

#include "core/xmls.h"
#include "test_util.h"

namespace zv {
namespace {

using test::ErrorOf;

TEST(XMLNode, ListIndexErrors) {
  auto doc = TXMLNode::Create("<a x=\"1\"/>");
  // An attribute node has no child or attribute lists, yet Child still reports an index error
  // rather than failing on null. Its Parent is the owning element.
  TXMLNode* attr = doc->Attributes->Get(0);
  EXPECT_EQ(ErrorOf([&] { attr->Child(0); }), "List index out of bounds (0)");
  EXPECT_EQ(ErrorOf([&] { doc->Child(0); }), "List index out of bounds (0)");
  EXPECT_EQ(ErrorOf([&] { doc->Child(-1); }), "List index out of bounds (-1)");
  EXPECT_EQ(ErrorOf([&] { doc->Attributes->Get(1); }), "List index out of bounds (1)");
  EXPECT_EQ(attr->ChildCount(), 0);
  EXPECT_EQ(attr->ChildNodes, nullptr);
  EXPECT_EQ(attr->Attributes, nullptr);
  EXPECT_EQ(attr->Parent, doc.get());
}

TEST(XMLNode, GetText) {
  struct Case {
    const char* doc;
    const char* text;
  };
  const Case cases[] = {
      {"<a>x<b/>y</a>", "x"},               // only the first text counts
      {"<a><![CDATA[c]]>t</a>", "c"},
      {"<a><b>t</b></a>", ""},
      {"<a><!--c--></a>", ""},
  };
  // Only the element's own first text or CDATA child is returned; text nested in a child element
  // or a comment gives "".
  for (const Case& c : cases) EXPECT_EQ(TXMLNode::Create(c.doc)->GetText(), c.text) << c.doc;

  auto doc = TXMLNode::Create("<a><!-- note --></a>");
  TXMLNode* comment = doc->Child(0);
  EXPECT_EQ(comment->GetText(), " note ");
  // SetText on a comment node leaves the written XML untouched.
  comment->SetText("changed");  // comments keep their text
  EXPECT_EQ(doc->GetXML(), "<a><!-- note --></a>");
}

TEST(XMLNode, SetTextAndAttributes) {
  struct Case {
    const char* doc;
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"<a><b/></a>", "v", "<a><b/>v</a>"},
      {"<a/>", "", "<a></a>"},
      {"<a>x<b/>y</a>", "z", "<a>z<b/>y</a>"},
      {"<a><![CDATA[c]]></a>", "d<", "<a><![CDATA[d<]]></a>"},
      {"<a/>", "x & <y> ]]>", "<a>x &amp; &lt;y> ]]&gt;</a>"},
      // Text that the reader would drop or trim keeps one blank as a reference.
      {"<a/>", " \t", "<a>&#32;\t</a>"},
      {"<a><!--c--></a>", "\r\nx", "<a><!--c-->&#13;\nx</a>"},
  };
  // Each case checks the written form and that reading it back gives the exact text set, so
  // escaping and blank protection round-trip.
  for (const Case& c : cases) {
    auto doc = TXMLNode::Create(c.doc);
    doc->SetText(c.text);
    EXPECT_EQ(doc->GetXML(), c.expected) << c.doc;
    EXPECT_EQ(TXMLNode::Create(c.expected)->GetText(), c.text) << c.doc;
  }

  // With duplicate attributes, lookup takes the first. SetAttribute with "" then removes that
  // first id, leaving id="3".
  auto doc = TXMLNode::Create("<a id=\"1\" x=\"2\" id=\"3\"/>");
  EXPECT_EQ(doc->Attributes->FindByName("id")->Value, "1");  // duplicates: the first wins
  doc->SetAttribute("id", "");
  EXPECT_EQ(doc->GetXML(), "<a x=\"2\" id=\"3\"/>");
  // Removing an attribute that is absent changes nothing.
  doc->SetAttribute("missing", "");
  EXPECT_EQ(doc->GetXML(), "<a x=\"2\" id=\"3\"/>");
  doc->SetAttribute("x", "q\"<&");
  // A new attribute is appended after the existing ones. Values are escaped on output: quote, "<"
  // and "&".
  doc->SetAttribute("new", "n");
  EXPECT_EQ(doc->GetXML(), "<a x=\"q&quot;&lt;&amp;\" id=\"3\" new=\"n\"/>");
}

TEST(XMLNode, FindByAttributeAndName) {
  auto doc = TXMLNode::Create(
      "<r><item code=\"1\"/><other/><item/><item code=\"\"/><item code=\"2\"/></r>");
  const TXMLNodeList& items = *doc->ChildNodes;
  // An item with no code attribute matches the empty value. items[2] is found before items[3], so
  // list order decides.
  EXPECT_EQ(items.FindByAttribute("item", "code", ""), items[2]);
  EXPECT_EQ(items.FindByAttribute("item", "code", "2"), items[4]);
  EXPECT_EQ(items.FindByAttribute("item", "code", "3"), nullptr);
  // Without the IgnoreCase flag, element names compare case-sensitively.
  EXPECT_EQ(items.FindByAttribute("ITEM", "code", "1"), nullptr);
  EXPECT_EQ(items.FindByName("other"), items[1]);
  EXPECT_EQ(items.FindByName("OTHER"), nullptr);

  // The second argument turns on case-blind look-ups, and parsed children inherit the flag.
  auto folded = TXMLNode::Create("<r><\xC9\xEE\xE6/></r>", true);  // case-blind look-ups
  EXPECT_TRUE(folded->Child(0)->IgnoreCase);
  EXPECT_EQ(folded->ChildNodes->FindByName("\xE9\xEE\xE6"), folded->Child(0));
}

TEST(XMLNode, ListOperations) {
  auto doc = TXMLNode::Create("<r><a/><b/></r>");
  TXMLNode* a = doc->Child(0);
  doc->ChildNodes->DeleteNode(a);
  EXPECT_EQ(doc->GetXML(), "<r><b/></r>");
  TXMLNode* c = doc->ChildNodes->AddNode("c", "", ntElement);
  EXPECT_EQ(c->Parent, doc.get());
  // A text node is written bare and a comment node as <!--k-->; the names given are not written.
  doc->ChildNodes->AddNode("", "t", ntText);
  doc->ChildNodes->AddNode("#comment", "k", ntComment);
  EXPECT_EQ(doc->GetXML(), "<r><b/><c/>t<!--k--></r>");
  // An inserted document root keeps no parent and belongs to the list.
  TXMLNode* inserted = doc->ChildNodes->Append(TXMLNode::Create("<?xml v=\"1\"?><i/>"));
  EXPECT_EQ(inserted->Parent, nullptr);
  EXPECT_EQ(doc->GetXML(), "<r><b/><c/>t<!--k--><?xml v=\"1\" ?><i/></r>");
  // After FreeNodes the element has no children and is written self-closing.
  doc->ChildNodes->FreeNodes();
  EXPECT_EQ(doc->GetXML(), "<r/>");
}

TEST(XMLNode, DeepTreesAreWrittenAndFreedWithoutRecursion) {
  // Far deeper than any thread stack would allow with one frame per level.
  auto root = TXMLNode::Create("<d/>");
  TXMLNode* n = root.get();
  const int levels = 200000;
  // n always points at the deepest node, so each pass adds one level: 200001 nested elements in
  // all.
  for (int i = 0; i < levels; ++i) n = n->ChildNodes->AddNode("d", "", ntElement);
  n->SetText("x");
  const std::string xml = root->GetXML();
  // Each of the levels + 1 elements writes "<d>" and "</d>", 3 + 4 = 7 bytes, plus the single "x":
  // (200000 + 1) * 7 + 1 bytes.
  EXPECT_EQ(xml.size(), static_cast<std::size_t>(levels + 1) * 7 + 1);
  EXPECT_EQ(xml.substr(0, 6), "<d><d>");
  root.reset();  // must not overflow the stack
}

TEST(XMLEscape, Table) {
  struct Case {
    const char* value;
    const char* text;       // EscapeText
    const char* attribute;  // EscapeAttribute
  };
  // Text escaping leaves quotes alone and escapes ">" only after "]]". Attribute escaping escapes
  // the double quote but not ">".
  const Case cases[] = {
      {"a<b>&", "a&lt;b>&amp;", "a&lt;b>&amp;"},
      {"\"'", "\"'", "&quot;'"},
      {"]]>", "]]&gt;", "]]>"},
      {"] ]>]>", "] ]>]>", "] ]>]>"},
      {"&amp;", "&amp;amp;", "&amp;amp;"},
      // A reference to a character that Windows-1251 lacks stays as written.
      {"&#x4E2D;&#20013;", "&#x4E2D;&#20013;", "&#x4E2D;&#20013;"},
      // One that the code page holds, or one of no character, is plain text.
      {"&#65;&#0;&#xD800;&#X41;&#x;&#12", "&amp;#65;&amp;#0;&amp;#xD800;&amp;#X41;&amp;#x;&amp;#12",
       "&amp;#65;&amp;#0;&amp;#xD800;&amp;#X41;&amp;#x;&amp;#12"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EscapeText(c.value), c.text) << c.value;
    EXPECT_EQ(EscapeAttribute(c.value), c.attribute) << c.value;
    EXPECT_EQ(UnescapeText(EscapeText(c.value)), c.value);
    EXPECT_EQ(UnescapeAttribute(EscapeAttribute(c.value)), c.value);
  }
  // Named and numeric references are decoded. An unknown entity such as &nbsp; and an unterminated
  // &amp stay as written.
  EXPECT_EQ(UnescapeText("&lt;&gt;&amp;&quot;&apos;&#9;&#x41;&#1025;&nbsp;&amp"),
            "<>&\"'\tA\xA8&nbsp;&amp");
}

TEST(XMLEscape, ReferencesFollowTheCodePage) {
  // Every character of Windows-1251 decodes from its reference to its byte; the
  // one unassigned byte has no reference.
  iconv_t cd = iconv_open("UTF-32LE", "CP1251");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  for (int b = 0x80; b <= 0xFF; ++b) {
    char in[1] = {static_cast<char>(b)};
    unsigned char out[4] = {};
    char* ip = in;
    char* op = reinterpret_cast<char*>(out);
    std::size_t il = 1, ol = 4;
    // A failed conversion leaves the descriptor's state undefined; calling iconv with null buffers
    // resets it before the next byte.
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1)) {
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      // Only one byte in 0x80 to 0xFF may fail to convert, and it must be 0x98.
      EXPECT_EQ(b, 0x98);
      continue;
    }
    // out holds one little-endian UTF-32 code point. out[3] is cast to unsigned so the 24-bit
    // shift of a byte of 0x80 or more cannot overflow a signed int.
    const unsigned cp = out[0] | out[1] << 8 | out[2] << 16 | static_cast<unsigned>(out[3]) << 24;
    const std::string dec = "&#" + std::to_string(cp) + ";";
    EXPECT_EQ(UnescapeText(dec), std::string(1, static_cast<char>(b))) << std::hex << b;
  }
  iconv_close(cd);
  // Byte 0x98 has no code point, so its decimal and hex references stay as literal text.
  EXPECT_EQ(UnescapeText("&#152;&#x98;"), "&#152;&#x98;");
}

TEST(XMLEscape, ValuesSurviveARoundTrip) {
  struct Case {
    const char* doc;
    const char* value;  // text of a, or value of attribute v
    const char* xml;
  };
  const Case cases[] = {
      {"<a v=\"a&lt;b\"/>", "a<b", "<a v=\"a&lt;b\"/>"},
      {"<a>x &amp; y</a>", "x & y", "<a>x &amp; y</a>"},
      {"<a>&lt;b&gt;</a>", "<b>", "<a>&lt;b></a>"},
      {"<a v=\"&gt;&apos;&quot;\"/>", ">'\"", "<a v=\">'&quot;\"/>"},
      {"<a>&#x4E2D;</a>", "&#x4E2D;", "<a>&#x4E2D;</a>"},
      {"<a>&#1040;</a>", "\xC0", "<a>\xC0</a>"},
      {"<a>&#0;</a>", "&#0;", "<a>&amp;#0;</a>"},
  };
  for (const Case& c : cases) {
    auto doc = TXMLNode::Create(c.doc);
    // The value comes from the first attribute when there is one, otherwise from the element's
    // text.
    const std::string value =
        doc->Attributes->Count() ? std::string(doc->Attributes->Get(0)->Value) : doc->GetText();
    EXPECT_EQ(value, c.value) << c.doc;
    EXPECT_EQ(doc->GetXML(), c.xml) << c.doc;
    // Writing, reading and writing again must reproduce the same XML exactly.
    EXPECT_EQ(TXMLNode::Create(c.xml)->GetXML(), c.xml);
  }
}

TEST(XMLEscape, CDataHoldingItsEndIsSplit) {
  auto doc = TXMLNode::Create("<a><![CDATA[x]]></a>");
  doc->SetText("1]]>2]]>");
  const std::string xml = doc->GetXML();
  // Each "]]>" is cut between "]]" and ">". One CDATA section ends after "]]" and the next starts
  // with ">", so no section holds its own terminator.
  EXPECT_EQ(xml, "<a><![CDATA[1]]]]><![CDATA[>2]]]]><![CDATA[>]]></a>");
  auto again = TXMLNode::Create(xml);
  std::string joined;
  // Joining the values of all re-read CDATA children restores the original text.
  for (const TXMLNode* c : *again->ChildNodes) joined += c->Value;
  EXPECT_EQ(joined, "1]]>2]]>");
  EXPECT_EQ(again->GetXML(), xml);
}

}  // namespace
}  // namespace zv

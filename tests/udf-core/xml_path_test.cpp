#include <gtest/gtest.h>

#include <string>

#include "core/xmls.h"
#include "test_util.h"

namespace zv {
namespace {

using test::ErrorOf;

// A root doc with two items: code 1 holding n "a", code 2 holding n "b".
const char kDoc[] =
    "<doc><item code=\"1\"><n>a</n></item><item code=\"2\"><n>b</n></item></doc>";
const std::string kItems = "<item code=\"1\"><n>a</n></item><item code=\"2\"><n>b</n></item>";

std::string Wrap(const std::string& inner) { return "<doc>" + kItems + inner + "</doc>"; }

struct GetCase {
  const char* doc;       // nullptr: the document above
  const char* path;
  std::string value;     // GetValue, or "ERROR: " and the message
  std::string after;     // the document afterwards; empty: unchanged
};

TEST(XMLPath, GetValue) {
  const GetCase cases[] = {
      {nullptr, "doc/item/n", "a", ""},
      {nullptr, "item/n", "a", ""},
      {nullptr, "/item/n", "a", ""},
      {nullptr, "item[1]/n", "b", ""},
      {nullptr, "item[ 1 ]/n", "b", ""},
      {nullptr, "item[0x1]/n", "b", ""},
      {nullptr, "item[0]/n", "a", ""},
      {nullptr, "item[last()]/n", "b", ""},
      {nullptr, "item[@code=2]/n", "b", ""},
      {nullptr, "item[@code=\"2\"]/n", "b", ""},
      {nullptr, "*[@code=2]/n", "b", ""},
      {nullptr, "[@code=2]/n", "b", ""},
      {nullptr, "item[n=a]/@code", "1", ""},
      {nullptr, "item[n=b]/@code/ignored", "2", ""},
      {nullptr, "//n", "a", ""},
      {nullptr, ".//n", "a", ""},
      {nullptr, "item/.//n", "a", ""},
      {nullptr, "item///n", "a", ""},
      {nullptr, "item//n", "a", ""},
      {nullptr, "doc", "", ""},
      {nullptr, "", "", ""},
      {nullptr, "item[code=2]/n", "", ""},         // without "@": a child element code
      {nullptr, "item[n=a/b]/@code", "", ""},      // the step ends at "/"
      {nullptr, "item[n=a]b]/@code", "1", ""},     // the bracket ends at the first "]"
      {nullptr, "item[@code=3]/n", "", ""},
      {nullptr, "item[x]/n", "", ""},              // no form: skipped, n is read under the root
      {nullptr, "item[2]/n", "", Wrap("<item/>")},  // appends even in a read
      {nullptr, "item[3]", "", Wrap("<item/><item/>")},
      {nullptr, "z[0]", "", ""},
      {nullptr, "z", "", ""},
      {nullptr, "..", "", ""},
      {nullptr, "item/../item[1]/n", "b", ""},
      {nullptr, "item/./n", "a", ""},
      {nullptr, "item[]/n", "", ""},               // equals "n": the root has none
      {nullptr, "item[/n", "", ""},                // "[" without "]": skipped, then n under the root
      {nullptr, "item[1a]/n", "ERROR: '1a' is not a valid integer value", ""},
      {nullptr, "item[99999999999]/n", "ERROR: '99999999999' is not a valid integer value", ""},
      {nullptr, "item/@code", "1", ""},
      {nullptr, "item/@none", "", ""},
      {nullptr, "document/x", "", ""},             // "ument/x" is read
      // The root's name is taken out wherever it first occurs.
      {"<doc><x>1<doc>2</doc></x></doc>", "x/doc", "1", ""},
      // In a condition, sub loses the candidate's own name too.
      {"<doc><item><code>4</code></item><item><code>5</code></item></doc>", "item[itemcode=5]/code",
       "5", ""},
      // "[n]" without a name counts every child, text included.
      {"<doc>t<a>1</a>u<b>2</b></doc>", "[1]", "1", ""},
      {"<doc>t<a>1</a>u<b>2</b></doc>", "[last()]", "2", ""},
      {"<doc>t<a>1</a></doc>", "[3]", "", "<doc>t<a>1</a></></></doc>"},
      {"<doc>t</doc>", "[0]", "t", ""},
      {"<doc><![CDATA[c]]></doc>", "", "c", ""},
  };
  for (const GetCase& c : cases) {
    const std::string source = c.doc ? c.doc : kDoc;
    auto doc = TXMLNode::Create(source);
    std::string value;
    try {
      value = doc->GetValue(c.path);
    } catch (const EXMLError& e) {
      value = "ERROR: " + e.Message();
    }
    EXPECT_EQ(value, c.value) << c.path;
    EXPECT_EQ(doc->GetXML(), c.after.empty() ? source : c.after) << c.path;
  }
}

struct SetCase {
  const char* path;
  const char* value;
  std::string expected;  // the document afterwards, or "ERROR: " and the message
};

TEST(XMLPath, SetValue) {
  const SetCase cases[] = {
      {"doc/item/@code", "7", "<doc><item code=\"7\"><n>a</n></item><item code=\"2\"><n>b</n></item></doc>"},
      {"doc/item/@code", "", "<doc><item><n>a</n></item><item code=\"2\"><n>b</n></item></doc>"},
      {"doc/item/@new", "<\"&>", "<doc><item code=\"1\" new=\"&lt;&quot;&amp;>\"><n>a</n></item><item code=\"2\"><n>b</n></item></doc>"},
      {"doc/x/y", "v", Wrap("<x><y>v</y></x>")},
      {"x/y", "v", Wrap("<x><y>v</y></x>")},
      {"doc/item[7]/n", "v", Wrap("<item/><item/><item/><item/><item/><item><n>v</n></item>")},
      {"doc/item[1]/n", "c&d", "<doc><item code=\"1\"><n>a</n></item><item code=\"2\"><n>c&amp;d</n></item></doc>"},
      {"doc/item[@code=2]/n", "z", "<doc><item code=\"1\"><n>a</n></item><item code=\"2\"><n>z</n></item></doc>"},
      {"doc/item[@code=3]/n", "z", kDoc},
      {"doc/item[last()]/m", "z",
       "<doc><item code=\"1\"><n>a</n></item><item code=\"2\"><n>b</n><m>z</m></item></doc>"},
      {"doc/z[0]", "v", kDoc},
      {"//n", "v", kDoc},
      {"doc/item/.//n", "v", kDoc},
      {"doc", "v", Wrap("v")},
      {"doc/item/n", "", "<doc><item code=\"1\"><n></n></item><item code=\"2\"><n>b</n></item></doc>"},
      {"doc/..", "v", kDoc},
      // Only a leading root name is removed: the child doc of the root's child x.
      {"x/doc", "v", Wrap("<x><doc>v</doc></x>")},
      {"document/x", "v", Wrap("<ument><x>v</x></ument>")},
      // Names written into the document must be names.
      {"doc/a b", "v", "ERROR: 'a b' is not a valid XML name"},
      {"doc/a<b", "v", "ERROR: 'a<b' is not a valid XML name"},
      {"doc/item/@a=\"x\" b", "v", "ERROR: 'a=\"x\" b' is not a valid XML name"},
      {"doc/@", "v", "ERROR: '' is not a valid XML name"},
      {"doc/@a b", "", kDoc},  // removing writes nothing
      {"doc/*", "v", "ERROR: '*' is not a valid XML name"},
      {"doc/[5]", "v", "ERROR: '' is not a valid XML name"},
      {"doc/item[0]/#comment", "v", "ERROR: '#comment' is not a valid XML name"},
      {"doc/item[2]/n", "v", Wrap("<item><n>v</n></item>")},
  };
  for (const SetCase& c : cases) {
    auto doc = TXMLNode::Create(kDoc);
    std::string result;
    try {
      doc->SetValue(c.path, c.value);
      result = doc->GetXML();
    } catch (const EXMLError& e) {
      result = "ERROR: " + e.Message();
      // A refused step adds nothing.
      EXPECT_EQ(doc->GetXML(), kDoc) << c.path;
    }
    EXPECT_EQ(result, c.expected) << c.path;
  }
}

TEST(XMLPath, SearchesWithinAWriteAppendOnlyNamedElements) {
  // A search is a read, but within a call that writes it may not append
  // elements without a name; a plain read keeps doing so.
  auto doc = TXMLNode::Create("<doc><item>t</item></doc>");
  EXPECT_EQ(ErrorOf([&] { doc->SetValue("//[4]", "v"); }), "'' is not a valid XML name");
  EXPECT_EQ(doc->GetXML(), "<doc><item>t</item></doc>");
  doc->SetValue("//item[1]", "v");  // a search sets nothing, but may append named elements
  EXPECT_EQ(doc->GetXML(), "<doc><item>t</item><item/></doc>");
  auto read = TXMLNode::Create("<doc><item>t</item></doc>");
  EXPECT_EQ(read->GetValue("//[1]"), "");
  EXPECT_EQ(read->GetXML(), "<doc><item>t</item></></doc>");
}

TEST(XMLPath, AppendingIsBounded) {
  auto doc = TXMLNode::Create(kDoc);
  const std::string message = "XML path would add more than 10000 elements";
  EXPECT_EQ(ErrorOf([&] { doc->GetValue("item[200000000]"); }), message);
  EXPECT_EQ(ErrorOf([&] { doc->SetValue("doc/item[2147483647]/n", "v"); }), message);
  EXPECT_EQ(ErrorOf([&] { doc->SearchPath("item[10002]"); }), message);
  EXPECT_EQ(doc->GetXML(), kDoc);
  // The bound is per call: 10000 in one call is allowed.
  EXPECT_EQ(doc->GetValue("item[10001]/n"), "");
  EXPECT_EQ(doc->ChildCount(), 10002);
  // ... and counts every element the call adds.
  auto other = TXMLNode::Create(kDoc);
  EXPECT_EQ(ErrorOf([&] { other->SetValue("doc/item[9999]/../y/../z/../w", "v"); }),
            "XML path would add more than 10000 elements");
}

TEST(XMLPath, CreatedNestingIsBounded) {
  auto doc = TXMLNode::Create("<doc/>");
  std::string path = "doc";
  for (int i = 0; i < 510; ++i) path += "/e";
  doc->SetValue(path, "v");  // 511 levels below the root's level: still parseable
  const std::string xml = doc->GetXML();
  EXPECT_EQ(TXMLNode::Create(xml)->GetXML(), xml);
  EXPECT_EQ(ErrorOf([&] { doc->SetValue(path + "/e/e", "v"); }),
            "XML nesting is deeper than 512 levels");
}

TEST(XMLPath, WorkIsBounded) {
  // Nested searches multiply: each level searches the whole tree again.
  std::string xml;
  for (int i = 0; i < 400; ++i) xml += "<a>";
  auto doc = TXMLNode::Create(xml);
  EXPECT_EQ(ErrorOf([&] { doc->GetValue("//a///a///a///x"); }), "XML path needs too much work");
  EXPECT_EQ(doc->GetValue("//a///x"), "");  // one nesting level stays well inside
}

TEST(XMLPath, GetPathFindNodeAndRoot) {
  auto doc = TXMLNode::Create(kDoc);
  TXMLNode* first = doc->Child(0);
  TXMLNode* second = doc->Child(1);
  TXMLNode* code2 = second->Attributes->FindByName("code");
  EXPECT_EQ(code2->GetPath("/"), "doc/item[1]/@code");
  EXPECT_EQ(first->GetPath("/"), "doc/item");
  EXPECT_EQ(doc->GetPath("/"), "doc");
  EXPECT_EQ(second->Child(0)->GetPath("/"), "doc/item[1]/n");
  EXPECT_EQ(second->Child(0)->Child(0)->GetPath("."), "doc.item[1].n.");
  EXPECT_EQ(second->SiblingIndex(), "[1]");
  EXPECT_EQ(first->SiblingIndex(), "");
  EXPECT_EQ(code2->SiblingIndex(), "");
  EXPECT_EQ(second->Child(0)->Root(), doc.get());
  // Each path resolves back to its node.
  EXPECT_EQ(doc->SelectNode(code2->GetPath("/")), code2);
  EXPECT_EQ(doc->SelectNode(second->Child(0)->GetPath("/")), second->Child(0));
  EXPECT_EQ(doc->SelectNode(doc->GetPath("/")), doc.get());

  EXPECT_EQ(doc->FindNode("item", "code", "2"), second);
  EXPECT_EQ(doc->FindNode("item", "code", ""), nullptr);  // both carry a code
  EXPECT_EQ(doc->FindNode("n", "x", ""), first->Child(0));
  EXPECT_EQ(doc->FindNode("doc", "", ""), nullptr);        // never the node itself
  EXPECT_EQ(code2->FindNode("item", "code", "2"), nullptr);

  // All children of a node are tested before the search goes into any of them.
  auto order = TXMLNode::Create("<r><a><b k=\"1\"/></a><b k=\"1\"/></r>");
  EXPECT_EQ(order->FindNode("b", "k", "1")->GetPath("/"), "r/b");
  auto deeper = TXMLNode::Create("<r><a><b k=\"1\"><c k=\"2\"/></b></a><d><c k=\"2\"/></d></r>");
  EXPECT_EQ(deeper->FindNode("c", "k", "2")->GetPath("/"), "r/a/b/c");
}

TEST(XMLPath, SearchOrderIsPreOrder) {
  auto doc = TXMLNode::Create("<r><a><x>1</x></a><x>2</x></r>");
  EXPECT_EQ(doc->GetValue("//x"), "2");  // the root itself has a child x
  auto nested = TXMLNode::Create("<r><a><b><x>1</x></b></a><c><x>2</x></c></r>");
  EXPECT_EQ(nested->GetValue("//x"), "1");
  EXPECT_EQ(nested->SearchPath("x")->GetText(), "1");
  EXPECT_EQ(nested->GetValue("c//x"), "2");  // "//" after a step is an empty step
}

TEST(XMLPath, ResolvePathModes) {
  auto doc = TXMLNode::Create(kDoc);
  // Create mode returns the node whose attribute was set, without setting its text.
  TXMLNode* item = doc->ResolvePath("item/@k", true, "v");
  EXPECT_EQ(item, doc->Child(0));
  EXPECT_EQ(item->GetText(), "");
  EXPECT_EQ(doc->ResolvePath("item/@k")->Value, "v");
  EXPECT_EQ(doc->ResolvePath("doc/item"), nullptr);  // no root-name removal here
  EXPECT_EQ(doc->SelectNode("doc/item"), doc->Child(0));
}

}  // namespace
}  // namespace zv

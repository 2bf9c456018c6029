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

enum Op { kGet, kSet, kPathOf, kFind };

struct PathCase {
  Op op;
  const char* doc;       // nullptr: the document above
  const char* path;      // kFind: element name, "|", attribute name, "|", value
  const char* value;     // kSet: the value set
  std::string expected;  // kGet: the value read; kSet: the document afterwards;
                         // kPathOf: GetPath of the node at path; kFind: GetPath of
                         // the node found or "(none)"; or "ERROR: " and the message
  std::string after;     // kGet: the document afterwards; empty: unchanged
};

std::string RunCase(const PathCase& c, TXMLNode* doc) {
  try {
    switch (c.op) {
      case kGet:
        return doc->GetValue(c.path);
      case kSet:
        doc->SetValue(c.path, c.value);
        return doc->GetXML();
      case kPathOf: {
        TXMLNode* n = doc->SelectNode(c.path);
        return n ? n->GetPath("/") : "(none)";
      }
      case kFind: {
        const std::string triple = c.path;
        const std::size_t bar1 = triple.find('|'), bar2 = triple.find('|', bar1 + 1);
        TXMLNode* n = doc->FindNode(triple.substr(0, bar1), triple.substr(bar1 + 1, bar2 - bar1 - 1),
                                    triple.substr(bar2 + 1));
        return n ? n->GetPath("/") : "(none)";
      }
    }
  } catch (const EXMLError& e) {
    return "ERROR: " + e.Message();
  }
  return {};
}

TEST(XMLPath, FixtureTable) {
  const PathCase cases[] = {
      // GetValue: path -> value (and the document afterwards when it changed).
      {kGet, nullptr, "doc/item/n", "", "a", ""},
      {kGet, nullptr, "item/n", "", "a", ""},
      {kGet, nullptr, "/item/n", "", "a", ""},
      {kGet, nullptr, "item[1]/n", "", "b", ""},
      {kGet, nullptr, "item[ 1 ]/n", "", "b", ""},
      {kGet, nullptr, "item[0x1]/n", "", "b", ""},
      {kGet, nullptr, "item[0]/n", "", "a", ""},
      {kGet, nullptr, "item[last()]/n", "", "b", ""},
      {kGet, nullptr, "item[@code=2]/n", "", "b", ""},
      {kGet, nullptr, "item[@code=\"2\"]/n", "", "b", ""},
      {kGet, nullptr, "*[@code=2]/n", "", "b", ""},
      {kGet, nullptr, "[@code=2]/n", "", "b", ""},
      {kGet, nullptr, "item[n=a]/@code", "", "1", ""},
      {kGet, nullptr, "item[n=b]/@code/ignored", "", "2", ""},
      {kGet, nullptr, "//n", "", "a", ""},
      {kGet, nullptr, ".//n", "", "a", ""},
      {kGet, nullptr, "item/.//n", "", "a", ""},
      {kGet, nullptr, "item///n", "", "a", ""},
      {kGet, nullptr, "item//n", "", "a", ""},
      {kGet, nullptr, "doc", "", "", ""},
      {kGet, nullptr, "", "", "", ""},
      {kGet, nullptr, "item[code=2]/n", "", "", ""},         // without "@": a child element code
      {kGet, nullptr, "item[n=a/b]/@code", "", "", ""},      // the step ends at "/"
      {kGet, nullptr, "item[n=a]b]/@code", "", "1", ""},     // the bracket ends at the first "]"
      {kGet, nullptr, "item[@code=3]/n", "", "", ""},
      {kGet, nullptr, "item[x]/n", "", "", ""},              // no form: skipped, n is read under the root
      {kGet, nullptr, "item[2]/n", "", "", Wrap("<item/>")},  // appends even in a read
      {kGet, nullptr, "item[3]", "", "", Wrap("<item/><item/>")},
      {kGet, nullptr, "z[0]", "", "", ""},
      {kGet, nullptr, "z", "", "", ""},
      {kGet, nullptr, "..", "", "", ""},
      {kGet, nullptr, "item/../item[1]/n", "", "b", ""},
      {kGet, nullptr, "item/./n", "", "a", ""},
      {kGet, nullptr, "item[]/n", "", "", ""},               // equals "n": the root has none
      {kGet, nullptr, "item[/n", "", "", ""},                // "[" without "]": skipped, then n under the root
      {kGet, nullptr, "item[1a]/n", "", "ERROR: '1a' is not a valid integer value", ""},
      {kGet, nullptr, "item[99999999999]/n", "", "ERROR: '99999999999' is not a valid integer value", ""},
      {kGet, nullptr, "item/@code", "", "1", ""},
      {kGet, nullptr, "item/@none", "", "", ""},
      {kGet, nullptr, "document/x", "", "", ""},             // "ument/x" is read
      // The root's name is taken out wherever it first occurs.
      {kGet, "<doc><x>1<doc>2</doc></x></doc>", "x/doc", "", "1", ""},
      // In a condition, sub loses the candidate's own name too.
      {kGet, "<doc><item><code>4</code></item><item><code>5</code></item></doc>", "item[itemcode=5]/code",
       "", "5", ""},
      // "[n]" without a name counts every child, text included.
      {kGet, "<doc>t<a>1</a>u<b>2</b></doc>", "[1]", "", "1", ""},
      {kGet, "<doc>t<a>1</a>u<b>2</b></doc>", "[last()]", "", "2", ""},
      {kGet, "<doc>t<a>1</a></doc>", "[3]", "", "", "<doc>t<a>1</a></></></doc>"},
      {kGet, "<doc>t</doc>", "[0]", "", "t", ""},
      {kGet, "<doc><![CDATA[c]]></doc>", "", "", "c", ""},
      // SetValue: path + value -> the document.
      {kSet, nullptr, "doc/item/@code", "7", "<doc><item code=\"7\"><n>a</n></item><item code=\"2\"><n>b</n></item></doc>", ""},
      {kSet, nullptr, "doc/item/@code", "", "<doc><item><n>a</n></item><item code=\"2\"><n>b</n></item></doc>", ""},
      {kSet, nullptr, "doc/item/@new", "<\"&>", "<doc><item code=\"1\" new=\"&lt;&quot;&amp;>\"><n>a</n></item><item code=\"2\"><n>b</n></item></doc>", ""},
      {kSet, nullptr, "doc/x/y", "v", Wrap("<x><y>v</y></x>"), ""},
      {kSet, nullptr, "x/y", "v", Wrap("<x><y>v</y></x>"), ""},
      {kSet, nullptr, "doc/item[7]/n", "v", Wrap("<item/><item/><item/><item/><item/><item><n>v</n></item>"), ""},
      {kSet, nullptr, "doc/item[1]/n", "c&d", "<doc><item code=\"1\"><n>a</n></item><item code=\"2\"><n>c&amp;d</n></item></doc>", ""},
      {kSet, nullptr, "doc/item[@code=2]/n", "z", "<doc><item code=\"1\"><n>a</n></item><item code=\"2\"><n>z</n></item></doc>", ""},
      {kSet, nullptr, "doc/item[@code=3]/n", "z", kDoc, ""},
      {kSet, nullptr, "doc/item[last()]/m", "z",
       "<doc><item code=\"1\"><n>a</n></item><item code=\"2\"><n>b</n><m>z</m></item></doc>", ""},
      {kSet, nullptr, "doc/z[0]", "v", kDoc, ""},
      {kSet, nullptr, "//n", "v", kDoc, ""},
      {kSet, nullptr, "doc/item/.//n", "v", kDoc, ""},
      {kSet, nullptr, "doc", "v", Wrap("v"), ""},
      {kSet, nullptr, "doc/item/n", "", "<doc><item code=\"1\"><n></n></item><item code=\"2\"><n>b</n></item></doc>", ""},
      {kSet, nullptr, "doc/..", "v", kDoc, ""},
      // Only a leading root name is removed: the child doc of the root's child x.
      {kSet, nullptr, "x/doc", "v", Wrap("<x><doc>v</doc></x>"), ""},
      {kSet, nullptr, "document/x", "v", Wrap("<ument><x>v</x></ument>"), ""},
      // Names written into the document must be names.
      {kSet, nullptr, "doc/a b", "v", "ERROR: 'a b' is not a valid XML name", ""},
      {kSet, nullptr, "doc/a<b", "v", "ERROR: 'a<b' is not a valid XML name", ""},
      {kSet, nullptr, "doc/item/@a=\"x\" b", "v", "ERROR: 'a=\"x\" b' is not a valid XML name", ""},
      {kSet, nullptr, "doc/@", "v", "ERROR: '' is not a valid XML name", ""},
      {kSet, nullptr, "doc/@a b", "", kDoc, ""},  // removing writes nothing
      {kSet, nullptr, "doc/*", "v", "ERROR: '*' is not a valid XML name", ""},
      {kSet, nullptr, "doc/[5]", "v", "ERROR: '' is not a valid XML name", ""},
      {kSet, nullptr, "doc/item[0]/#comment", "v", "ERROR: '#comment' is not a valid XML name", ""},
      {kSet, nullptr, "doc/item[2]/n", "v", Wrap("<item><n>v</n></item>"), ""},
      // GetPath of the node at a path; each resolves back to its node.
      {kPathOf, nullptr, "item[1]/@code", "", "doc/item[1]/@code", ""},
      {kPathOf, nullptr, "item", "", "doc/item", ""},
      {kPathOf, nullptr, "", "", "doc", ""},
      {kPathOf, nullptr, "item[1]/n", "", "doc/item[1]/n", ""},
      {kPathOf, "<doc><a/><b/><a/><a/></doc>", "a[2]", "", "doc/a[2]", ""},
      {kPathOf, "<doc>t<a/></doc>", "[0]", "", "doc/", ""},
      // FindNode: element|attribute|value -> GetPath of the element found.
      {kFind, nullptr, "item|code|2", "", "doc/item[1]", ""},
      {kFind, nullptr, "item|code|", "", "(none)", ""},  // both carry a code
      {kFind, nullptr, "item|code|3", "", "(none)", ""},
      {kFind, nullptr, "doc||", "", "(none)", ""},       // never the node itself
      {kFind, nullptr, "n|x|", "", "doc/item/n", ""},    // no attribute x: matches an empty value
      {kFind, "<r><a><b k=\"1\"/></a><b k=\"1\"/></r>", "b|k|1", "", "r/b", ""},  // children first
      {kFind, "<r><a><b k=\"1\"><c k=\"2\"/></b></a><d><c k=\"2\"/></d></r>", "c|k|2", "", "r/a/b/c", ""},
  };
  for (const PathCase& c : cases) {
    const std::string source = c.doc ? c.doc : kDoc;
    auto doc = TXMLNode::Create(source);
    const std::string result = RunCase(c, doc.get());
    EXPECT_EQ(result, c.expected) << c.path;
    if (c.op == kGet) {
      EXPECT_EQ(doc->GetXML(), c.after.empty() ? source : c.after) << c.path;
    }
    if (c.op == kSet && result.rfind("ERROR: ", 0) == 0) {
      EXPECT_EQ(doc->GetXML(), source) << c.path;  // a refused step adds nothing
    }
    if (c.op == kPathOf && result != "(none)" && result.back() != '/') {
      EXPECT_EQ(doc->SelectNode(result), doc->SelectNode(c.path)) << c.path;
    }
  }
}

// Same-named children at both ends of the list with others between them: i
// first and last, x inside, a text in the middle. Each i and x holds a text and
// a number of y children that tell it apart.
const char kPositions[] =
    "<doc><i>0</i><x>a</x>t<i>1<y/></i><x>b<y/><y/><y/></x><i>2<y/><y/></i></doc>";

enum PosOp { kPosGet, kPosSet, kPosCount };

TEST(XMLPath, PositionalStepsAtBothEndsOfTheList) {
  const std::string d = "<doc><i>0</i><x>a</x>t<i>1<y/></i><x>b<y/><y/><y/></x><i>2<y/><y/></i>";
  const struct {
    PosOp op;
    const char* path;
    const char* value;     // kPosSet: the value set
    std::string expected;  // get: the value; set: the document; count: children of
                           // the node at the path ("-" for none), or "ERROR: " and the message
    std::string after;     // get, count: the document afterwards; empty: unchanged
  } cases[] = {
      {kPosGet, "i", "", "0", ""},
      {kPosGet, "i[0]", "", "0", ""},
      {kPosGet, "i[1]", "", "1", ""},
      {kPosGet, "i[2]", "", "2", ""},  // the last index, the last child
      {kPosGet, "i[last()]", "", "2", ""},
      {kPosGet, "x[0]", "", "a", ""},
      {kPosGet, "x[1]", "", "b", ""},
      {kPosGet, "x[last()]", "", "b", ""},  // not the last child
      {kPosGet, "[0]", "", "0", ""},        // without a name: every child counts
      {kPosGet, "[2]", "", "t", ""},
      {kPosGet, "[5]", "", "2", ""},
      {kPosGet, "[last()]", "", "2", ""},
      {kPosGet, "i[3]", "", "", d + "<i/></doc>"},  // one past the end: appended at the end
      {kPosGet, "x[2]", "", "", d + "<x/></doc>"},
      {kPosGet, "[6]", "", "", d + "</></doc>"},
      {kPosGet, "z[0]", "", "", ""},
      {kPosGet, "z[last()]", "", "", ""},
      {kPosGet, "i[-1]", "", "t", ""},  // no index: the step is skipped, the root's text
      {kPosGet, "i[-1]/y", "", "", ""},
      {kPosGet, "i[ 2 ]", "", "2", ""},
      {kPosGet, "i[02]", "", "2", ""},
      {kPosGet, "i[2x]", "", "ERROR: '2x' is not a valid integer value", ""},
      {kPosGet, "i[2147483648]", "", "ERROR: '2147483648' is not a valid integer value", ""},
      {kPosSet, "doc/i[0]", "v", "<doc><i>v</i><x>a</x>t<i>1<y/></i><x>b<y/><y/><y/></x><i>2<y/><y/></i></doc>", ""},
      {kPosSet, "doc/i[2]", "v", "<doc><i>0</i><x>a</x>t<i>1<y/></i><x>b<y/><y/><y/></x><i>v<y/><y/></i></doc>", ""},
      {kPosSet, "doc/i[last()]", "v", "<doc><i>0</i><x>a</x>t<i>1<y/></i><x>b<y/><y/><y/></x><i>v<y/><y/></i></doc>", ""},
      {kPosSet, "doc/x[last()]", "v", "<doc><i>0</i><x>a</x>t<i>1<y/></i><x>v<y/><y/><y/></x><i>2<y/><y/></i></doc>", ""},
      {kPosSet, "doc/x[0]/@k", "1", "<doc><i>0</i><x k=\"1\">a</x>t<i>1<y/></i><x>b<y/><y/><y/></x><i>2<y/><y/></i></doc>", ""},
      {kPosSet, "doc/[2]", "v", "<doc><i>0</i><x>a</x>v<i>1<y/></i><x>b<y/><y/><y/></x><i>2<y/><y/></i></doc>", ""},
      {kPosSet, "doc/i[3]", "v", d + "<i>v</i></doc>", ""},
      {kPosSet, "doc/i[4]", "v", d + "<i/><i>v</i></doc>", ""},
      {kPosSet, "doc/z[0]", "v", std::string(kPositions), ""},
      {kPosSet, "doc/z[last()]", "v", std::string(kPositions), ""},
      {kPosSet, "doc/i[-1]", "v", "<doc><i>0</i><x>a</x>v<i>1<y/></i><x>b<y/><y/><y/></x><i>2<y/><y/></i></doc>", ""},
      {kPosCount, "", "", "6", ""},
      {kPosCount, "i[0]", "", "1", ""},
      {kPosCount, "i[1]", "", "2", ""},
      {kPosCount, "i[2]", "", "3", ""},
      {kPosCount, "i[last()]", "", "3", ""},
      {kPosCount, "x[last()]", "", "4", ""},
      {kPosCount, "[last()]", "", "3", ""},
      {kPosCount, "[2]", "", "0", ""},  // the text
      {kPosCount, "i[3]", "", "0", d + "<i/></doc>"},
      {kPosCount, "z[0]", "", "-", ""},
      {kPosCount, "z[last()]", "", "-", ""},
      {kPosCount, "i[-1]", "", "6", ""},
  };
  for (const auto& c : cases) {
    auto doc = TXMLNode::Create(kPositions);
    std::string result;
    try {
      switch (c.op) {
        case kPosGet:
          result = doc->GetValue(c.path);
          break;
        case kPosSet:
          doc->SetValue(c.path, c.value);
          result = doc->GetXML();
          break;
        case kPosCount: {
          const TXMLNode* n = doc->SelectNode(c.path);
          result = n ? std::to_string(n->ChildCount()) : "-";
          break;
        }
      }
    } catch (const EXMLError& e) {
      result = "ERROR: " + e.Message();
    }
    EXPECT_EQ(result, c.expected) << c.path;
    if (c.op != kPosSet) {
      EXPECT_EQ(doc->GetXML(), c.after.empty() ? kPositions : c.after) << c.path;
    }
  }
  // A single child so named, first in the list, is also the last.
  auto one = TXMLNode::Create("<doc><i>only</i>t<x/></doc>");
  EXPECT_EQ(one->GetValue("i[last()]"), "only");
  EXPECT_EQ(one->GetValue("i[0]"), "only");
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
  // Each "//" searches from the top again: a run of slashes doubles the work per pair.
  auto small = TXMLNode::Create("");
  EXPECT_EQ(ErrorOf([&] { small->SetValue("yi" + std::string(100, '/') + "q" + std::string(30, '/'), "v"); }),
            "XML path needs too much work");
}

TEST(XMLPath, SiblingIndexRootAndNodesWithoutLists) {
  auto doc = TXMLNode::Create(kDoc);
  TXMLNode* first = doc->Child(0);
  TXMLNode* second = doc->Child(1);
  TXMLNode* code2 = second->Attributes->FindByName("code");
  EXPECT_EQ(second->SiblingIndex(), "[1]");
  EXPECT_EQ(first->SiblingIndex(), "");
  EXPECT_EQ(code2->SiblingIndex(), "");  // an attribute is no child
  EXPECT_EQ(doc->SiblingIndex(), "");
  EXPECT_EQ(second->Child(0)->Child(0)->GetPath("."), "doc.item[1].n.");
  EXPECT_EQ(second->Child(0)->Root(), doc.get());
  EXPECT_EQ(code2->Root(), doc.get());
  EXPECT_EQ(code2->FindNode("item", "code", "2"), nullptr);
  EXPECT_EQ(code2->ResolvePath("x", true, "v"), nullptr);
  EXPECT_EQ(code2->GetXML(), "code=\"2\"");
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

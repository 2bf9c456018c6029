// What one call may cost: the memory of its trees, the work of conditions and
// long names, and the depth of what an insert writes.
#include <gtest/gtest.h>

#include <thread>

#include "core/xmls.h"
#include "test_util.h"

namespace zv {
namespace {

using test::ErrorOf;

std::string Repeat(std::string_view piece, std::size_t times) {
  std::string s;
  s.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) s += piece;
  return s;
}

// A chain of levels elements named e, the deepest holding inner.
std::string Chain(int levels, std::string_view inner = {}) {
  return Repeat("<e>", static_cast<std::size_t>(levels)) + std::string(inner) +
         Repeat("</e>", static_cast<std::size_t>(levels));
}

TEST(XMLBounds, TreesOfOneBoundShareItsLimit) {
  const std::string doc = "<r>" + Repeat("<a/>", 20000) + "</r>";
  {
    TXMLMemoryBound bound(1 << 20);
    EXPECT_EQ(ErrorOf([&] { TXMLNode::Create(doc); }), "XML document is too large");
    EXPECT_EQ(bound.Used(), 0u);  // the failed parse gave everything back
  }
  TXMLMemoryBound bound(8 << 20);
  auto first = TXMLNode::Create(doc);
  const std::size_t one = bound.Used();
  EXPECT_GT(one, 20000u * 64);
  EXPECT_LT(one, 8u << 20);
  // A second tree counts against the same limit, and an insert into the first
  // moves its memory, never frees it twice.
  {
    TXMLMemoryBound tight(one + one / 2);
    auto a = TXMLNode::Create(doc);
    EXPECT_EQ(ErrorOf([&] { TXMLNode::Create(doc); }), "XML document is too large");
  }
  auto second = TXMLNode::Create(doc);
  first->ChildNodes->Append(std::move(second));
  EXPECT_EQ(first->ChildCount(), 20001);
  first.reset();
  EXPECT_EQ(bound.Used(), 0u);
}

TEST(XMLBounds, BoundsOfOneBudgetShareItAndGiveItBack) {
  const std::string doc = "<r>" + Repeat("<a/>", 20000) + "</r>";
  std::size_t one = 0;
  {
    TXMLMemoryBound bound;
    auto tree = TXMLNode::Create(doc);
    one = bound.Used();
  }
  // Calls wait for each other a short while here.
  TXMLMemoryBudget budget(one + one / 2, std::chrono::milliseconds(100));
  {
    TXMLMemoryBound first(kXMLMaxCallMemory, &budget);
    auto tree = TXMLNode::Create(doc);
    EXPECT_EQ(budget.Used(), one);
    // A call on another thread finds the rest too small, though its own bound
    // has room: it waits for the first, which does not end in time; what it
    // took on the way goes back as it fails.
    std::string error;
    std::thread other([&] {
      TXMLMemoryBound second(kXMLMaxCallMemory, &budget);
      error = ErrorOf([&] { TXMLNode::Create(doc); });
    });
    other.join();
    EXPECT_EQ(error, "XML document is too large");
    EXPECT_EQ(budget.Used(), one);
    // A buffer left counted with the bound goes back when the bound ends.
    TXMLMemoryCharge charge;
    charge.Hold(100);
    charge.Keep();
    EXPECT_EQ(budget.Used(), one + 100);
    EXPECT_EQ(ErrorOf([&] { TXMLMemoryCharge big; big.Hold(one); }), "XML document is too large");
    const std::string written = tree->GetXML();
    EXPECT_EQ(written, doc);
    EXPECT_GE(budget.Used(), one + 100 + doc.size());
  }
  EXPECT_EQ(budget.Used(), 0u);
  // With the budget free again, the same call works.
  std::thread again([&] {
    TXMLMemoryBound bound(kXMLMaxCallMemory, &budget);
    EXPECT_EQ(TXMLNode::Create(doc)->ChildCount(), 20000);
  });
  again.join();
  EXPECT_EQ(budget.Used(), 0u);
}

// `copyOut` copies a text of at least `least` bytes out of the tree of `doc`: the copy is
// counted against the budget while it lives, and refused when the budget has room for the
// tree and only `room` bytes more.
template <class CopyOut>
void ExpectCopyCounted(const char* what, const std::string& doc, std::size_t least, std::size_t room,
                       const CopyOut& copyOut) {
  std::size_t tree = 0;
  {
    TXMLMemoryBound probe;
    tree = TXMLNode::Create(doc) ? probe.Used() : 0;
  }
  {
    TXMLMemoryBudget budget(64 << 20, std::chrono::milliseconds(100));
    TXMLMemoryBound bound(kXMLMaxCallMemory, &budget);
    auto root = TXMLNode::Create(doc);
    const std::size_t before = budget.Used();
    const auto copied = copyOut(root.get());
    EXPECT_GE(copied.size(), least) << what;
    EXPECT_GE(budget.Used(), before + copied.size()) << what;
  }
  TXMLMemoryBudget budget(tree + room, std::chrono::milliseconds(100));
  TXMLMemoryBound bound(kXMLMaxCallMemory, &budget);
  auto root = TXMLNode::Create(doc);
  EXPECT_EQ(ErrorOf([&] { copyOut(root.get()); }), "XML document is too large") << what;
}

// A node without children is written in one step: its text must be counted
// all the same, and refused when the budget has no room for it.
TEST(XMLBounds, NodeWithoutChildrenWrittenAloneIsCounted) {
  const std::string big(300000, 'v');
  struct TCase {
    const char* what;
    std::string doc;
    const TXMLNode* (*leaf)(const TXMLNode* root);
  };
  const auto firstChild = [](const TXMLNode* root) -> const TXMLNode* { return root->Child(0); };
  const TCase cases[] = {
      {"self-closed element", "<r><e a=\"" + big + "\" b=\"1\"/></r>", firstChild},
      {"attribute", "<r><e a=\"" + big + "\"/></r>",
       [](const TXMLNode* root) -> const TXMLNode* { return root->Child(0)->Attributes->Get(0); }},
      {"text", "<r>" + big + "</r>", firstChild},
      {"CDATA section", "<r><![CDATA[" + big + "]]></r>", firstChild},
      {"comment", "<r><!--" + big + "--></r>", firstChild},
  };
  for (const TCase& c : cases)
    ExpectCopyCounted(c.what, c.doc, big.size(), big.size() / 2,
                      [&c](TXMLNode* root) { return c.leaf(root)->GetXML(); });
}

// A value or a path leaves the tree as a copy of its own: counted the same.
TEST(XMLBounds, ValuesAndPathsCopiedOutAreCounted) {
  const std::string big(300000, 'v');
  const std::string name(100000, 'n');
  struct TCase {
    const char* what;
    std::string doc;
    std::string (*copy)(TXMLNode* root);
  };
  const TCase cases[] = {
      {"text value", "<r><e>" + big + "</e></r>", [](TXMLNode* root) { return root->GetValue("r/e"); }},
      {"attribute value", "<r><e a=\"" + big + "\"/></r>",
       [](TXMLNode* root) { return root->GetValue("r/e/@a"); }},
      {"path of long names", "<r><" + name + "><" + name + "><" + name + "/></" + name + "></" + name + "></r>",
       [](TXMLNode* root) { return root->Child(0)->Child(0)->Child(0)->GetPath(); }},
  };
  for (const TCase& c : cases)
    ExpectCopyCounted(c.what, c.doc, 300000, 150000, [&c](TXMLNode* root) { return c.copy(root); });
}

TEST(XMLBounds, LongConditionStopsWithinTheWorkBound) {
  // Each child used to copy and scan the condition's 32,000-byte path unpriced.
  const auto doc = TXMLNode::Create("<r>" + Repeat("<a/>", 200000) + "</r>");
  const std::string path = "*[" + std::string(32000, 'q') + ">=1]";
  EXPECT_EQ(ErrorOf([&] { doc->GetValue(path); }), "XML path needs too much work");
  // A short condition over the same children is still answered.
  EXPECT_EQ(doc->GetValue("a[x=]/../a[@k=1]"), "");
}

TEST(XMLBounds, LongNamesAreCountedByTheirBytes) {
  // Every child's name is compared byte by byte with the step before the last
  // one matches; a path of 32 KB repeats that a hundred times.
  const std::string stem(299, 'n');
  const auto doc = TXMLNode::Create("<r>" + Repeat("<" + stem + "a/>", 50000) + "<" + stem + "b/></r>");
  const std::string step = stem + "b/..";
  EXPECT_EQ(doc->GetValue(Repeat(step + "/", 10)), "");
  EXPECT_EQ(ErrorOf([&] { doc->GetValue(Repeat(step + "/", 100)); }), "XML path needs too much work");
}

TEST(XMLBounds, InsertDeeperThanTheReaderTakesIsRefused) {
  auto doc = TXMLNode::Create(Chain(300));
  TXMLNode* deepest = doc.get();
  while (deepest->ChildCount() > 0) deepest = deepest->Child(0);
  // 300 + 212 levels is the most the reader takes.
  CheckNestingBelow(deepest, TXMLNode::Create(Chain(212, "text")).get());
  EXPECT_EQ(ErrorOf([&] { CheckNestingBelow(deepest, TXMLNode::Create(Chain(213)).get()); }),
            "XML nesting is deeper than 512 levels");
  // Text at the bottom adds no level; a CDATA section or a comment does.
  for (const char* inner : {"<![CDATA[x]]>", "<!--c-->"})
    EXPECT_EQ(ErrorOf([&] { CheckNestingBelow(deepest, TXMLNode::Create(Chain(212, inner)).get()); }),
              "XML nesting is deeper than 512 levels")
        << inner;
}

}  // namespace
}  // namespace zv

// The XML node tree of the plug-in, with its parser, serializer and path engine.
//
// One exported function builds one tree from its input text (TXMLNode::Create),
// works on it and destroys it before it returns; no tree outlives a call and no
// state is shared between trees, so calls may run on many threads at once.
// All texts are Windows-1251 byte strings; nothing is converted.
//
// Errors: every routine here that can fail throws zv::EXMLError (errors.h) whose
// Message() is the exact text for the caller; list indexes throw EListError
// "List index out of bounds (%d)", path index texts EConvertError. Parser
// messages are listed with Parse below. std::bad_alloc is the only other
// exception. A throwing routine leaves no leak; a failed Create frees
// everything it had parsed.
//
// Limits that keep hostile input from taking the server down:
//  - nesting deeper than kXMLMaxDepth elements is a parse error (and create mode
//    refuses to add an element below that depth);
//  - one path call appends at most kXMLMaxAppend elements;
//  - one path call does at most kXMLMaxPathWork units of work (node visits,
//    and the bytes of the names and texts it compares, copies and searches);
//  - while a TXMLMemoryBound (xml_budget.h) lives on a thread, the trees made
//    there hold at most its limit of memory together; bounds that share a
//    TXMLMemoryBudget (the calls of one process) hold at most its limit
//    together, their trees and the buffers charged to them;
//  - destruction, serialization and the tree walks use no recursion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/strs.h"
#include "core/xml_budget.h"
#include "core/xml_text.h"

namespace zv {

inline constexpr int kXMLMaxDepth = 512;
inline constexpr int kXMLMaxAppend = 10000;
#ifndef ZV_XML_MAX_PATH_WORK
#define ZV_XML_MAX_PATH_WORK 20'000'000  // about 0.4 s of searching
#endif
inline constexpr std::int64_t kXMLMaxPathWork = ZV_XML_MAX_PATH_WORK;

// Messages of the limits (the parser's own are listed with Parse):
// "XML nesting is deeper than 512 levels"        parse, or create mode going deeper
// "XML path would add more than 10000 elements"  any path call
// "XML path needs too much work"                 any path call
// "'<name>' is not a valid XML name"             a call that writes (SetValue, or
//                                                ResolvePath in create mode) would
//                                                put that name into the tree
// "XML document is too large"                    the trees of a memory bound would
//                                                need more than its limit

enum TNodeType : std::uint8_t {
  ntElement = 0,    // element; also a declaration kept in Instructions
  ntAttribute = 1,  // attribute: Name, Value, no lists
  ntText = 2,       // character data: Value, empty Name
  ntCData = 3,      // CDATA section: Value, Name "#cdata-section"
  ntComment = 4,    // comment: Value, Name "#comment"
};

class TXMLNode;
namespace detail {
class TNodeArena;
struct TNodeAccess;
class TParser;
}  // namespace detail

// A node's name or value. The bytes live in the store of the node's tree (or
// are a constant), so a tree keeps its texts without one heap block each and
// frees them all at once. Read it like a std::string_view; it is changed only
// through the node (SetText, SetAttribute, the parser and the path engine).
class TXMLString {
 public:
  constexpr TXMLString() = default;

  const char* data() const { return FData; }
  std::size_t size() const { return FSize; }
  bool empty() const { return FSize == 0; }
  std::string_view View() const { return {FData, FSize}; }
  operator std::string_view() const { return View(); }

  friend bool operator==(const TXMLString& a, const TXMLString& b) { return a.View() == b.View(); }
  friend bool operator==(const TXMLString& a, std::string_view b) { return a.View() == b; }

 private:
  friend class TXMLNode;
  friend class detail::TParser;
  constexpr TXMLString(const char* data, std::size_t size) : FData(data), FSize(size) {}

  const char* FData = "";
  std::size_t FSize = 0;
};

std::ostream& operator<<(std::ostream& out, const TXMLString& s);

// An ordered list of owned nodes: a node's Attributes, ChildNodes or Instructions.
// A list and its slots live in the store of its owner's tree and go with the
// owner: deleting a node deletes the nodes of its lists.
class TXMLNodeList {
  // Fields are laid out so that a list takes 24 bytes: every node but an
  // attribute carries two.
  TXMLNode** FItems = nullptr;

 public:
  TXMLNode* Owner;  // the node whose list this is; not owning
  bool IgnoreCase;  // FindByName compares with SameText when true

 private:
  // The slots hold at least max(4, FCount rounded up to a power of two) nodes,
  // so the capacity needs no field of its own.
  std::uint32_t FCount = 0;

 public:
  TXMLNodeList(const TXMLNodeList&) = delete;
  TXMLNodeList& operator=(const TXMLNodeList&) = delete;

  int Count() const { return static_cast<int>(FCount); }
  // The node at a 0-based index; outside the list throws EListError.
  TXMLNode* Get(int index) const;
  // Unchecked access for loops over 0..Count()-1.
  TXMLNode* operator[](int index) const { return FItems[index]; }
  TXMLNode* const* begin() const { return FItems; }
  TXMLNode* const* end() const { return FItems + FCount; }

  // The first node whose Name equals name (SameStr, or SameText when IgnoreCase).
  TXMLNode* FindByName(std::string_view name) const;
  // The first node named exactly name whose attribute attrName has exactly value;
  // an empty value also matches a node without that attribute.
  TXMLNode* FindByAttribute(std::string_view name, std::string_view attrName,
                            std::string_view value) const;
  // Creates a node (CreateNode with Owner as parent), appends it and returns it.
  TXMLNode* AddNode(std::string_view name, std::string_view value, TNodeType nodeType);
  // Appends a node that was built elsewhere; the list owns it from now on. Its
  // Parent is left as it is (an inserted document root keeps none).
  TXMLNode* Append(std::unique_ptr<TXMLNode> node);
  // Removes the node from the list and destroys it; a node not in the list is
  // left alone.
  void DeleteNode(TXMLNode* node);
  // Destroys every node (and its subtree) and empties the list.
  void FreeNodes();

 private:
  friend class TXMLNode;
  friend struct detail::TNodeAccess;
  friend class detail::TParser;
  TXMLNodeList(TXMLNode* owner, bool ignoreCase) : Owner(owner), IgnoreCase(ignoreCase) {}
  ~TXMLNodeList() = default;
  void Push(TXMLNode* node) {
    if (Full()) Grow();
    FItems[FCount++] = node;
  }
  // Whether the slots may be all taken: none yet, or a count of 4 or a larger
  // power of two (after a delete they may hold more; growing then only wastes).
  bool Full() const { return FCount == 0 || (FCount >= 4 && (FCount & (FCount - 1)) == 0); }
  void Grow();
  // Notes that node comes from another tree's store.
  void Adopt(TXMLNode* node);

};

class TXMLNode {
 public:
  // ---- construction ------------------------------------------------------------
  // Create(text, IgnoreCase, Parent): an element; with a parent it takes the
  // parent's AllowUnquotedValues and IgnoreCase. A non-empty text is parsed into
  // it (the node becomes the document's root). Parse errors are thrown.
  static std::unique_ptr<TXMLNode> Create(std::string_view text, bool ignoreCase = false,
                                          TXMLNode* parent = nullptr);
  // CreateNode(Name, Parent, NodeType, Value): a node of any type, nothing parsed;
  // an attribute gets no lists.
  static std::unique_ptr<TXMLNode> CreateNode(std::string_view name, TXMLNode* parent,
                                              TNodeType nodeType, std::string_view value);
  ~TXMLNode() = default;
  TXMLNode(const TXMLNode&) = delete;
  TXMLNode& operator=(const TXMLNode&) = delete;
  // Every node lives in the block store of the tree it was made for; delete
  // (and unique_ptr) destroy a node with its whole subtree, without recursion.
  static void operator delete(TXMLNode* node, std::destroying_delete_t);

  // ---- fields ------------------------------------------------------------------
  TXMLString Value;         // attribute value, text, CDATA or comment content
  TXMLNode* Parent;         // not owning; none for a root (also an inserted root)
  TNodeType NodeType;
  TXMLString Name;          // element/attribute/declaration name, "#cdata-section", "#comment"
  TXMLNodeList* const Attributes;  // null on attribute nodes
  TXMLNodeList* const ChildNodes;  // null on attribute nodes
  TXMLNodeList* Instructions = nullptr;  // owned: declarations read before this node; null until one
  bool AllowUnquotedValues;
  bool IgnoreCase;

  // ---- accessors ---------------------------------------------------------------
  int ChildCount() const { return ChildNodes ? ChildNodes->Count() : 0; }
  // The child at a 0-based index; outside 0..ChildCount()-1 throws EListError.
  TXMLNode* Child(int index) const;
  // Element: text of its first text or CDATA child (empty with none); attribute,
  // text, CDATA, comment: Value.
  std::string GetText() const;
  // Element: first text/CDATA child gets the text, else a text child is appended;
  // attribute, text, CDATA: Value := text; comment: unchanged.
  void SetText(std::string_view text);
  // Empty value removes the first attribute so named; otherwise sets or appends.
  void SetAttribute(std::string_view name, std::string_view value);

  // ---- parser and serializer ---------------------------------------------------
  // Parses the construct at pos into this node (recursively for its children) and
  // leaves pos after it. Messages thrown (as EXMLError):
  //   "< expected", "Tag name expected: "+snippet, "= expected:"+snippet,
  //   "= expected", "Attribute value expected", "Unterminated attribute",
  //   "<offset> :Illegal symbol in XML:<byte>",
  //   "Tag order error. Tag: \"<name>\" code: "+snippet, "Unclosed XML header",
  //   "Не найден конец комментария" (Windows-1251 bytes),
  //   "XML nesting is deeper than 512 levels".
  // depth is the nesting level of this node (0 for a root).
  void Parse(std::string_view text, std::size_t& pos, std::size_t len, int depth = 0);
  // Compact XML of this node and its subtree, preceded by its declarations.
  // Values are escaped (see EscapeText/EscapeAttribute) so that parsing the
  // result gives them back; a CDATA value holding "]]>" is split across
  // sections; a text that is all blanks, or one after a comment that begins
  // with a blank, has one blank written as a reference ("&#32;"); a text
  // without a byte is written only where more text follows it, as an empty
  // CDATA section, so that the element's text reads back empty.
  TXMLText GetXML() const;
  // "<?name attr="v" ?>" of one declaration node.
  std::string GetInstructionXML() const;

  // ---- path engine -------------------------------------------------------------
  // Resolves path from this node, in read mode or (create) in create mode setting
  // value; returns the node reached or null. May append elements (index steps in
  // both modes, missing names in create mode). Throws EConvertError for a bad
  // index, EXMLError for the limits and for invalid names in create mode.
  TXMLNode* ResolvePath(std::string_view path, bool create = false,
                        std::string_view value = {});
  // Root's name removed (first occurrence anywhere), then read mode.
  TXMLNode* SelectNode(std::string_view path);
  // GetText of SelectNode(path), empty when no node.
  std::string GetValue(std::string_view path);
  // Root's name removed when the path begins with it, then create mode.
  void SetValue(std::string_view path, std::string_view value);
  // Pre-order search: the first node from this one down for which the path
  // resolves in read mode.
  TXMLNode* SearchPath(std::string_view path);
  // The first element below this node named elementName whose attribute
  // attrName has value (an empty value also matches a missing attribute); all
  // children of a node are tested before its subtrees. Never this node itself.
  TXMLNode* FindNode(std::string_view elementName, std::string_view attrName,
                     std::string_view value);
  // "[k-1]" when this is the k-th (k > 1) child of its parent so named; else "".
  std::string SiblingIndex() const;
  // Names with indexes from the root down, joined by separator; "@" before an
  // attribute's name.
  std::string GetPath(std::string_view separator = "/") const;
  // The topmost ancestor by Parent.
  TXMLNode* Root();

 private:
  friend class TXMLNodeList;
  friend class detail::TParser;
  friend struct detail::TNodeAccess;
  // Nodes are made only in a store (detail::TNodeAccess). Any node but an
  // attribute gets its two lists, built in lists, and takes AllowUnquotedValues
  // and IgnoreCase from its parent, or ignoreCase without one.
  TXMLNode(TXMLNode* parent, TNodeType nodeType, bool ignoreCase, detail::TNodeArena* arena,
           TXMLNodeList* lists);
  // A copy of text in this node's store.
  TXMLString Keep(std::string_view text);
  TXMLNodeList* NewList();
  // Moves every node of the three lists onto work and leaves them empty.
  template <class Stack>
  void ReleaseNodesInto(Stack& work);

  detail::TNodeArena* const FArena;  // the block store this node lives in
};

inline TXMLNode* TXMLNodeList::Append(std::unique_ptr<TXMLNode> node) {
  if (node->FArena != Owner->FArena) Adopt(node.get());
  Push(node.get());
  return node.release();
}

// ---- documents that are written back ---------------------------------------------
// A call that changes a document writes it only when nothing of it is lost:
// the text was read whole and what is written reads back as the tree it was
// written from.
inline constexpr const char* kXMLContentAfterRoot = "XML document has content after its root element";
inline constexpr const char* kXMLUnnamedElement = "XML document has an element without a name";
inline constexpr const char* kXMLNoReadBack = "XML document would not read back as written";

// Create for a document that is to be written back: throws
// kXMLContentAfterRoot unless nothing but blanks and comments follow its root
// (the reader ignores whatever does), and kXMLUnnamedElement when a "<!"
// construct other than a comment stands where the root begins.
std::unique_ptr<TXMLNode> CreateWhole(std::string_view text);
// A record of the tree that two trees share exactly when each of their nodes
// has the same type, name and value, the same declarations and attributes,
// and the same children, as GetXML writes them: a text without a byte is left
// out, or counts as an empty CDATA section where more text follows it. Throws
// kXMLUnnamedElement for an element without a name, which cannot be written. Counted as a buffer of the bound in force.
TXMLText TreeImage(const TXMLNode* root);
// Throws kXMLNoReadBack unless text, read by CreateWhole, gives a tree of that
// image.
void CheckReadsBack(std::string_view text, std::string_view image);

// Escapes used by the serializer and the parser.
// Decoding (UnescapeText, UnescapeAttribute: the same rules): "&lt;", "&gt;",
// "&amp;", "&quot;", "&apos;", and "&#d;" / "&#xh;" for a character that
// Windows-1251 holds (tab, LF, CR, 0x20 and above). A reference to any other
// character of XML is kept as written; every other "&" stays literal.
// Encoding writes "&amp;" for each "&" except one that begins such a kept
// reference, so that parsing gives back the same value.
// EscapeText: also "<" as "&lt;" and ">" as "&gt;" after "]]".
// EscapeAttribute: also "<" as "&lt;" and the double quote as "&quot;".
std::string EscapeText(std::string_view text);
std::string UnescapeText(std::string_view text);
std::string EscapeAttribute(std::string_view text);
std::string UnescapeAttribute(std::string_view text);

// Whether byte c is one of the parser's name characters ("$%-.0-9:@A-Z_a-z",
// 0xC0-0xFF), and whether a text is a non-empty run of them.
bool IsXMLNameChar(unsigned char c);
bool IsXMLName(std::string_view name);
// Whether a name may begin with byte c: a letter, "_" or ":" (the reader
// also takes names that begin with a digit, "$", "%", "-", "." or "@").
bool IsXMLNameStart(unsigned char c);
// Throws "'<name>' is not a valid XML name" unless IsXMLName(name) and the
// name begins with IsXMLNameStart: a name that is written must be one that
// other readers take too.
void CheckXMLName(std::string_view name);
// Throws "XML nesting is deeper than 512 levels" when the tree of root, put
// into parent's ChildNodes, would hold a node deeper than the parser reads, so
// that no call writes a document it then refuses to read.
void CheckNestingBelow(const TXMLNode* parent, const TXMLNode* root);

}  // namespace zv

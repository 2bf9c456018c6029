// Helpers shared by the parser, the serializer and the path engine; not for callers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>

#include "core/xmls.h"

namespace zv::detail {

// The nodes of a tree, their texts and the slots of their lists come from one
// store of blocks instead of a heap block each: building and freeing a tree
// then costs a fraction. The store counts its live nodes and frees itself with
// the last, so a node may move to another tree; texts and list slots are never
// given back one by one, they go with the store.
class TNodeArena {
 public:
  // A store whose first block takes about firstBlock bytes. Its blocks are
  // counted by the memory bound in force on this thread, if any; throws
  // EXMLError when they do not fit it, std::bad_alloc.
  static TNodeArena* New(std::size_t firstBlock);
  TNodeArena(const TNodeArena&) = delete;
  TNodeArena& operator=(const TNodeArena&) = delete;

  // n bytes aligned for any node field; throws std::bad_alloc.
  void* Allocate(std::size_t n) {
    // Texts leave the next free byte anywhere.
    const std::size_t pad = (0 - reinterpret_cast<std::uintptr_t>(FCur)) & (kAlign - 1);
    if (static_cast<std::size_t>(FEnd - FCur) < n + pad) {
      Grow(n);  // a new block begins aligned
      return Take(n);
    }
    FCur += pad;
    return Take(n);
  }
  // Bytes for a text of n bytes (no alignment).
  char* AllocateText(std::size_t n) {
    if (static_cast<std::size_t>(FEnd - FCur) < n) Grow(n);
    return static_cast<char*>(Take(n));
  }
  void AddNode() { ++FLive; }
  // One node fewer; the store frees itself with its last node.
  void ReleaseNode() {
    if (--FLive == 0) Destroy();
  }
  // Some node of the store may stand outside the tree of its first node: one
  // was made to stand alone or went into another store's tree, or a node of
  // another store came in.
  void MarkShared() { FShared = true; }
  // Whether the tree of node holds every live node of the store and nothing
  // else: then the store goes with it, without a walk.
  bool IsWholeTree(const TXMLNode* node) const { return node == FRoot && !FShared; }
  void Destroy();

 private:
  friend struct TNodeAccess;
  static constexpr std::size_t kAlign = 8;
  struct TBlock {
    TBlock* previous;
    std::size_t size;
  };
  TNodeArena() = default;
  void Grow(std::size_t n);
  void* Take(std::size_t n) {
    void* p = FCur;
    FCur += n;
    return p;
  }

  char* FCur = nullptr;
  char* FEnd = nullptr;
  TBlock* FLast = nullptr;  // the newest block; the first one holds the store itself
  std::size_t FFirstSize = 0;  // size of the block that holds the store
  std::size_t FNext = 0;       // size of the next block
  std::size_t FLive = 0;
  TXMLMemoryBound* FBound = nullptr;  // counts every block of the store
  const TXMLNode* FRoot = nullptr;  // the node the store was made for
  bool FShared = false;
};

struct TNodeAccess {
  // The bytes a node takes in its store: any node but an attribute has its
  // two lists right behind it.
  static constexpr std::size_t kListsSize = 2 * sizeof(TXMLNodeList);
  static constexpr std::size_t SizeOf(bool withLists) {
    return sizeof(TXMLNode) + (withLists ? kListsSize : 0);
  }
  // A new node in arena; throws std::bad_alloc.
  static TXMLNode* Make(TNodeArena* arena, TXMLNode* parent, TNodeType type, bool ignoreCase) {
    const bool withLists = type != ntAttribute;
    char* memory = static_cast<char*>(arena->Allocate(SizeOf(withLists)));
    auto* lists = withLists ? reinterpret_cast<TXMLNodeList*>(memory + sizeof(TXMLNode)) : nullptr;
    arena->AddNode();
    return new (memory) TXMLNode(parent, type, ignoreCase, arena, lists);
  }
  // The same in a fresh store of about firstBlock bytes when arena is null.
  static TXMLNode* New(TNodeArena*& arena, TXMLNode* parent, TNodeType type, bool ignoreCase,
                       std::size_t firstBlock = 1024);
  static void ConstructLists(TXMLNodeList* lists, TXMLNode* owner, bool ignoreCase) {
    new (lists) TXMLNodeList(owner, ignoreCase);
    new (lists + 1) TXMLNodeList(owner, ignoreCase);
  }
  static TNodeArena* ArenaOf(const TXMLNode* node);
};


// An element with a fresh store sized for the tree of a text of textSize bytes.
std::unique_ptr<TXMLNode> NewRoot(std::size_t textSize, bool ignoreCase, TXMLNode* parent);

// Name characters as a table: "$%-.0-9:@A-Z_a-z" and 0xC0-0xFF.
struct TNameTable {
  bool map[256];
  constexpr TNameTable() : map() {
    for (int c = '0'; c <= '9'; ++c) map[c] = true;
    for (int c = 'A'; c <= 'Z'; ++c) map[c] = true;
    for (int c = 'a'; c <= 'z'; ++c) map[c] = true;
    for (int c = 0xC0; c <= 0xFF; ++c) map[c] = true;
    for (unsigned char c : {'$', '%', '-', '.', ':', '@', '_'}) map[c] = true;
  }
};
inline constexpr TNameTable kNameChars;

inline bool IsBlank(unsigned char c) { return c <= 0x20; }

// The Unicode code point of a Windows-1251 byte from 0x80 up; 0 where the code
// page has no character (0x98).
extern const char16_t kCp1251High[128];

// The Windows-1251 byte of a code point, or -1 when the code page lacks it.
int UnicodeTo1251(std::uint32_t cp);

// "XML nesting is deeper than 512 levels"
const std::string& DepthMessage();

// Decodes entities and character references of a text or attribute value.
void AppendUnescaped(std::string& out, std::string_view text);
// The same into out, which has room for text.size() bytes (decoding never
// lengthens a text) and may not overlap it; gives the decoded length.
std::size_t Unescape(char* out, std::string_view text);
// Writes a value as character data / as an attribute value between double quotes.
void AppendEscapedText(std::string& out, std::string_view text);
void AppendEscapedAttribute(std::string& out, std::string_view text);
void AppendEscapedText(TXMLText& out, std::string_view text);
void AppendEscapedAttribute(TXMLText& out, std::string_view text);

}  // namespace zv::detail

namespace zv {

inline TXMLNode::TXMLNode(TXMLNode* parent, TNodeType nodeType, bool ignoreCase,
                          detail::TNodeArena* arena, TXMLNodeList* lists)
    : Parent(parent),
      NodeType(nodeType),
      Attributes(lists),
      ChildNodes(lists ? lists + 1 : nullptr),
      AllowUnquotedValues(lists && parent ? parent->AllowUnquotedValues : false),
      IgnoreCase(lists && (parent ? parent->IgnoreCase : ignoreCase)),
      FArena(arena) {
  if (lists) detail::TNodeAccess::ConstructLists(lists, this, IgnoreCase);
}

}  // namespace zv

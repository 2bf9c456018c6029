#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>

#if defined(__SANITIZE_ADDRESS__)
#define ZV_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZV_ASAN 1
#endif
#endif
#ifdef ZV_ASAN
#include <sanitizer/asan_interface.h>
// A freed node stays unreadable until its store goes, so that a use after free
// is caught in sanitizer builds as it would be with one heap block per node.
#define ZV_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define ZV_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define ZV_POISON(p, n) ((void)(p), (void)(n))
#define ZV_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

#include <sys/mman.h>

#include "core/xml_internal.h"
#include "core/xmls.h"

namespace zv {

namespace detail {

namespace {

constexpr std::size_t kHeader = (sizeof(TNodeArena) + 15) & ~static_cast<std::size_t>(15);
// Large trees grow by blocks of 8 MiB: fewer calls to the system, and room
// for huge pages.
constexpr std::size_t kMaxBlock = 8 << 20;
static_assert(sizeof(TXMLNodeList) == 24, "two lists ride with every node");

// Large blocks come from the system and go back to it when freed: the
// allocator would keep them for the thread that freed them, and a server runs
// calls on many threads, each keeping the largest tree it ever held.
constexpr std::size_t kMapFrom = kSystemFrom;
constexpr std::size_t kHugeFrom = kHugePage;

// A mapping that begins on a huge-page boundary: one that does not takes small
// pages, and a fault for each, up to its first boundary.
char* MapHugeAligned(std::size_t size) {
  constexpr std::size_t kPage = 4096;
  const std::size_t length = (size + kPage - 1) & ~(kPage - 1);
  void* p = mmap(nullptr, length + kHugeFrom, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  const auto at = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t aligned = (at + kHugeFrom - 1) & ~static_cast<std::uintptr_t>(kHugeFrom - 1);
  const std::size_t head = aligned - at;
  if (head > 0) munmap(p, head);
  munmap(reinterpret_cast<char*>(aligned) + length, kHugeFrom - head);
  return reinterpret_cast<char*>(aligned);
}

char* AllocateBlock(std::size_t size) {
  if (size < kMapFrom) return static_cast<char*>(::operator new(size));
  if (size >= kHugeFrom) {
    // Calls running at once each fault in hundreds of MiB; with 4 KiB pages the
    // kernel's page faults, not the parsing, took most of their time.
    char* p = MapHugeAligned(size);
    madvise(p, size, MADV_HUGEPAGE);
    return p;
  }
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return static_cast<char*>(p);
}

void FreeBlock(void* block, std::size_t size) {
  if (size < kMapFrom) {
    ::operator delete(block);
  } else {
    munmap(block, size);
  }
}

}  // namespace
}  // namespace detail

void* SystemAllocate(std::size_t size) { return detail::AllocateBlock(size); }
void SystemFree(void* block, std::size_t size) { detail::FreeBlock(block, size); }

namespace detail {
namespace {

// A block of size bytes, counted by bound when there is one.
char* NewBlock(TXMLMemoryBound* bound, std::size_t size) {
  if (!bound) return AllocateBlock(size);
  bound->Take(size);
  try {
    return AllocateBlock(size);
  } catch (...) {
    bound->Give(size);
    throw;
  }
}

}  // namespace

TNodeArena* TNodeArena::New(std::size_t firstBlock) {
  const std::size_t size = std::max(firstBlock, kHeader + 256);
  TXMLMemoryBound* bound = TXMLMemoryBound::Current();
  char* block = NewBlock(bound, size);
  // The store lives at the head of its first block.
  auto* a = new (block) TNodeArena;
  a->FBound = bound;
  a->FCur = block + kHeader;
  a->FFirstSize = size;
  a->FEnd = block + size;
  a->FNext = std::min(std::max<std::size_t>(size, 8 << 10), kMaxBlock);
  return a;
}

void TNodeArena::Grow(std::size_t n) {
  const std::size_t size = std::max(n + sizeof(TBlock) + kAlign, FNext);
  char* block = NewBlock(FBound, size);
  auto* b = reinterpret_cast<TBlock*>(block);
  b->previous = FLast;
  b->size = size;
  FLast = b;
  FCur = block + ((sizeof(TBlock) + kAlign - 1) & ~(kAlign - 1));
  FEnd = block + size;
  FNext = std::min(FNext * 2, kMaxBlock);
}

void TNodeArena::Destroy() {
  // Freed nodes were marked unreadable for the sanitizer; their blocks go back whole.
  std::size_t total = FFirstSize;
  for (TBlock* b = FLast; b;) {
    TBlock* previous = b->previous;
    total += b->size;
    const std::size_t size = b->size;
    ZV_UNPOISON(b, size);
    FreeBlock(b, size);
    b = previous;
  }
  if (FBound) FBound->Give(total);
  const std::size_t size = FFirstSize;
  this->~TNodeArena();
  ZV_UNPOISON(this, size);
  FreeBlock(static_cast<void*>(this), size);
}

TXMLNode* TNodeAccess::New(TNodeArena*& arena, TXMLNode* parent, TNodeType type, bool ignoreCase,
                           std::size_t firstBlock) {
  // A fresh store is kept only once it holds a node, so a failed allocation
  // leaves nothing behind.
  if (arena) return Make(arena, parent, type, ignoreCase);
  TNodeArena* a = TNodeArena::New(firstBlock);
  TXMLNode* node;
  try {
    node = Make(a, parent, type, ignoreCase);
  } catch (...) {
    a->Destroy();
    throw;
  }
  a->FRoot = node;
  arena = a;
  return node;
}

TNodeArena* TNodeAccess::ArenaOf(const TXMLNode* node) { return node->FArena; }

}  // namespace detail

namespace {

[[noreturn]] void ThrowListIndex(int index) {
  throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

// The nodes still to be freed while a subtree goes: on the thread's stack until
// a wide tree needs more.
class TFreeStack {
 public:
  bool Empty() const { return FCount == 0 && FMore.empty(); }
  void Push(TXMLNode* const* nodes, std::size_t n) {
    if (n <= kLocal - FCount) {
      std::copy(nodes, nodes + n, FLocal + FCount);
      FCount += n;
    } else {
      FMore.insert(FMore.end(), nodes, nodes + n);
    }
  }
  TXMLNode* Pop() {
    if (!FMore.empty()) {
      TXMLNode* n = FMore.back();
      FMore.pop_back();
      return n;
    }
    return FLocal[--FCount];
  }

 private:
  static constexpr std::size_t kLocal = 256;
  TXMLNode* FLocal[kLocal];
  std::size_t FCount = 0;
  std::vector<TXMLNode*> FMore;
};

}  // namespace

std::ostream& operator<<(std::ostream& out, const TXMLString& s) { return out << s.View(); }

namespace {

// A node's memory is given back to its store, which goes with its last node.
void Release(TXMLNode* node, detail::TNodeArena* arena, bool withLists) {
  ZV_POISON(node, detail::TNodeAccess::SizeOf(withLists));
  arena->ReleaseNode();
}

}  // namespace

template <class Stack>
void TXMLNode::ReleaseNodesInto(Stack& work) {
  if (!Attributes) return;
  // Attributes have nothing below them: they go at once.
  for (TXMLNode* a : *Attributes) {
    if (a->Attributes) {
      work.Push(&a, 1);  // a node of another type appended as an attribute
      continue;
    }
    Release(a, a->FArena, false);
  }
  Attributes->FCount = 0;
  work.Push(ChildNodes->FItems, ChildNodes->FCount);
  ChildNodes->FCount = 0;
  if (Instructions) {
    work.Push(Instructions->FItems, Instructions->FCount);
    Instructions->FCount = 0;
  }
}

// Each node hands its own nodes over before it goes, so that no destructor
// recurses however deep the tree is.
void TXMLNode::operator delete(TXMLNode* node, std::destroying_delete_t) {
  if (node->FArena->IsWholeTree(node)) {
    node->FArena->Destroy();
    return;
  }
  TFreeStack work;
  for (;;) {
    node->ReleaseNodesInto(work);
    Release(node, node->FArena, node->Attributes != nullptr);
    if (work.Empty()) break;
    node = work.Pop();
  }
}

// ---- TXMLNodeList -------------------------------------------------------------------

TXMLNode* TXMLNodeList::Get(int index) const {
  if (index < 0 || index >= Count()) ThrowListIndex(index);
  return FItems[index];
}

TXMLNode* TXMLNodeList::FindByName(std::string_view name) const {
  if (IgnoreCase) {
    for (TXMLNode* n : *this)
      if (SameText(n->Name, name)) return n;
  } else {
    for (TXMLNode* n : *this)
      if (n->Name == name) return n;
  }
  return nullptr;
}

TXMLNode* TXMLNodeList::FindByAttribute(std::string_view name, std::string_view attrName,
                                        std::string_view value) const {
  for (TXMLNode* n : *this) {
    if (n->Name != name) continue;
    TXMLNode* attr = n->Attributes ? n->Attributes->FindByName(attrName) : nullptr;
    if (attr ? attr->Value == value : value.empty()) return n;
  }
  return nullptr;
}

TXMLNode* TXMLNodeList::AddNode(std::string_view name, std::string_view value,
                                TNodeType nodeType) {
  std::unique_ptr<TXMLNode> node(detail::TNodeAccess::Make(Owner->FArena, Owner, nodeType, false));
  node->Name = node->Keep(name);
  node->Value = node->Keep(value);
  return Append(std::move(node));
}

void TXMLNodeList::Adopt(TXMLNode* node) {
  Owner->FArena->MarkShared();
  node->FArena->MarkShared();
}

void TXMLNodeList::Grow() {
  // Slots come from the owner's store; the old ones stay there unused.
  const std::uint32_t capacity = FCount < 4 ? 4 : FCount * 2;
  auto* items = static_cast<TXMLNode**>(Owner->FArena->Allocate(capacity * sizeof(TXMLNode*)));
  if (FCount) std::memcpy(items, FItems, FCount * sizeof(TXMLNode*));
  FItems = items;
}

void TXMLNodeList::DeleteNode(TXMLNode* node) {
  TXMLNode** it = std::find(FItems, FItems + FCount, node);
  if (it == FItems + FCount) return;
  std::memmove(it, it + 1, static_cast<std::size_t>(FItems + FCount - it - 1) * sizeof(TXMLNode*));
  --FCount;
  delete node;
}

void TXMLNodeList::FreeNodes() {
  if (FCount == 0) return;
  const std::uint32_t n = FCount;
  FCount = 0;
  for (std::uint32_t i = 0; i < n; ++i) delete FItems[i];
}

// ---- TXMLNode -----------------------------------------------------------------------


TXMLString TXMLNode::Keep(std::string_view text) {
  if (text.empty()) return {};
  char* p = FArena->AllocateText(text.size());
  std::memcpy(p, text.data(), text.size());
  return {p, text.size()};
}

TXMLNodeList* TXMLNode::NewList() {
  return new (FArena->Allocate(sizeof(TXMLNodeList))) TXMLNodeList(this, IgnoreCase);
}

std::unique_ptr<TXMLNode> detail::NewRoot(std::size_t textSize, bool ignoreCase, TXMLNode* parent) {
  // Room for the text's copy and, in a first block, for the nodes of a
  // typical document of that size.
  detail::TNodeArena* arena = nullptr;
  const std::size_t block = std::min<std::size_t>(1024 + textSize * 12, 1 << 20);
  return std::unique_ptr<TXMLNode>(detail::TNodeAccess::New(arena, parent, ntElement, ignoreCase, block));
}

std::unique_ptr<TXMLNode> TXMLNode::Create(std::string_view text, bool ignoreCase,
                                           TXMLNode* parent) {
  std::unique_ptr<TXMLNode> node = detail::NewRoot(text.size(), ignoreCase, parent);
  if (!text.empty()) {
    std::size_t pos = 0;
    node->Parse(text, pos, text.size());
  }
  return node;
}

std::unique_ptr<TXMLNode> TXMLNode::CreateNode(std::string_view name, TXMLNode* parent,
                                               TNodeType nodeType, std::string_view value) {
  detail::TNodeArena* arena = parent ? parent->FArena : nullptr;
  // A node made in its parent's store stands outside that tree for now.
  if (arena) arena->MarkShared();
  std::unique_ptr<TXMLNode> node(detail::TNodeAccess::New(arena, parent, nodeType, false));
  node->Name = node->Keep(name);
  node->Value = node->Keep(value);
  return node;
}

TXMLNode* TXMLNode::Child(int index) const {
  if (!ChildNodes) ThrowListIndex(index);
  return ChildNodes->Get(index);
}

std::string TXMLNode::GetText() const {
  switch (NodeType) {
    case ntElement:
      for (const TXMLNode* c : *ChildNodes)
        if (c->NodeType == ntText || c->NodeType == ntCData) return std::string(c->Value);
      return {};
    case ntAttribute:
    case ntText:
    case ntCData:
    case ntComment:
      return std::string(Value);
  }
  return {};
}

void TXMLNode::SetText(std::string_view text) {
  switch (NodeType) {
    case ntElement:
      for (TXMLNode* c : *ChildNodes)
        if (c->NodeType == ntText || c->NodeType == ntCData) {
          c->SetText(text);
          return;
        }
      ChildNodes->AddNode({}, text, ntText);
      return;
    case ntAttribute:
    case ntText:
    case ntCData:
      Value = Keep(text);
      return;
    case ntComment:
      return;
  }
}

void TXMLNode::SetAttribute(std::string_view name, std::string_view value) {
  if (!Attributes) return;
  TXMLNode* attr = Attributes->FindByName(name);
  if (value.empty()) {
    if (attr) Attributes->DeleteNode(attr);
  } else if (attr) {
    attr->Value = attr->Keep(value);
  } else {
    Attributes->AddNode(name, value, ntAttribute);
  }
}

namespace {

// The level of the deepest node of a tree whose root stands at level: text
// has no level of its own, the reader takes it without going deeper.
int DeepestLevel(const TXMLNode* node, int level) {
  if (!node->ChildNodes) return level;
  struct TFrame {
    const TXMLNode* node;
    int next;
  };
  std::vector<TFrame> stack;
  stack.push_back({node, 0});
  int deepest = level;
  while (!stack.empty()) {
    TFrame& f = stack.back();
    if (f.next >= f.node->ChildCount()) {
      stack.pop_back();
      continue;
    }
    const TXMLNode* c = (*f.node->ChildNodes)[f.next++];
    if (c->NodeType == ntText || !c->ChildNodes) continue;
    const int at = level + static_cast<int>(stack.size());
    deepest = std::max(deepest, at);
    stack.push_back({c, 0});
  }
  return deepest;
}

}  // namespace

void CheckNestingBelow(const TXMLNode* parent, const TXMLNode* root) {
  int level = 0;
  for (const TXMLNode* n = parent; n->Parent; n = n->Parent) ++level;
  if (DeepestLevel(root, level + 1) >= kXMLMaxDepth) throw EXMLError(detail::DepthMessage());
}

TXMLNode* TXMLNode::Root() {
  TXMLNode* n = this;
  while (n->Parent) n = n->Parent;
  return n;
}

}  // namespace zv

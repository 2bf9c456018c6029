#include <algorithm>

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

#include "core/xml_internal.h"
#include "core/xmls.h"

namespace zv {

namespace detail {

class TNodeArena {
 public:
  ~TNodeArena() {
    for (const TChunk& c : FChunks) {
      ZV_UNPOISON(c.data, c.size);
      ::operator delete(c.data);
    }
  }
  void* Allocate(std::size_t n) {
    n = (n + 15) & ~static_cast<std::size_t>(15);
    if (static_cast<std::size_t>(FEnd - FCur) < n) Grow(n);
    void* p = FCur;
    FCur += n;
    ++FLive;
    return p;
  }
  void Release() {
    if (--FLive == 0) delete this;
  }

 private:
  void Grow(std::size_t n) {
    const std::size_t size = std::max(n, FNext);
    FChunks.reserve(FChunks.size() + 1);
    char* c = static_cast<char*>(::operator new(size));
    FChunks.push_back({c, size});
    FCur = c;
    FEnd = c + size;
    FNext = std::min<std::size_t>(FNext * 2, 1 << 20);
  }

  char* FCur = nullptr;
  char* FEnd = nullptr;
  std::size_t FNext = 8 << 10;
  std::size_t FLive = 0;
  struct TChunk {
    char* data;
    std::size_t size;
  };
  std::vector<TChunk> FChunks;
};

TXMLNode* TNodeAccess::New(TNodeArena*& arena, TXMLNode* parent, TNodeType type, bool ignoreCase) {
  // A fresh store is kept only once it holds a node, so a failed allocation
  // leaves nothing behind.
  std::unique_ptr<TNodeArena> fresh;
  TNodeArena* a = arena;
  if (!a) {
    fresh = std::make_unique<TNodeArena>();
    a = fresh.get();
  }
  void* memory = a->Allocate(sizeof(TXMLNode));
  if (fresh) arena = fresh.release();
  TXMLNode* node = new (memory) TXMLNode(parent, type, ignoreCase);  // does not throw
  node->FArena = a;
  return node;
}

TNodeArena* TNodeAccess::ArenaOf(TXMLNode* node) { return node->FArena; }

}  // namespace detail

void TXMLNode::operator delete(TXMLNode* node, std::destroying_delete_t) {
  detail::TNodeArena* arena = node->FArena;
  node->~TXMLNode();
  if (arena) {
    ZV_POISON(node, sizeof(TXMLNode));
    arena->Release();
  }
  else
    ::operator delete(node);
}

namespace {

[[noreturn]] void ThrowListIndex(int index) {
  throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

}  // namespace

// ---- TXMLNodeList -------------------------------------------------------------------

TXMLNodeList::~TXMLNodeList() { FreeNodes(); }

TXMLNode* TXMLNodeList::Get(int index) const {
  if (index < 0 || index >= Count()) ThrowListIndex(index);
  return FItems[static_cast<std::size_t>(index)];
}

TXMLNode* TXMLNodeList::FindByName(std::string_view name) const {
  if (IgnoreCase) {
    for (TXMLNode* n : FItems)
      if (SameText(n->Name, name)) return n;
  } else {
    for (TXMLNode* n : FItems)
      if (n->Name == name) return n;
  }
  return nullptr;
}

TXMLNode* TXMLNodeList::FindByAttribute(std::string_view name, std::string_view attrName,
                                        std::string_view value) const {
  for (TXMLNode* n : FItems) {
    if (n->Name != name) continue;
    TXMLNode* attr = n->Attributes ? n->Attributes->FindByName(attrName) : nullptr;
    if (attr ? attr->Value == value : value.empty()) return n;
  }
  return nullptr;
}

TXMLNode* TXMLNodeList::AddNode(std::string_view name, std::string_view value,
                                TNodeType nodeType) {
  return Append(TXMLNode::CreateNode(name, Owner, nodeType, value));
}

TXMLNode* TXMLNodeList::Append(std::unique_ptr<TXMLNode> node) {
  FItems.push_back(node.get());
  return node.release();
}

void TXMLNodeList::DeleteNode(TXMLNode* node) {
  auto it = std::find(FItems.begin(), FItems.end(), node);
  if (it == FItems.end()) return;
  FItems.erase(it);
  delete node;
}

void TXMLNodeList::FreeNodes() {
  if (FItems.empty()) return;
  std::vector<TXMLNode*> work;
  work.swap(FItems);
  // Each node hands its own nodes over before it is deleted, so that no
  // destructor recurses however deep the tree is.
  while (!work.empty()) {
    TXMLNode* node = work.back();
    work.pop_back();
    node->ReleaseNodesInto(work);
    delete node;
  }
}

// ---- TXMLNode -----------------------------------------------------------------------

TXMLNode::TXMLNode(TXMLNode* parent, TNodeType nodeType, bool ignoreCase)
    : Parent(parent),
      NodeType(nodeType),
      Attributes(nodeType == ntAttribute ? nullptr : &FAttributes),
      ChildNodes(nodeType == ntAttribute ? nullptr : &FChildNodes),
      AllowUnquotedValues(nodeType != ntAttribute && parent ? parent->AllowUnquotedValues : false),
      IgnoreCase(nodeType == ntAttribute ? false : (parent ? parent->IgnoreCase : ignoreCase)),
      FAttributes(this, IgnoreCase),
      FChildNodes(this, IgnoreCase) {}

TXMLNode::~TXMLNode() {
  if (FAttributes.FItems.empty() && FChildNodes.FItems.empty() && !Instructions) return;
  FAttributes.FreeNodes();
  FChildNodes.FreeNodes();
  Instructions.reset();
}

void TXMLNode::ReleaseNodesInto(std::vector<TXMLNode*>& work) {
  work.insert(work.end(), FAttributes.FItems.begin(), FAttributes.FItems.end());
  FAttributes.FItems.clear();
  work.insert(work.end(), FChildNodes.FItems.begin(), FChildNodes.FItems.end());
  FChildNodes.FItems.clear();
  if (Instructions) {
    work.insert(work.end(), Instructions->FItems.begin(), Instructions->FItems.end());
    Instructions->FItems.clear();
  }
}

std::unique_ptr<TXMLNode> TXMLNode::Create(std::string_view text, bool ignoreCase,
                                           TXMLNode* parent) {
  detail::TNodeArena* arena = nullptr;
  std::unique_ptr<TXMLNode> node(detail::TNodeAccess::New(arena, parent, ntElement, ignoreCase));
  if (!text.empty()) {
    std::size_t pos = 0;
    node->Parse(text, pos, text.size());
  }
  return node;
}

std::unique_ptr<TXMLNode> TXMLNode::CreateNode(std::string_view name, TXMLNode* parent,
                                               TNodeType nodeType, std::string_view value) {
  auto node = std::make_unique<TXMLNode>(parent, nodeType, false);
  node->Name.assign(name);
  node->Value.assign(value);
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
        if (c->NodeType == ntText || c->NodeType == ntCData) return c->Value;
      return {};
    case ntAttribute:
    case ntText:
    case ntCData:
    case ntComment:
      return Value;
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
      Value.assign(text);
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
    attr->Value.assign(value);
  } else {
    Attributes->AddNode(name, value, ntAttribute);
  }
}

TXMLNode* TXMLNode::Root() {
  TXMLNode* n = this;
  while (n->Parent) n = n->Parent;
  return n;
}

}  // namespace zv

// The path engine: resolution of "/"-separated paths in read and create mode, the
// descendant search, the search by attribute value and the path of a node.
//
// Every path comes from SQL, so one call is bounded: it may append at most
// kXMLMaxAppend elements ("item[200000000]" would otherwise allocate without
// limit, even in a read), do at most kXMLMaxPathWork units of work (nested
// searches multiply), and write only valid names into the tree. The walks keep
// their own stacks, so no tree depth can exhaust the thread's stack.
#include <cctype>
#include <cstring>

#include "core/xml_internal.h"
#include "core/xmls.h"

namespace zv {

namespace {

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && detail::IsBlank(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && detail::IsBlank(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && std::memcmp(s.data(), prefix.data(), prefix.size()) == 0;
}

// Work units are calibrated on node visits; a name or text compared, copied or
// scanned costs one unit per this many bytes besides.
constexpr std::size_t kBytesPerUnit = 64;

std::int64_t BytesCost(std::size_t n) { return static_cast<std::int64_t>(n / kBytesPerUnit); }

// What comparing name with one node's name may cost.
std::int64_t NameCost(std::string_view name) { return 1 + BytesCost(name.size()); }

// The first occurrence of the root's name, wherever it stands, is taken out.
std::string RemoveNameAnywhere(std::string_view path, std::string_view name) {
  if (name.empty()) return std::string(path);
  const std::size_t p = path.find(name);
  if (p == std::string_view::npos) return std::string(path);
  std::string r;
  r.reserve(path.size() - name.size());
  r.append(path.substr(0, p));
  r.append(path.substr(p + name.size()));
  return r;
}

// A text copied out of the tree counts like every buffer a call writes, and
// stays counted while the bound lives, as the caller holds it.
std::string Counted(std::string text) {
  TXMLMemoryCharge charge;
  charge.Hold(text.capacity());
  charge.Keep();
  return text;
}

}  // namespace

class TPathResolver {
 public:
  // A call that changes the document writes only valid names, also where its
  // conditions resolve their own paths.
  explicit TPathResolver(bool writes) : FWrites(writes) {}

  TXMLNode* Resolve(TXMLNode* start, std::string_view path, bool create, std::string_view value);
  TXMLNode* Search(TXMLNode* start, std::string_view path);
  std::string GetValue(TXMLNode* root, std::string_view path) {
    TXMLNode* n = Select(root, path);
    return n ? Counted(n->GetText()) : std::string();
  }
  // The root's name taken out of the path wherever it stands, then read mode.
  TXMLNode* Select(TXMLNode* root, std::string_view path) {
    return Resolve(root, RemoveName(path, root->Name), false, {});
  }

 private:
  void Work(std::int64_t units) {
    FWork += units;
    if (FWork > kXMLMaxPathWork) throw EXMLError("XML path needs too much work");
  }
  void WillAppend(std::int64_t count) {
    if (count > kXMLMaxAppend - FAppended)
      throw EXMLError("XML path would add more than " + std::to_string(kXMLMaxAppend) + " elements");
    FAppended += count;
  }
  static void CheckName(std::string_view name) { CheckXMLName(name); }
  static void CheckDepth(const TXMLNode* parent) {
    int depth = 0;
    for (const TXMLNode* n = parent; n; n = n->Parent)
      if (++depth >= kXMLMaxDepth) throw EXMLError(detail::DepthMessage());
  }

  std::string RemoveName(std::string_view path, std::string_view name) {
    // The search may try the name at every place of the path.
    Work(1 + BytesCost(path.size()) + static_cast<std::int64_t>(path.size() / 16) * NameCost(name));
    return RemoveNameAnywhere(path, name);
  }
  // The text GetText gives, without a copy.
  std::string_view TextOf(const TXMLNode* node) {
    if (node->NodeType != ntElement) return node->Value;
    int looked = 0;
    for (const TXMLNode* c : *node->ChildNodes) {
      ++looked;
      if (c->NodeType == ntText || c->NodeType == ntCData) {
        Work(looked);
        return c->Value;
      }
    }
    Work(looked);
    return {};
  }
  TXMLNode* FindChild(const TXMLNodeList& children, std::string_view name) {
    Work(children.Count() * NameCost(name));
    return children.FindByName(name);
  }

  TXMLNode* IndexStep(TXMLNode* cur, std::string_view name, std::int32_t n);
  TXMLNode* LastStep(TXMLNode* cur, std::string_view name);
  TXMLNode* ConditionStep(TXMLNode* cur, std::string_view name, std::string_view sub,
                          std::string_view value);

  const bool FWrites;
  std::int64_t FWork = 0;
  std::int64_t FAppended = 0;
};

TXMLNode* TPathResolver::Resolve(TXMLNode* start, std::string_view path, bool create,
                                 std::string_view value) {
  TXMLNode* cur = start;
  // Every step scans its part of the path.
  Work(BytesCost(path.size()));
  while (!path.empty() && cur) {
    Work(1);
    if (StartsWith(path, "//")) return Search(cur->Root(), path.substr(2));
    if (StartsWith(path, ".//")) return Search(cur->Root(), path.substr(3));
    std::string_view step;
    const std::size_t slash = path.find('/');
    if (slash == std::string_view::npos) {
      step = path;
      path = {};
    } else {
      step = path.substr(0, slash);
      path.remove_prefix(slash + 1);
    }
    if (step.empty() || step == ".") continue;
    if (step.front() == '@') {
      const std::string_view name = step.substr(1);
      if (!create) return cur->Attributes ? cur->Attributes->FindByName(name) : nullptr;
      if (!value.empty()) CheckName(name);
      cur->SetAttribute(name, value);
      return cur;
    }
    if (step == "..") {
      cur = cur->Parent;
      continue;
    }
    if (!cur->ChildNodes) return nullptr;
    const std::size_t open = step.find('[');
    if (open == std::string_view::npos) {
      TXMLNode* found = FindChild(*cur->ChildNodes, step);
      if (!found && create) {
        CheckName(step);
        CheckDepth(cur);
        WillAppend(1);
        found = cur->ChildNodes->AddNode(step, {}, ntElement);
      }
      cur = found;
      continue;
    }
    const std::size_t close = step.find(']', open + 1);
    if (close == std::string_view::npos) continue;
    const std::string_view name = step.substr(0, open);
    const std::string_view bracket = TrimBlanks(step.substr(open + 1, close - open - 1));
    if (bracket.empty()) continue;
    if (std::isdigit(static_cast<unsigned char>(bracket.front()))) {
      cur = IndexStep(cur, name, StrToInt(bracket));
      continue;
    }
    if (bracket == "last()") {
      cur = LastStep(cur, name);
      continue;
    }
    const std::size_t eq = bracket.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view wanted = bracket.substr(eq + 1);
    if (!wanted.empty() && wanted.front() == '"')
      wanted = wanted.size() >= 2 ? wanted.substr(1, wanted.size() - 2) : std::string_view{};
    cur = ConditionStep(cur, name, bracket.substr(0, eq), wanted);
  }
  if (create && cur) cur->SetText(value);
  return cur;
}

TXMLNode* TPathResolver::IndexStep(TXMLNode* cur, std::string_view name, std::int32_t n) {
  TXMLNodeList& children = *cur->ChildNodes;
  Work(children.Count() * NameCost(name));
  std::int64_t count = 0;
  for (TXMLNode* c : children) {
    if (!name.empty() && c->Name != name) continue;
    if (count == n) return c;
    ++count;
  }
  if (count == 0) return nullptr;
  // Too few so named: append up to the position asked for.
  const std::int64_t missing = static_cast<std::int64_t>(n) + 1 - count;
  WillAppend(missing);
  if (FWrites) CheckName(name);
  Work(missing * NameCost(name));
  TXMLNode* last = nullptr;
  for (std::int64_t i = 0; i < missing; ++i) last = children.AddNode(name, {}, ntElement);
  return last;
}

TXMLNode* TPathResolver::LastStep(TXMLNode* cur, std::string_view name) {
  TXMLNodeList& children = *cur->ChildNodes;
  Work(children.Count() * NameCost(name));
  for (int i = children.Count() - 1; i >= 0; --i)
    if (name.empty() || children[i]->Name == name) return children[i];
  return nullptr;
}

TXMLNode* TPathResolver::ConditionStep(TXMLNode* cur, std::string_view name,
                                       std::string_view sub, std::string_view value) {
  TXMLNodeList& children = *cur->ChildNodes;
  const bool any = name.empty() || name == "*";
  const std::int64_t visit = any ? 1 : NameCost(name);
  // By index: a condition's own index steps may append to these children.
  for (int i = 0; i < children.Count(); ++i) {
    Work(visit);
    TXMLNode* c = children[i];
    if (!any && c->Name != name) continue;
    const TXMLNode* n = Select(c, sub);
    const std::string_view text = n ? TextOf(n) : std::string_view();
    if (text.size() != value.size()) continue;
    Work(BytesCost(value.size()));
    if (text == value) return c;
  }
  return nullptr;
}

TXMLNode* TPathResolver::Search(TXMLNode* start, std::string_view path) {
  // Pre-order: a node before its children, a first child's subtree before the
  // second child.
  if (TXMLNode* r = Resolve(start, path, false, {})) return r;
  struct TFrame {
    TXMLNode* node;
    int next;
  };
  std::vector<TFrame> stack;
  stack.push_back({start, 0});
  while (!stack.empty()) {
    TFrame& f = stack.back();
    if (!f.node->ChildNodes || f.next >= f.node->ChildNodes->Count()) {
      stack.pop_back();
      continue;
    }
    TXMLNode* c = (*f.node->ChildNodes)[f.next++];
    Work(1);
    if (TXMLNode* r = Resolve(c, path, false, {})) return r;
    stack.push_back({c, 0});
  }
  return nullptr;
}

// ---- TXMLNode -------------------------------------------------------------------------

TXMLNode* TXMLNode::ResolvePath(std::string_view path, bool create, std::string_view value) {
  TPathResolver r(create);
  return r.Resolve(this, path, create, value);
}

TXMLNode* TXMLNode::SelectNode(std::string_view path) {
  TPathResolver r(false);
  return r.Select(this, path);
}

std::string TXMLNode::GetValue(std::string_view path) {
  TPathResolver r(false);
  return r.GetValue(this, path);
}

void TXMLNode::SetValue(std::string_view path, std::string_view value) {
  if (!Name.empty() && StartsWith(path, Name)) path.remove_prefix(Name.size());
  TPathResolver r(true);
  r.Resolve(this, path, true, value);
}

TXMLNode* TXMLNode::SearchPath(std::string_view path) {
  TPathResolver r(false);
  return r.Search(this, path);
}

TXMLNode* TXMLNode::FindNode(std::string_view elementName, std::string_view attrName,
                             std::string_view value) {
  // Every child of a node is tested before the search goes into any of them.
  struct TFrame {
    TXMLNode* node;
    int next;
  };
  if (!ChildNodes) return nullptr;
  if (TXMLNode* r = ChildNodes->FindByAttribute(elementName, attrName, value)) return r;
  std::vector<TFrame> stack;
  stack.push_back({this, 0});
  while (!stack.empty()) {
    TFrame& f = stack.back();
    if (f.next >= f.node->ChildNodes->Count()) {
      stack.pop_back();
      continue;
    }
    TXMLNode* c = (*f.node->ChildNodes)[f.next++];
    if (!c->ChildNodes) continue;
    if (TXMLNode* r = c->ChildNodes->FindByAttribute(elementName, attrName, value)) return r;
    stack.push_back({c, 0});
  }
  return nullptr;
}

std::string TXMLNode::SiblingIndex() const {
  if (!Parent || NodeType == ntAttribute || !Parent->ChildNodes) return {};
  int k = 0;
  for (const TXMLNode* c : *Parent->ChildNodes) {
    if (c->Name == Name) ++k;
    if (c == this) return k > 1 ? "[" + std::to_string(k - 1) + "]" : std::string();
  }
  return {};
}

std::string TXMLNode::GetPath(std::string_view separator) const {
  std::vector<const TXMLNode*> chain;
  for (const TXMLNode* n = this; n; n = n->Parent) chain.push_back(n);
  std::string path;
  for (std::size_t i = chain.size(); i-- > 0;) {
    const TXMLNode* n = chain[i];
    if (i + 1 < chain.size()) path += separator;
    if (n->NodeType == ntAttribute) path += '@';
    path += n->Name;
    path += n->SiblingIndex();
  }
  return Counted(std::move(path));
}

}  // namespace zv

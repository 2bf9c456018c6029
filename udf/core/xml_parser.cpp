// The recursive-descent reader of documents and the compact writer.
#include <algorithm>
#include <cstring>

#include "core/xml_internal.h"
#include "core/xml_lexer.h"
#include "core/xmls.h"

namespace zv {

const std::string& detail::DepthMessage() {
  static const std::string m =
      "XML nesting is deeper than " + std::to_string(kXMLMaxDepth) + " levels";
  return m;
}

namespace {

using detail::DepthMessage;
using detail::IsBlank;
using detail::kNameChars;

// "Не найден конец комментария" in Windows-1251.
constexpr char kNoCommentEnd[] =
    "\xCD\xE5 \xED\xE0\xE9\xE4\xE5\xED \xEA\xEE\xED\xE5\xF6 "
    "\xEA\xEE\xEC\xEC\xE5\xED\xF2\xE0\xF0\xE8\xFF";

bool AllBlank(std::string_view s) {
  for (char c : s)
    if (!IsBlank(static_cast<unsigned char>(c))) return false;
  return true;
}

class TParser {
 public:
  TParser(std::string_view text, std::size_t len, std::size_t pos)
      : FText(text.data()), FLen(std::min(len, text.size())), FPos(pos) {}

  // New nodes go to the store of the node the parse began on.
  void UseArena(detail::TNodeArena* arena) { FArena = arena; }

  std::size_t Pos() const { return FPos; }

  TTokenKind ReadToken(std::string& token) {
    if (FPos >= FLen) {
      token.clear();
      return tkName;
    }
    const unsigned char c = static_cast<unsigned char>(FText[FPos]);
    switch (c) {
      case '>':
        ++FPos;
        return tkClose;
      case '/':
        ++FPos;
        return tkSlash;
      case '!':
        ++FPos;
        return tkBang;
      case '?':
        ++FPos;
        return tkQuestion;
      case '"': {
        const char* start = FText + FPos + 1;
        const void* q = std::memchr(start, '"', FLen - FPos - 1);
        if (!q) throw EXMLError("Unterminated attribute");
        const char* close = static_cast<const char*>(q);
        token.clear();
        detail::AppendUnescaped(token, std::string_view(start, static_cast<std::size_t>(close - start)));
        FPos = static_cast<std::size_t>(close - FText) + 1;
        return tkString;
      }
      default:
        break;
    }
    if (kNameChars.map[c]) {
      const std::size_t start = FPos;
      do {
        ++FPos;
      } while (FPos < FLen && kNameChars.map[static_cast<unsigned char>(FText[FPos])]);
      token.assign(FText + start, FPos - start);
      return tkName;
    }
    std::string m = std::to_string(FPos);
    m += " :Illegal symbol in XML:";
    m += static_cast<char>(c);
    throw EXMLError(std::move(m));
  }

  void SkipBlanks() {
    while (FPos < FLen && IsBlank(static_cast<unsigned char>(FText[FPos]))) ++FPos;
  }

  std::string ReadText() {
    std::string out;
    detail::AppendUnescaped(out, TakeRawText());
    return out;
  }

  std::string ReadComment() {
    const std::size_t end = Find("-->", 3);
    if (end == kNone) throw EXMLError(kNoCommentEnd);
    std::string value(FText + FPos, end - FPos);
    FPos = end + 3;
    return value;
  }

  std::string ReadCData() {
    const std::size_t end = Find("]]>", 3);
    if (end == kNone) {
      std::string value(FText + FPos, FLen - FPos);
      FPos = FLen;
      return value;
    }
    std::string value(FText + FPos, end - FPos);
    FPos = end + 3;
    return value;
  }

  void Parse(TXMLNode* node, int depth);

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // Offset of the first occurrence of a pattern lying wholly within the text,
  // searched from pos.
  std::size_t Find(const char* pattern, std::size_t n) const {
    if (FPos >= FLen || FLen - FPos < n) return kNone;
    std::string_view hay(FText + FPos, FLen - FPos);
    const std::size_t p = hay.find(std::string_view(pattern, n));
    return p == std::string_view::npos ? kNone : FPos + p;
  }

  bool Follows(const char* pattern, std::size_t n) const {
    return FLen - FPos >= n && std::memcmp(FText + FPos, pattern, n) == 0;
  }

  std::string_view TakeRawText() {
    if (FPos >= FLen) return {};
    const std::size_t start = FPos;
    const void* lt = std::memchr(FText + FPos, '<', FLen - FPos);
    FPos = lt ? static_cast<std::size_t>(static_cast<const char*>(lt) - FText) : FLen;
    return std::string_view(FText + start, FPos - start);
  }

  // count bytes from before bytes ahead of ref, within the text up to its first NUL.
  std::string Snippet(std::size_t ref, std::size_t before, std::size_t count) const {
    const void* nul = std::memchr(FText, 0, FLen);
    const std::size_t limit = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - FText) : FLen;
    const std::size_t start = ref > before ? ref - before : 0;
    if (start >= limit) return {};
    return std::string(FText + start, std::min(count, limit - start));
  }

  void ParseElement(TXMLNode* node, int depth);

  std::unique_ptr<TXMLNode> NewNode(TXMLNode* parent, TNodeType type) {
    return std::unique_ptr<TXMLNode>(detail::TNodeAccess::New(FArena, parent, type, false));
  }

  const char* FText;
  std::size_t FLen;
  std::size_t FPos;
  detail::TNodeArena* FArena = nullptr;
};

void TParser::Parse(TXMLNode* node, int depth) {
  if (depth >= kXMLMaxDepth) throw EXMLError(DepthMessage());
  // A declaration's name or value given by a punctuation token repeats the one
  // read before for the same node.
  std::string declName, declValue, token;
  for (;;) {
    if (FPos >= FLen || FText[FPos] != '<') throw EXMLError("< expected");
    ++FPos;
    const TTokenKind kind = ReadToken(node->Name);
    if (kind != tkName) node->Name.clear();
    switch (kind) {
      case tkName:
        ParseElement(node, depth);
        return;
      case tkBang:
        if (Follows("[CDATA[", 7)) {
          FPos += 7;
          node->Name = "#cdata-section";
          node->Value = ReadCData();
          node->NodeType = ntCData;
          return;
        }
        if (Follows("--", 2)) {
          FPos += 2;
          node->Name = "#comment";
          node->NodeType = ntComment;
          node->Value = ReadComment();
          SkipBlanks();
          if (node->Parent) return;
          // A comment before the root is not kept.
          node->NodeType = ntElement;
          node->Value.clear();
          continue;
        }
        // Any other "<!" construct: an element without a name; the rest of the
        // construct is left to whoever reads on.
        return;
      case tkQuestion: {
        if (Find("?>", 2) == kNone) throw EXMLError("Unclosed XML header");
        if (!node->Instructions) node->Instructions = std::make_unique<TXMLNodeList>(node, node->IgnoreCase);
        TTokenKind last = ReadToken(declName);
        TXMLNode* decl = node->Instructions->AddNode(declName, {}, ntElement);
        while (last != tkClose) {
          SkipBlanks();
          last = ReadToken(token);
          if (last != tkName) continue;
          if (FPos >= FLen || FText[FPos] != '=') throw EXMLError("= expected");
          ++FPos;
          last = ReadToken(declValue);
          decl->Attributes->AddNode(token, declValue, ntAttribute);
          if (last == tkName && !node->AllowUnquotedValues)
            throw EXMLError("Attribute value expected");
        }
        SkipBlanks();
        continue;
      }
      default:
        throw EXMLError("Tag name expected: " + Snippet(FPos, 21, 200));
    }
  }
}

void TParser::ParseElement(TXMLNode* node, int depth) {
  // Start tag.
  std::string name;
  bool empty = false;
  TXMLNode* previous = nullptr;  // the attribute whose value a punctuation value repeats
  TTokenKind last = tkName;
  while (last != tkClose) {
    SkipBlanks();
    last = ReadToken(name);
    if (last == tkSlash) {
      empty = true;
    } else if (last == tkName) {
      SkipBlanks();
      if (FPos >= FLen || FText[FPos] != '=') throw EXMLError("= expected:" + Snippet(FPos, 51, 100));
      ++FPos;
      auto attr = NewNode(node, ntAttribute);
      attr->Name = std::move(name);
      last = ReadToken(attr->Value);
      if (last != tkName && last != tkString && previous) attr->Value = previous->Value;
      previous = node->Attributes->Append(std::move(attr));
      if (last == tkName && !node->AllowUnquotedValues) throw EXMLError("Attribute value expected");
    }
  }
  if (empty) return;

  // Content.
  while (FPos < FLen) {
    if (FText[FPos] != '<') {
      const std::string_view raw = TakeRawText();
      if (AllBlank(raw)) continue;
      // Blanks as written are dropped; blanks written as references are text.
      auto text = NewNode(node, ntText);
      detail::AppendUnescaped(text->Value, raw);
      node->ChildNodes->Append(std::move(text));
    } else if (FPos + 1 < FLen && FText[FPos + 1] == '/') {
      // End tag: the name must follow "</"; the byte after it is taken as ">"
      // without a look.
      const std::string& n = node->Name;
      const std::size_t at = FPos + 2;
      if (FLen - at < n.size() || std::memcmp(FText + at, n.data(), n.size()) != 0) {
        std::string m = "Tag order error. Tag: \"";
        m += n;
        m += "\" code: ";
        m += Snippet(FPos, 101, 200);
        throw EXMLError(std::move(m));
      }
      FPos = std::min(FLen, at + n.size() + 1);
      return;
    } else {
      if (depth + 1 >= kXMLMaxDepth) throw EXMLError(DepthMessage());
      auto child = NewNode(node, ntElement);
      Parse(child.get(), depth + 1);
      node->ChildNodes->Append(std::move(child));
    }
  }
  // The end of the text closes every open element.
}

// ---- writer -------------------------------------------------------------------------

void WriteAttributeEntry(std::string& out, const TXMLNode* a) {
  if (a->NodeType != ntAttribute) {
    out += a->GetXML();
    return;
  }
  out += a->Name;
  out += "=\"";
  detail::AppendEscapedAttribute(out, a->Value);
  out += '"';
}

void WriteInstruction(std::string& out, const TXMLNode* decl) {
  out += "<?";
  out += decl->Name;
  if (decl->Attributes)
    for (const TXMLNode* a : *decl->Attributes) {
      out += ' ';
      WriteAttributeEntry(out, a);
    }
  out += " ?>";
}

void WriteCData(std::string& out, std::string_view v) {
  out += "<![CDATA[";
  // "]]>" cannot stand inside one section: it is split across two.
  for (std::size_t p = v.find("]]>"); p != std::string_view::npos; p = v.find("]]>")) {
    out.append(v.data(), p + 2);
    out += "]]><![CDATA[";
    v.remove_prefix(p + 2);
  }
  out += v;
  out += "]]>";
}

bool IsBlankReference(unsigned char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

// Character data. The reader drops text that is all blanks and skips the blanks
// that follow a comment; so that such text reads back, one blank of it is
// written as a reference (the first one of a text after a comment).
void WriteText(std::string& out, std::string_view v, bool afterComment) {
  std::size_t k = std::string_view::npos;
  if (!v.empty() && afterComment && IsBlank(static_cast<unsigned char>(v[0])) &&
      IsBlankReference(static_cast<unsigned char>(v[0]))) {
    k = 0;
  } else if (AllBlank(v)) {
    for (std::size_t i = 0; i < v.size() && k == std::string_view::npos; ++i)
      if (IsBlankReference(static_cast<unsigned char>(v[i]))) k = i;
  }
  if (k == std::string_view::npos) {
    detail::AppendEscapedText(out, v);
    return;
  }
  detail::AppendEscapedText(out, v.substr(0, k));
  out += "&#";
  out += std::to_string(static_cast<int>(static_cast<unsigned char>(v[k])));
  out += ';';
  detail::AppendEscapedText(out, v.substr(k + 1));
}

// Writes the declarations and the node's own text up to its children; true when
// the node is an element whose children and end tag are still to come.
// afterComment: the node follows a comment among its siblings.
bool WriteOpen(std::string& out, const TXMLNode* node, bool afterComment = false) {
  if (node->Instructions)
    for (const TXMLNode* d : *node->Instructions) WriteInstruction(out, d);
  switch (node->NodeType) {
    case ntElement:
      out += '<';
      out += node->Name;
      for (const TXMLNode* a : *node->Attributes) {
        out += ' ';
        WriteAttributeEntry(out, a);
      }
      if (node->ChildNodes->Count() == 0) {
        out += "/>";
        return false;
      }
      out += '>';
      return true;
    case ntAttribute:
      WriteAttributeEntry(out, node);
      return false;
    case ntText:
      WriteText(out, node->Value, afterComment);
      return false;
    case ntCData:
      WriteCData(out, node->Value);
      return false;
    case ntComment:
      out += "<!--";
      out += node->Value;
      out += "-->";
      return false;
  }
  return false;
}

}  // namespace

// ---- lexer entry points ---------------------------------------------------------------

TTokenKind ReadToken(std::string_view text, std::size_t& pos, std::size_t len, std::string& token) {
  TParser p(text, len, pos);
  const TTokenKind k = p.ReadToken(token);
  pos = p.Pos();
  return k;
}

void SkipBlanks(std::string_view text, std::size_t& pos, std::size_t len) {
  TParser p(text, len, pos);
  p.SkipBlanks();
  pos = p.Pos();
}

std::string ReadText(std::string_view text, std::size_t& pos, std::size_t len) {
  TParser p(text, len, pos);
  std::string r = p.ReadText();
  pos = p.Pos();
  return r;
}

std::string ReadComment(std::string_view text, std::size_t& pos, std::size_t len) {
  TParser p(text, len, pos);
  std::string r = p.ReadComment();
  pos = p.Pos();
  return r;
}

std::string ReadCData(std::string_view text, std::size_t& pos, std::size_t len) {
  TParser p(text, len, pos);
  std::string r = p.ReadCData();
  pos = p.Pos();
  return r;
}

// ---- TXMLNode -------------------------------------------------------------------------

void TXMLNode::Parse(std::string_view text, std::size_t& pos, std::size_t len, int depth) {
  TParser p(text, len, pos);
  p.UseArena(detail::TNodeAccess::ArenaOf(this));
  p.Parse(this, depth);
  pos = p.Pos();
}

std::string TXMLNode::GetXML() const {
  std::string out;
  out.reserve(256);
  struct TFrame {
    const TXMLNode* node;
    int next;
  };
  // An explicit stack instead of recursion: any depth is written safely.
  std::vector<TFrame> stack;
  if (WriteOpen(out, this)) stack.push_back({this, 0});
  while (!stack.empty()) {
    TFrame& f = stack.back();
    const TXMLNodeList& children = *f.node->ChildNodes;
    if (f.next < children.Count()) {
      const bool afterComment = f.next > 0 && children[f.next - 1]->NodeType == ntComment;
      const TXMLNode* c = children[f.next++];
      if (WriteOpen(out, c, afterComment)) stack.push_back({c, 0});
    } else {
      out += "</";
      out += f.node->Name;
      out += '>';
      stack.pop_back();
    }
  }
  return out;
}

std::string TXMLNode::GetInstructionXML() const {
  std::string out;
  WriteInstruction(out, this);
  return out;
}

}  // namespace zv

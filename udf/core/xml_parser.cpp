// The recursive-descent reader of documents and the compact writer.
#include <algorithm>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

}  // namespace

namespace detail {

// The first byte stop at or after i (len when there is none), and whether an
// "&" comes before it. Values and texts are searched 16 bytes at a time where
// the text has them: they are short and of every length, so a byte loop would
// mostly pay for guessing wrong where it ends.
struct TStop {
  std::size_t at;
  bool reference;
};

static TStop FindStop(const char* text, std::size_t i, std::size_t len, char stop) {
  bool reference = false;
#ifdef __SSE2__
  const __m128i stops = _mm_set1_epi8(stop);
  const __m128i amps = _mm_set1_epi8('&');
  for (; i + 16 <= len; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    const unsigned s = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, stops)));
    const unsigned a = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, amps)));
    if (s) {
      const unsigned before = (s & (0u - s)) - 1;
      return {i + static_cast<std::size_t>(__builtin_ctz(s)), reference || (a & before) != 0};
    }
    reference = reference || a != 0;
  }
#endif
  for (; i < len; ++i) {
    if (text[i] == stop) return {i, reference};
    reference = reference || text[i] == '&';
  }
  return {len, reference};
}

// The lexer and the reader. The tree keeps a copy of the text in its store and
// every name and value is a piece of that copy; a value with references is
// decoded into the copy in place of its raw bytes (decoding never lengthens
// it). Error snippets are always taken from the caller's text.
class TParser {
 public:
  TParser(std::string_view text, std::size_t len, std::size_t pos)
      : FText(text.data()), FLen(std::min(len, text.size())), FPos(pos) {}

  std::size_t Pos() const { return FPos; }

  // One token at pos. [start, end) is the run of a tkName (empty at the end of
  // the text) or the raw value between the quotes of a tkString.
  TTokenKind Scan(std::size_t& start, std::size_t& end) {
    if (FPos >= FLen) {
      start = end = FPos;
      return tkName;
    }
    const unsigned char c = static_cast<unsigned char>(FText[FPos]);
    if (kNameChars.map[c]) {
      // Loops run on locals: a store to a member could alias the text.
      std::size_t p = FPos + 1;
      while (p < FLen && kNameChars.map[static_cast<unsigned char>(FText[p])]) ++p;
      start = FPos;
      end = FPos = p;
      return tkName;
    }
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
        start = FPos + 1;
        const TStop quote = FindStop(FText, start, FLen, '"');
        if (quote.at == FLen) ThrowUnterminated();
        FReference = quote.reference;
        end = quote.at;
        FPos = end + 1;
        return tkString;
      }
      default:
        ThrowIllegalSymbol(FPos, c);
    }
  }

  // The lexer's own entry: the token decoded into a string.
  TTokenKind ReadToken(std::string& token) {
    std::size_t start, end;
    const TTokenKind kind = Scan(start, end);
    if (kind == tkName) {
      token.assign(FText + start, end - start);
    } else if (kind == tkString) {
      token.clear();
      AppendUnescaped(token, std::string_view(FText + start, end - start));
    }
    return kind;
  }

  void SkipBlanks() {
    std::size_t p = FPos;
    while (p < FLen && IsBlank(static_cast<unsigned char>(FText[p]))) ++p;
    FPos = p;
  }

  // Character data up to the next "<" (or the end), undecoded; pos moves to the "<".
  // FReference tells whether it holds an "&".
  std::string_view TakeRawText() {
    if (FPos >= FLen) return {};
    const std::size_t start = FPos;
    const TStop lt = FindStop(FText, FPos, FLen, '<');
    FPos = lt.at;
    FReference = lt.reference;
    return std::string_view(FText + start, FPos - start);
  }

  // Comment content up to "-->"; pos moves past it.
  std::string_view TakeComment() {
    const std::size_t end = Find("-->", 3);
    if (end == kNone) throw EXMLError(kNoCommentEnd);
    return Take(end, 3);
  }

  // CDATA content up to "]]>" or the end of the text; pos moves past it.
  std::string_view TakeCData() {
    const std::size_t end = Find("]]>", 3);
    return end == kNone ? Take(FLen, 0) : Take(end, 3);
  }

  // Parses into node, whose store receives the copy of the text from pos on.
  void ParseInto(TXMLNode* node, int depth) {
    FArena = node->FArena;
    const std::size_t n = FPos < FLen ? FLen - FPos : 0;
    FCopy = FArena->AllocateText(n + 1);
    if (n) std::memcpy(FCopy, FText + FPos, n);
    FCopyFrom = FPos;
    Parse(node, depth);
  }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  [[noreturn, gnu::noinline, gnu::cold]] static void ThrowUnterminated() {
    throw EXMLError("Unterminated attribute");
  }

  [[noreturn, gnu::noinline, gnu::cold]] static void ThrowIllegalSymbol(std::size_t pos, unsigned char c) {
    std::string m = std::to_string(pos);
    m += " :Illegal symbol in XML:";
    m += static_cast<char>(c);
    throw EXMLError(std::move(m));
  }

  // The text from pos to end; pos moves past end and a terminator of skip bytes.
  std::string_view Take(std::size_t end, std::size_t skip) {
    const std::string_view r(FText + FPos, end - FPos);
    FPos = end + skip;
    return r;
  }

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

  // count bytes from before bytes ahead of ref, within the text up to its first NUL.
  std::string Snippet(std::size_t ref, std::size_t before, std::size_t count) const {
    const void* nul = std::memchr(FText, 0, FLen);
    const std::size_t limit = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - FText) : FLen;
    const std::size_t start = ref > before ? ref - before : 0;
    if (start >= limit) return {};
    return std::string(FText + start, std::min(count, limit - start));
  }

  // The tree's copy of the text bytes [start, end), as they are.
  TXMLString Kept(std::size_t start, std::size_t end) const {
    return TXMLString(FCopy + (start - FCopyFrom), end - start);
  }
  TXMLString Kept(std::string_view raw) const {
    const auto start = static_cast<std::size_t>(raw.data() - FText);
    return Kept(start, start + raw.size());
  }
  // The same bytes with their references decoded, when they hold any.
  TXMLString Decoded(std::size_t start, std::size_t end, bool reference) const {
    if (!reference) return Kept(start, end);
    char* out = FCopy + (start - FCopyFrom);
    return TXMLString(out, Unescape(out, std::string_view(FText + start, end - start)));
  }
  // The value of the name or string token just read.
  TXMLString TokenText(TTokenKind kind, std::size_t start, std::size_t end) const {
    return kind == tkString ? Decoded(start, end, FReference) : Kept(start, end);
  }

  void Parse(TXMLNode* node, int depth);
  void ParseElement(TXMLNode* node, int depth);

  std::unique_ptr<TXMLNode> NewNode(TXMLNode* parent, TNodeType type) {
    return std::unique_ptr<TXMLNode>(TNodeAccess::Make(FArena, parent, type, false));
  }
  // Appends a node made here: it comes from the store of the list's owner.
  static TXMLNode* Add(TXMLNodeList* list, std::unique_ptr<TXMLNode> node) {
    list->Push(node.get());
    return node.release();
  }

  const char* FText;
  std::size_t FLen;
  std::size_t FPos;
  TNodeArena* FArena = nullptr;
  bool FReference = false;  // the last string token or text holds an "&"
  char* FCopy = nullptr;  // FCopy[i - FCopyFrom] is the tree's copy of FText[i]
  std::size_t FCopyFrom = 0;
};

void TParser::Parse(TXMLNode* node, int depth) {
  static constexpr TXMLString kCDataName("#cdata-section", 14);
  static constexpr TXMLString kCommentName("#comment", 8);
  if (depth >= kXMLMaxDepth) throw EXMLError(DepthMessage());
  // A declaration's name or value given by a punctuation token repeats the one
  // read before for the same node.
  TXMLString declName, declValue;
  std::size_t start, end;
  for (;;) {
    if (FPos >= FLen || FText[FPos] != '<') throw EXMLError("< expected");
    ++FPos;
    const TTokenKind kind = Scan(start, end);
    node->Name = kind == tkName ? Kept(start, end) : TXMLString();
    switch (kind) {
      case tkName:
        ParseElement(node, depth);
        return;
      case tkBang:
        if (Follows("[CDATA[", 7)) {
          FPos += 7;
          node->Name = kCDataName;
          node->Value = Kept(TakeCData());
          node->NodeType = ntCData;
          return;
        }
        if (Follows("--", 2)) {
          FPos += 2;
          node->Name = kCommentName;
          node->NodeType = ntComment;
          node->Value = Kept(TakeComment());
          SkipBlanks();
          if (node->Parent) return;
          // A comment before the root is not kept.
          node->NodeType = ntElement;
          node->Value = {};
          continue;
        }
        // Any other "<!" construct: an element without a name; the rest of the
        // construct is left to whoever reads on.
        return;
      case tkQuestion: {
        if (Find("?>", 2) == kNone) throw EXMLError("Unclosed XML header");
        if (!node->Instructions) node->Instructions = node->NewList();
        TTokenKind last = Scan(start, end);
        if (last == tkName || last == tkString) declName = TokenText(last, start, end);
        auto d = NewNode(node, ntElement);
        d->Name = declName;
        TXMLNode* decl = Add(node->Instructions, std::move(d));
        while (last != tkClose) {
          SkipBlanks();
          last = Scan(start, end);
          if (last != tkName) continue;
          const TXMLString attrName = Kept(start, end);
          if (FPos >= FLen || FText[FPos] != '=') throw EXMLError("= expected");
          ++FPos;
          last = Scan(start, end);
          if (last == tkName || last == tkString) declValue = TokenText(last, start, end);
          auto attr = NewNode(decl, ntAttribute);
          attr->Name = attrName;
          attr->Value = declValue;
          Add(decl->Attributes, std::move(attr));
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
  bool empty = false;
  const TXMLNode* previous = nullptr;  // the attribute whose value a punctuation value repeats
  TTokenKind last = tkName;
  std::size_t start, end;
  while (last != tkClose) {
    SkipBlanks();
    last = Scan(start, end);
    if (last == tkSlash) {
      empty = true;
    } else if (last == tkName) {
      const TXMLString name = Kept(start, end);
      SkipBlanks();
      if (FPos >= FLen || FText[FPos] != '=') throw EXMLError("= expected:" + Snippet(FPos, 51, 100));
      ++FPos;
      last = Scan(start, end);
      auto attr = NewNode(node, ntAttribute);
      attr->Name = name;
      if (last == tkName || last == tkString)
        attr->Value = TokenText(last, start, end);
      else if (previous)
        attr->Value = previous->Value;
      previous = Add(node->Attributes, std::move(attr));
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
      const auto from = static_cast<std::size_t>(raw.data() - FText);
      text->Value = Decoded(from, from + raw.size(), FReference);
      Add(node->ChildNodes, std::move(text));
    } else if (FPos + 1 < FLen && FText[FPos + 1] == '/') {
      // End tag: the name must follow "</", then blanks may stand before its
      // ">". Any other byte after the name is taken as ">" without a look.
      const TXMLString& n = node->Name;
      const std::size_t at = FPos + 2;
      if (FLen - at < n.size() || std::memcmp(FText + at, n.data(), n.size()) != 0) {
        std::string m = "Tag order error. Tag: \"";
        m += n;
        m += "\" code: ";
        m += Snippet(FPos, 101, 200);
        throw EXMLError(std::move(m));
      }
      std::size_t p = at + n.size();
      while (p < FLen && IsBlank(static_cast<unsigned char>(FText[p]))) ++p;
      FPos = p < FLen && FText[p] == '>' ? p + 1 : std::min(FLen, at + n.size() + 1);
      return;
    } else {
      if (depth + 1 >= kXMLMaxDepth) throw EXMLError(DepthMessage());
      auto child = NewNode(node, ntElement);
      Parse(child.get(), depth + 1);
      Add(node->ChildNodes, std::move(child));
    }
  }
  // The end of the text closes every open element.
}

}  // namespace detail

namespace {

// ---- writer -------------------------------------------------------------------------

template <class Out>
void WriteAttributeEntry(Out& out, const TXMLNode* a) {
  if (a->NodeType != ntAttribute) {
    out += a->GetXML();
    return;
  }
  out += a->Name;
  out += "=\"";
  detail::AppendEscapedAttribute(out, a->Value);
  out += '"';
}

template <class Out>
void WriteInstruction(Out& out, const TXMLNode* decl) {
  out += "<?";
  out += decl->Name;
  if (decl->Attributes)
    for (const TXMLNode* a : *decl->Attributes) {
      out += ' ';
      WriteAttributeEntry(out, a);
    }
  out += " ?>";
}

template <class Out>
void WriteCData(Out& out, std::string_view v) {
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
template <class Out>
void WriteText(Out& out, std::string_view v, bool afterComment) {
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

// Whether a CDATA section or a text with bytes stands in list from index from on.
bool TextFollows(const TXMLNodeList& list, int from) {
  for (int i = from; i < list.Count(); ++i) {
    const TXMLNode* n = list[i];
    if (n->NodeType == ntCData || (n->NodeType == ntText && !n->Value.empty())) return true;
  }
  return false;
}

// A text without a byte is written as nothing, unless more text follows it
// among its siblings: the element's text would then read back as that later
// piece, so it is written as an empty CDATA section.
bool EmptyTextAsCData(const TXMLNodeList& siblings, int index) {
  const TXMLNode* n = siblings[index];
  return n->NodeType == ntText && n->Value.empty() && TextFollows(siblings, index + 1);
}

// Writes the declarations and the node's own text up to its children; true when
// the node is an element whose children and end tag are still to come.
// afterComment: the node follows a comment among its siblings; emptyAsCData: an
// empty text is written as an empty CDATA section.
template <class Out>
bool WriteOpen(Out& out, const TXMLNode* node, bool afterComment = false, bool emptyAsCData = false) {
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
      if (emptyAsCData && node->Value.empty()) {
        WriteCData(out, {});
        return false;
      }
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
  detail::TParser p(text, len, pos);
  const TTokenKind k = p.ReadToken(token);
  pos = p.Pos();
  return k;
}

void SkipBlanks(std::string_view text, std::size_t& pos, std::size_t len) {
  detail::TParser p(text, len, pos);
  p.SkipBlanks();
  pos = p.Pos();
}

std::string ReadText(std::string_view text, std::size_t& pos, std::size_t len) {
  detail::TParser p(text, len, pos);
  std::string r;
  detail::AppendUnescaped(r, p.TakeRawText());
  pos = p.Pos();
  return r;
}

std::string ReadComment(std::string_view text, std::size_t& pos, std::size_t len) {
  detail::TParser p(text, len, pos);
  std::string r(p.TakeComment());
  pos = p.Pos();
  return r;
}

std::string ReadCData(std::string_view text, std::size_t& pos, std::size_t len) {
  detail::TParser p(text, len, pos);
  std::string r(p.TakeCData());
  pos = p.Pos();
  return r;
}

// ---- TXMLNode -------------------------------------------------------------------------

void TXMLNode::Parse(std::string_view text, std::size_t& pos, std::size_t len, int depth) {
  detail::TParser p(text, len, pos);
  p.ParseInto(this, depth);
  pos = p.Pos();
}

TXMLText TXMLNode::GetXML() const {
  TXMLText out;
  out.reserve(256);
  // The text is counted as it grows, every buffer it had; it stays counted
  // while the bound lives, as the caller holds it.
  TXMLMemoryCharge charge;
  std::size_t counted = 0;
  const auto count = [&] {
    if (out.capacity() != counted) charge.Add(counted = out.capacity());
  };
  struct TFrame {
    const TXMLNode* node;
    int next;
  };
  // An explicit stack instead of recursion: any depth is written safely.
  std::vector<TFrame> stack;
  // A node without children is written whole here.
  if (WriteOpen(out, this)) stack.push_back({this, 0});
  count();
  while (!stack.empty()) {
    TFrame& f = stack.back();
    const TXMLNodeList& children = *f.node->ChildNodes;
    if (f.next < children.Count()) {
      const bool afterComment = f.next > 0 && children[f.next - 1]->NodeType == ntComment;
      const bool asCData = EmptyTextAsCData(children, f.next);
      const TXMLNode* c = children[f.next++];
      if (WriteOpen(out, c, afterComment, asCData)) stack.push_back({c, 0});
    } else {
      out += "</";
      out += f.node->Name;
      out += '>';
      stack.pop_back();
    }
    count();
  }
  charge.Keep();
  return out;
}

namespace {

// The record of TreeImage: per node its type, name, value, declarations,
// attributes and the number of its children, lengths and counts as 7-bit
// groups; children follow their parent in document order.
template <class Sink>
void PutNumber(Sink& sink, std::size_t n) {
  char bytes[10];
  std::size_t k = 0;
  do {
    bytes[k++] = static_cast<char>((n & 0x7F) | (n > 0x7F ? 0x80 : 0));
    n >>= 7;
  } while (n);
  sink.Put(bytes, k);
}

template <class Sink>
void PutText(Sink& sink, std::string_view text) {
  PutNumber(sink, text.size());
  sink.Put(text.data(), text.size());
}

// How a child is recorded: as it is written, so a text without a byte is left
// out, or recorded as the empty CDATA section it is written as.
enum class TImaged : char { kLeftOut, kAsIs, kAsCData };

TImaged ImagedAs(const TXMLNodeList& siblings, int index) {
  const TXMLNode* n = siblings[index];
  if (n->NodeType != ntText || !n->Value.empty()) return TImaged::kAsIs;
  return EmptyTextAsCData(siblings, index) ? TImaged::kAsCData : TImaged::kLeftOut;
}

template <class Sink>
void PutNode(Sink& sink, const TXMLNode* n, bool asCData = false) {
  static constexpr std::string_view kCDataName = "#cdata-section";
  if (n->NodeType == ntElement && n->Name.empty()) throw EXMLError(kXMLUnnamedElement);
  const char type = static_cast<char>(asCData ? ntCData : n->NodeType);
  sink.Put(&type, 1);
  PutText(sink, asCData ? kCDataName : std::string_view(n->Name));
  PutText(sink, n->Value);
  PutNumber(sink, n->Instructions ? n->Instructions->Count() : 0);
  if (n->Instructions)
    for (const TXMLNode* d : *n->Instructions) PutNode(sink, d);  // declarations hold attributes only
  PutNumber(sink, n->Attributes ? n->Attributes->Count() : 0);
  if (n->Attributes)
    for (const TXMLNode* a : *n->Attributes) {
      const char t = static_cast<char>(a->NodeType);
      sink.Put(&t, 1);
      PutText(sink, a->Name);
      PutText(sink, a->Value);
    }
  std::size_t children = 0;
  if (n->ChildNodes)
    for (int i = 0; i < n->ChildNodes->Count(); ++i)
      children += ImagedAs(*n->ChildNodes, i) != TImaged::kLeftOut;
  PutNumber(sink, children);
}

template <class Sink>
void PutTree(Sink& sink, const TXMLNode* root) {
  struct TWork {
    const TXMLNode* node;
    bool asCData;
  };
  // One slot for each child of a node on the way: megabytes for a wide tree.
  std::vector<TWork, TSystemAllocator<TWork>> work{{root, false}};
  while (!work.empty()) {
    const TWork w = work.back();
    work.pop_back();
    PutNode(sink, w.node, w.asCData);
    const TXMLNodeList* children = w.node->ChildNodes;
    if (!children) continue;
    for (int i = children->Count(); i-- > 0;) {
      const TImaged how = ImagedAs(*children, i);
      if (how != TImaged::kLeftOut) work.push_back({(*children)[i], how == TImaged::kAsCData});
    }
  }
}

class TAppendSink {
 public:
  void Put(const char* p, std::size_t n) {
    FOut.append(p, n);
    if (FOut.capacity() != FCounted) FCharge.Add(FCounted = FOut.capacity());
  }
  TXMLText Take() {
    FCharge.Keep();
    return std::move(FOut);
  }

 private:
  TXMLText FOut;
  TXMLMemoryCharge FCharge;  // every buffer it had, as GetXML counts
  std::size_t FCounted = 0;
};

class TCompareSink {
 public:
  explicit TCompareSink(std::string_view image) : FImage(image) {}
  void Put(const char* p, std::size_t n) {
    if (FSame && (FImage.size() - FAt < n || std::memcmp(FImage.data() + FAt, p, n) != 0)) FSame = false;
    if (FSame) FAt += n;
  }
  bool Same() const { return FSame && FAt == FImage.size(); }

 private:
  std::string_view FImage;
  std::size_t FAt = 0;
  bool FSame = true;
};

}  // namespace

std::unique_ptr<TXMLNode> CreateWhole(std::string_view text) {
  std::unique_ptr<TXMLNode> root = detail::NewRoot(text.size(), false, nullptr);
  if (text.empty()) return root;
  std::size_t pos = 0;
  root->Parse(text, pos, text.size());
  // A "<!" construct other than a comment (a document type, say) where the
  // root should begin is read as an element without a name.
  if (root->NodeType == ntElement && root->Name.empty()) throw EXMLError(kXMLUnnamedElement);
  for (;;) {
    while (pos < text.size() && detail::IsBlank(static_cast<unsigned char>(text[pos]))) ++pos;
    if (pos >= text.size()) return root;
    if (text.compare(pos, 4, "<!--") != 0) throw EXMLError(kXMLContentAfterRoot);
    const std::size_t end = text.find("-->", pos + 4);
    if (end == std::string_view::npos) throw EXMLError(kXMLContentAfterRoot);
    pos = end + 3;
  }
}

TXMLText TreeImage(const TXMLNode* root) {
  TAppendSink sink;
  PutTree(sink, root);
  return sink.Take();
}

void CheckReadsBack(std::string_view text, std::string_view image) {
  std::unique_ptr<TXMLNode> root;
  try {
    root = CreateWhole(text);
  } catch (const EXMLError& e) {
    if (e.Message() == kXMLTooLarge) throw;
    throw EXMLError(kXMLNoReadBack);
  }
  TCompareSink sink(image);
  try {
    PutTree(sink, root.get());
  } catch (const EXMLError&) {
    throw EXMLError(kXMLNoReadBack);
  }
  if (!sink.Same()) throw EXMLError(kXMLNoReadBack);
}

std::string TXMLNode::GetInstructionXML() const {
  std::string out;
  WriteInstruction(out, this);
  return out;
}

}  // namespace zv

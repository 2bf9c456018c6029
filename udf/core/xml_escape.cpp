// Entity decoding and value escaping. The rules are chosen so that writing a value
// and parsing it again gives the same value: the five predefined entities and the
// character references of characters that Windows-1251 holds are decoded; a
// reference to any other character cannot become a byte, so it stays in the value
// as written and is written back as written.
#include <cstring>

#include "core/xml_internal.h"
#include "core/xmls.h"

namespace zv {
namespace detail {

// Byte 0x80 + i of the code page stands for code point kCp1251High[i]; UnicodeTo1251 searches this
// table backwards, from code point to byte.
const char16_t kCp1251High[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// Gives the code-page byte of cp, or -1 when the code page has none. ASCII maps to itself. The
// loop searches only the first 64 entries (bytes 0x80 to 0xBF), because bytes from 0xC0 up come
// from the arithmetic on the next line: 0x416 gives 0x416 - 0x410 + 0xC0 = 0xC6.
int UnicodeTo1251(std::uint32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  if (cp >= 0x410 && cp <= 0x44F) return static_cast<int>(cp - 0x410 + 0xC0);
  for (int i = 0; i < 0x40; ++i)
    if (kCp1251High[i] == cp) return 0x80 + i;
  return -1;
}

namespace {

// One past the largest Unicode code point. A reference whose value reaches it saturates here, so
// IsXMLChar fails for it and DecodedByte gives -1.
constexpr std::uint32_t kNoChar = 0x110000;

// "&#digits;" or "&#xhex;" at s[i] ('&'): its end (past ';') and code point
// (kNoChar when too large).
bool ParseCharRef(std::string_view s, std::size_t i, std::size_t& end, std::uint32_t& cp) {
  std::size_t j = i + 1;
  if (j >= s.size() || s[j] != '#') return false;
  ++j;
  bool hex = false;
  // Only a lowercase 'x' starts a hex reference. In "&#X41;" the loop finds no digit at the 'X',
  // so it is not a reference.
  if (j < s.size() && s[j] == 'x') {
    hex = true;
    ++j;
  }
  const std::size_t digits = j;
  std::uint32_t v = 0;
  for (; j < s.size(); ++j) {
    const char c = s[j];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (hex && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      break;
    v = v * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
    // Capping at kNoChar keeps v * 16 + 15 within 32 bits however many digits follow, so a long
    // reference cannot wrap round to a small code point.
    if (v >= kNoChar) v = kNoChar;
  }
  // A run with no digits, or with no ';' right after the digits, is not a reference. For example,
  // "&#65;" gives end 5 and cp 65.
  if (j == digits || j >= s.size() || s[j] != ';') return false;
  end = j + 1;
  cp = v;
  return true;
}

// The characters XML 1.0 allows in a document; references to any others fail this test.
bool IsXMLChar(std::uint32_t cp) {
  return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
         (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

// The byte a reference decodes to, or -1 when it stays as written.
int DecodedByte(std::uint32_t cp) {
  // Tab, line feed and carriage return decode to themselves. Other control characters, and code
  // points the code page lacks, stay as written.
  if (cp == 0x9 || cp == 0xA || cp == 0xD) return static_cast<int>(cp);
  if (cp < 0x20) return -1;
  return UnicodeTo1251(cp);
}

// Whether the '&' at s[i] begins a reference that the parser keeps as written.
bool IsKeptReference(std::string_view s, std::size_t i) {
  std::size_t end;
  std::uint32_t cp;
  // The escaper sends each '&' through this test. Only references to allowed characters that
  // decode to no byte pass through unchanged, so a value that Unescape left them in is written
  // back as it was read. Any other '&' becomes "&amp;".
  return ParseCharRef(s, i, end, cp) && IsXMLChar(cp) && DecodedByte(cp) < 0;
}

struct TEntity {
  const char* name;
  std::size_t length;
  char byte;
};
constexpr TEntity kEntities[] = {
    {"lt;", 3, '<'}, {"gt;", 3, '>'}, {"amp;", 4, '&'}, {"quot;", 5, '"'}, {"apos;", 5, '\''}};

}  // namespace

// Decodes text into out and returns the length written. out needs room for text.size() bytes: each
// entity or decoded reference shrinks to one byte and everything else is copied, so the result is
// never longer. For example, "a&lt;b" writes "a<b" and returns 3.
std::size_t Unescape(char* out, std::string_view text) {
  const char* p = text.data();
  const char* end = p + text.size();
  char* o = out;
  while (p < end) {
    const char* amp = static_cast<const char*>(std::memchr(p, '&', static_cast<std::size_t>(end - p)));
    if (!amp) {
      std::memcpy(o, p, static_cast<std::size_t>(end - p));
      o += end - p;
      break;
    }
    std::memcpy(o, p, static_cast<std::size_t>(amp - p));
    o += amp - p;
    const std::size_t rest = static_cast<std::size_t>(end - amp - 1);
    bool done = false;
    // rest is checked first so memcmp never reads past the text. "&amp" without its ';' matches no
    // entity.
    for (const TEntity& e : kEntities) {
      if (rest >= e.length && std::memcmp(amp + 1, e.name, e.length) == 0) {
        *o++ = e.byte;
        p = amp + 1 + e.length;
        done = true;
        break;
      }
    }
    if (done) continue;
    std::string_view s(amp, static_cast<std::size_t>(end - amp));
    std::size_t refEnd;
    std::uint32_t cp;
    if (ParseCharRef(s, 0, refEnd, cp)) {
      const int b = DecodedByte(cp);
      if (b >= 0) {
        *o++ = static_cast<char>(b);
        p = amp + refEnd;
        continue;
      }
    }
    *o++ = '&';
    // This covers a lone '&', an unknown entity or a kept reference. The '&' is copied and
    // scanning resumes right after it, so the rest of the reference is copied as plain text on the
    // next pass.
    p = amp + 1;
  }
  return static_cast<std::size_t>(o - out);
}

// Grows out by the input size, which is the most Unescape can write, then cuts it back to what was
// written.
void AppendUnescaped(std::string& out, std::string_view text) {
  const std::size_t at = out.size();
  out.resize(at + text.size());
  out.resize(at + Unescape(out.data() + at, text));
}

namespace {

enum : unsigned char { kPlain = 0, kAmp = 1, kLess = 2, kGreater = 3, kQuote = 4 };

struct TEscapeTable {
  unsigned char text[256];
  unsigned char attr[256];
  // Zero-initialising both arrays makes every other byte kPlain. Text escapes '&', '<' and '>';
  // attributes escape '&', '<' and '"', but neither '>' nor '\''.
  constexpr TEscapeTable() : text(), attr() {
    text['&'] = kAmp;
    text['<'] = kLess;
    text['>'] = kGreater;
    attr['&'] = kAmp;
    attr['<'] = kLess;
    attr['"'] = kQuote;
  }
};
constexpr TEscapeTable kEscape;

template <class Out>
void AppendEscaped(Out& out, std::string_view s, const unsigned char* table) {
  const char* data = s.data();
  const std::size_t n = s.size();
  std::size_t from = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // The unsigned cast makes bytes from 0x80 up index the table instead of going negative.
    const unsigned char kind = table[static_cast<unsigned char>(data[i])];
    if (kind == kPlain) continue;
    const char* rep;
    std::size_t repLen;
    switch (kind) {
      case kAmp:
        if (IsKeptReference(s, i)) continue;
        rep = "&amp;";
        repLen = 5;
        break;
      case kLess:
        rep = "&lt;";
        repLen = 4;
        break;
      // The check looks at the input bytes just before '>'. For example, "a]]>" gives "a]]&gt;",
      // while "a>b" is left alone.
      case kGreater:
        // Only "]]>" is not allowed in character data.
        if (i < 2 || data[i - 1] != ']' || data[i - 2] != ']') continue;
        rep = "&gt;";
        repLen = 4;
        break;
      default:
        rep = "&quot;";
        repLen = 6;
        break;
    }
    // Plain runs are appended in one piece between replacements. Out needs only append(const
    // char*, size_t), which both std::string and TXMLText provide here.
    out.append(data + from, i - from);
    out.append(rep, repLen);
    from = i + 1;
  }
  out.append(data + from, n - from);
}

}  // namespace

void AppendEscapedText(std::string& out, std::string_view text) {
  AppendEscaped(out, text, kEscape.text);
}

void AppendEscapedAttribute(std::string& out, std::string_view text) {
  AppendEscaped(out, text, kEscape.attr);
}

void AppendEscapedText(TXMLText& out, std::string_view text) { AppendEscaped(out, text, kEscape.text); }

void AppendEscapedAttribute(TXMLText& out, std::string_view text) { AppendEscaped(out, text, kEscape.attr); }

}  // namespace detail

// The reserve is a lower bound, since escaping only lengthens the text.
std::string EscapeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  detail::AppendEscapedText(out, text);
  return out;
}

std::string EscapeAttribute(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  detail::AppendEscapedAttribute(out, text);
  return out;
}

std::string UnescapeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  detail::AppendUnescaped(out, text);
  return out;
}

// Attribute values decode by exactly the same rules as text.
std::string UnescapeAttribute(std::string_view text) { return UnescapeText(text); }

bool IsXMLNameChar(unsigned char c) { return detail::kNameChars.map[c]; }

bool IsXMLName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name)
    if (!detail::kNameChars.map[static_cast<unsigned char>(c)]) return false;
  return true;
}

// Any byte from 0xC0 up may start a name, as may ASCII letters, '_' and ':'. Digits, '-' and '.'
// may not.
bool IsXMLNameStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0xC0 || c == '_' || c == ':';
}

void CheckXMLName(std::string_view name) {
  // IsXMLName runs first and rejects an empty name, so name[0] is only read when it exists. On
  // failure the thrown message quotes the name in single quotes.
  if (IsXMLName(name) && IsXMLNameStart(static_cast<unsigned char>(name[0]))) return;
  std::string m = "'";
  m += name;
  m += "' is not a valid XML name";
  throw EXMLError(std::move(m));
}

}  // namespace zv

/*
 * Byte-string helpers for 1-based and 0-based searching, clipped copying, case-insensitive
 * comparison under a fixed Windows-1251 table, and integer and ISO date parsing. Clip bounds a
 * buffer to a caller-given length before PosFrom and CopyFrom look at it. StrToInt wraps
 * TryStrToInt and throws EConvertError. ParseIsoDate chains StrToInt2, StrToInt and TryEncodeDate,
 * so the first field that fails decides which error the caller sees.
 */
#include "core/strs.h"

#include <algorithm>
#include <cstring>

namespace zv {

namespace {

// A negative length gives the empty view; a length at or past the buffer's size keeps the whole
// buffer, so later offsets never run past real data.
std::string_view Clip(std::string_view buffer, std::int64_t length) {
  if (length < 0) return {};
  if (static_cast<std::uint64_t>(length) < buffer.size())
    return buffer.substr(0, static_cast<std::size_t>(length));
  return buffer;
}

// The Windows-1251 upper-case table: fixed data, never the running locale.
struct TUpTable {
  // Starts as the identity map; 'a'..'z' and 0xE0..0xFF are then lowered by 32, and the listed
  // pairs set the remaining single entries.
  unsigned char map[256];
  constexpr TUpTable() : map() {
    for (int i = 0; i < 256; ++i) map[i] = static_cast<unsigned char>(i);
    for (int c = 'a'; c <= 'z'; ++c) map[c] = static_cast<unsigned char>(c - 32);
    for (int c = 0xE0; c <= 0xFF; ++c) map[c] = static_cast<unsigned char>(c - 32);
    const unsigned char pairs[][2] = {{0xB8, 0xA8}, {0x90, 0x80}, {0x83, 0x81}, {0x9A, 0x8A},
                                      {0x9C, 0x8C}, {0x9D, 0x8D}, {0x9E, 0x8E}, {0x9F, 0x8F},
                                      {0xA2, 0xA1}, {0xB3, 0xB2}, {0xB4, 0xA5}, {0xBA, 0xAA},
                                      {0xBC, 0xA3}, {0xBE, 0xBD}, {0xBF, 0xAF}};
    for (const auto& p : pairs) map[p[0]] = p[1];
  }
};
// Built at compile time, so every lookup reads constant data and no lookup depends on
// initialisation order.
constexpr TUpTable kUpTable;

[[noreturn]] void ThrowNotInteger(std::string_view text) {
  std::string m;
  m.reserve(text.size() + 32);
  m += '\'';
  m += text;
  m += "' is not a valid integer value";
  throw EConvertError(std::move(m));
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string ReplaceAll(std::string_view text, std::string_view pattern,
                       std::string_view replacement) {
  // A text shorter than the pattern cannot hold it, so it is returned without scanning.
  if (pattern.empty() || text.size() < pattern.size()) return std::string(text);
  // Count first, then build the result in one allocation of its final length.
  std::size_t count = 0;
  for (std::size_t p = text.find(pattern); p != std::string_view::npos;
       p = text.find(pattern, p + pattern.size()))
    ++count;
  if (count == 0) return std::string(text);
  std::string result;
  // Cannot underflow: count non-overlapping matches occupy count * pattern.size() bytes of text.
  result.reserve(text.size() + count * replacement.size() - count * pattern.size());
  std::size_t from = 0;
  // Searching resumes at the end of the previous match, so "aaa" with pattern "aa" has one match,
  // not two.
  for (std::size_t p = text.find(pattern); p != std::string_view::npos;
       p = text.find(pattern, from)) {
    result.append(text.data() + from, p - from);
    result.append(replacement);
    from = p + pattern.size();
  }
  result.append(text.data() + from, text.size() - from);
  return result;
}

int PosEx(std::string_view pattern, std::string_view text, int offset) {
  if (pattern.empty() || text.empty() || offset < 1) return 0;
  std::size_t start = static_cast<std::size_t>(offset) - 1;
  // Rejects offsets whose remaining tail is shorter than the pattern, which also keeps an offset
  // past the text away from find.
  if (start + pattern.size() > text.size()) return 0;
  std::size_t p = text.find(pattern, start);
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

int PosFrom(std::string_view pattern, std::string_view buffer, std::int64_t start,
            std::int64_t length) {
  std::string_view b = Clip(buffer, length);
  // A start at or past the clipped size finds nothing, so the reported position never counts from
  // outside the buffer.
  if (pattern.empty() || start < 0 || static_cast<std::uint64_t>(start) >= b.size()) return 0;
  std::size_t p = b.find(pattern, static_cast<std::size_t>(start));
  if (p == std::string_view::npos) return 0;
  // The result is relative to start: in "abcabc", pattern "c", start 3 and length 6, find gives 5,
  // so 3 is returned.
  return static_cast<int>(p - static_cast<std::size_t>(start)) + 1;
}

std::string CopyFrom(std::string_view buffer, std::int64_t start, std::int64_t count,
                     std::int64_t length) {
  std::string_view b = Clip(buffer, length);
  if (start < 0 || count <= 0) return {};
  // Bytes left after start in the clipped buffer; a start past its end makes this negative and the
  // copy empty.
  std::int64_t avail = static_cast<std::int64_t>(b.size()) - start;
  std::int64_t n = std::min(count, avail);
  if (n <= 0) return {};
  return std::string(b.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(n)));
}

bool SameStr(std::string_view a, std::string_view b) { return a == b; }

unsigned char UpCase1251(unsigned char c) { return kUpTable.map[c]; }

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto x = static_cast<unsigned char>(a[i]);
    auto y = static_cast<unsigned char>(b[i]);
    // Bytes that are already equal skip the table; other bytes match only when both map to the
    // same upper-case byte.
    if (x != y && kUpTable.map[x] != kUpTable.map[y]) return false;
  }
  return true;
}

bool CompareFirst(std::string_view a, std::string_view b, std::int64_t n) {
  // Checked before n, so an empty text never matches a non-empty one, even when n is 0.
  if (a.empty() != b.empty()) return false;
  if (n < 0) n = 0;
  auto un = static_cast<std::uint64_t>(n);
  // When either side is shorter than n, the full texts must be equal: "ab" against "abc" with n =
  // 3 is false.
  if (a.size() < un || b.size() < un) return a == b;
  return std::memcmp(a.data(), b.data(), static_cast<std::size_t>(un)) == 0;
}

bool StartsStr(std::string_view text, std::string_view prefix) {
  return CompareFirst(text, prefix, static_cast<std::int64_t>(prefix.size()));
}

std::string TextBefore(std::string_view text, std::string_view separator) {
  if (separator.empty()) return {};
  std::size_t p = text.find(separator);
  if (p == std::string_view::npos) return {};
  return std::string(text.substr(0, p));
}

bool TryStrToInt(std::string_view text, std::int32_t& value) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int base = 10;
  // The sign comes before the prefix, so "-$10" gives -16 and "$-10" fails.
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= text.size()) return false;
  std::int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    int d = base == 16 ? HexValue(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (d < 0) return false;
    magnitude = magnitude * base + d;
    // The bound allows one step beyond INT32_MAX so that "-2147483648" still parses; the next
    // check refuses it without a sign.
    if (magnitude > 0x80000000LL) return false;
  }
  if (!negative && magnitude > 0x7FFFFFFFLL) return false;
  value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return true;
}

std::int32_t StrToInt(std::string_view text) {
  std::int32_t v = 0;
  if (!TryStrToInt(text, v)) ThrowNotInteger(text);
  return v;
}

std::int32_t StrToInt2(std::string_view text) {
  // "07" becomes "7", and the single digit is then converted by StrToInt.
  if (text.size() == 2 && text[0] == '0') return StrToInt(text.substr(1));
  return StrToInt(text);
}

bool TryEncodeDate(int year, int month, int day, double& dateTime) {
  static const int kDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                   {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};
  if (year < 1 || year > 9999 || month < 1 || month > 12) return false;
  const bool leap = (year % 4 == 0) && (year % 100 != 0 || year % 400 == 0);
  const int* table = kDays[leap ? 1 : 0];
  if (day < 1 || day > table[month - 1]) return false;
  // Adds the days of the earlier months: 7 May 2010 becomes day 127 of its year.
  for (int m = 0; m < month - 1; ++m) day += table[m];
  // Trace for 1 January 1900: 1899*365 + 474 - 18 + 4 + 1 = 693596, minus 693594 gives 2.
  const std::int64_t y = year - 1;
  // 693594 days lie between 1 January of year 1 and 30 December 1899.
  const std::int64_t days = y * 365 + y / 4 - y / 100 + y / 400 + day - 693594;
  dateTime = static_cast<double>(days);
  return true;
}

double ParseIsoDate(std::string_view text) {
  auto field = [&](std::size_t from, std::size_t count) {
    // A field that starts past the text is empty, and StrToInt then throws for it.
    if (from >= text.size()) return std::string_view{};
    return text.substr(from, count);
  };
  // The day is converted first, so for a text that has several bad fields the day's error is the
  // one thrown.
  const std::int32_t day = StrToInt2(field(8, 2));
  const std::int32_t month = StrToInt2(field(5, 2));
  const std::int32_t year = StrToInt(field(0, 4));
  double result = 0;
  if (!TryEncodeDate(year, month, day, result))
    throw EConvertError("Invalid argument to date encode");
  return result;
}

std::int64_t StrLen(const char* buffer) {
  return buffer ? static_cast<std::int64_t>(std::strlen(buffer)) : 0;
}

}  // namespace zv

// Text routines of the plug-in. Every text is a string of single-byte Windows-1251
// bytes (no code page is ever converted); an empty text and an absent one are the
// same value. Positions are 1-based unless a routine says 0-based.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/errors.h"

namespace zv {

// Every occurrence of pattern replaced, left to right, without overlap and
// without re-scanning a replacement. An empty pattern leaves the text as it is.
std::string ReplaceAll(std::string_view text, std::string_view pattern,
                       std::string_view replacement);

// 1-based position of the first occurrence of pattern starting at or after the
// 1-based offset; 0 when there is none, when pattern or text is empty, when the
// offset is below 1 or when the pattern no longer fits after it.
int PosEx(std::string_view pattern, std::string_view text, int offset = 1);

// Searches buffer from the 0-based start for the first occurrence of pattern that
// lies wholly before length; the result counts from 1 at start (1 = at start);
// 0 when there is none, when start is not below length, or the pattern is empty.
// length is clipped to the buffer's size.
int PosFrom(std::string_view pattern, std::string_view buffer, std::int64_t start,
            std::int64_t length);

// count bytes from the 0-based start, clipped to length - start; a negative
// result count (or a negative start) gives the empty text. length is clipped to
// the buffer's size.
std::string CopyFrom(std::string_view buffer, std::int64_t start, std::int64_t count,
                     std::int64_t length);

// Exact byte equality.
bool SameStr(std::string_view a, std::string_view b);

// Equality under the fixed Windows-1251 upper-case table (Latin, Cyrillic and the
// other Slavic letters of the code page); no locale is consulted.
bool SameText(std::string_view a, std::string_view b);

// The Windows-1251 upper-case image of one byte (the table SameText uses).
unsigned char UpCase1251(unsigned char c);

// True when the first n bytes of a and b are equal; when either is shorter than
// n, true only when both are wholly equal. Empty against non-empty is false.
bool CompareFirst(std::string_view a, std::string_view b, std::int64_t n);

// Whether text begins with prefix. An empty prefix gives false unless text is
// empty too.
bool StartsStr(std::string_view text, std::string_view prefix);

// The part of text before the first separator; empty when there is none.
std::string TextBefore(std::string_view text, std::string_view separator);

// The integer conversion: optional leading blanks (0x20 only), an optional sign,
// then decimal digits, or hexadecimal digits after "$", "x", "X", "0x" or "0X";
// nothing may follow and the value must fit a signed 32-bit integer.
// Throws EConvertError "'<text>' is not a valid integer value".
std::int32_t StrToInt(std::string_view text);

// The same conversion without throwing; false when the text is no integer.
bool TryStrToInt(std::string_view text, std::int32_t& value);

// For a two-character text beginning with "0" only its second character is
// converted; otherwise the whole text. Throws as StrToInt.
std::int32_t StrToInt2(std::string_view text);

// Days since 30 December 1899 for a Gregorian date (year 1..9999); false when
// the date does not exist.
bool TryEncodeDate(int year, int month, int day, double& dateTime);

// The date part of an ISO 8601 text ("2010-05-07T19:30:00"), read from fixed
// positions (year 1-4, month 6-7, day 9-10); separators and everything after
// the tenth character are ignored. Throws EConvertError with the conversion
// message of the failing field, or "Invalid argument to date encode".
double ParseIsoDate(std::string_view text);

// Number of bytes before the first NUL; 0 for no buffer.
std::int64_t StrLen(const char* buffer);

}  // namespace zv

/*
 * Checks the string helpers of core/strs.h against tables of inputs and expected results:
 * replacing, searching from a position, copying, comparing, integer parsing and ISO date parsing.
 * Failures are read through test::ErrorOf, which returns the message of the EXMLError a call
 * throws, so each test also fixes the exact wording a helper reports.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/strs.h"
#include "test_util.h"

namespace zv {
namespace {

// Matches are consumed left to right: in "aaa" the first two a's become "b" and the last a stays,
// giving "ba".
TEST(Strs, ReplaceAll) {
  struct Case {
    const char* text;
    const char* pattern;
    const char* replacement;
    const char* expected;
  };
  const Case cases[] = {
      {"aaa", "aa", "b", "ba"},       // no overlap
      {"aaa", "a", "aa", "aaaaaa"},   // replacements are not scanned again
      {"abc", "x", "yy", "abc"},      // no occurrence
      {"abc", "abc", "", ""},         // result of length 0
      {"abc", "", "z", "abc"},        // empty pattern
      {"a&b&", "&", "&amp;", "a&amp;b&amp;"},
      {"", "a", "b", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReplaceAll(c.text, c.pattern, c.replacement), c.expected)
        << c.text << " / " << c.pattern;
}

// Results are 1-based, with 0 for no match. PosEx("b", "abcb", 1) finds the first b at 2, and from
// 3 it finds the second at 4. PosFrom's start is 0-based and its result counts from that start:
// from 2, "b" is at position 2 within "cb".
TEST(Strs, Positions) {
  EXPECT_EQ(PosFrom("-->", "a-->", 0, 4), 2);
  EXPECT_EQ(PosFrom("-->", "a-->", 0, 3), 0);  // must lie wholly before length
  EXPECT_EQ(PosFrom("-->", "a-->", 4, 4), 0);
  EXPECT_EQ(PosFrom("b", "abcb", 2, 4), 2);    // relative to start
  EXPECT_EQ(PosFrom("", "abc", 0, 3), 0);
  EXPECT_EQ(PosFrom("c", "abc", 0, 100), 3);   // length beyond the buffer is clipped

  EXPECT_EQ(PosEx("b", "abcb", 1), 2);
  EXPECT_EQ(PosEx("b", "abcb", 3), 4);
  EXPECT_EQ(PosEx("cb", "abcb", 4), 0);        // no longer fits
  EXPECT_EQ(PosEx("", "abc", 1), 0);
  EXPECT_EQ(PosEx("a", "", 1), 0);
  EXPECT_EQ(PosEx("a", "abc", 0), 0);

  // The last argument clips the text first: with 4, "abcdef" is seen as "abcd", so copying from
  // index 1 gives "bcd" though 10 bytes were asked.
  EXPECT_EQ(CopyFrom("abc", 1, 5, 3), "bc");
  EXPECT_EQ(CopyFrom("abc", 4, 1, 3), "");
  EXPECT_EQ(CopyFrom("abc", 0, -1, 3), "");
  EXPECT_EQ(CopyFrom("abcdef", 1, 10, 4), "bcd");
}

TEST(Strs, Comparisons) {
  // "ЁЛКА" / "ёлка" in Windows-1251.
  EXPECT_TRUE(SameText("\xA8\xCB\xCA\xC0", "\xB8\xEB\xEA\xE0"));
  EXPECT_TRUE(SameText("Abc", "aBC"));
  EXPECT_FALSE(SameText("abc", "abcd"));
  EXPECT_TRUE(SameText("", ""));
  EXPECT_FALSE(SameText("a", ""));
  // The other Slavic pairs of the code page; digits and signs map to themselves.
  EXPECT_TRUE(SameText("\x90\x83\x9A\x9C\x9D\x9E\x9F\xA2\xB3\xB4\xBA\xBC\xBE\xBF",
                       "\x80\x81\x8A\x8C\x8D\x8E\x8F\xA1\xB2\xA5\xAA\xA3\xBD\xAF"));
  // Only letters fold: '[' and '{' differ the way 'A' and 'a' do in ASCII, yet they stay unequal.
  EXPECT_FALSE(SameText("1", "!"));
  EXPECT_FALSE(SameText("[", "{"));

  EXPECT_TRUE(SameStr("", ""));
  EXPECT_FALSE(SameStr("", "a"));
  EXPECT_FALSE(SameStr("a", "A"));

  EXPECT_TRUE(StartsStr("doc/x", "doc"));
  EXPECT_FALSE(StartsStr("do", "doc"));
  EXPECT_FALSE(StartsStr("abc", ""));
  EXPECT_TRUE(StartsStr("", ""));

  // At most n bytes are compared. When either text is shorter than n, only the whole texts count,
  // so "ab" against "abc" with 3 fails.
  EXPECT_TRUE(CompareFirst("abX", "abY", 2));
  EXPECT_FALSE(CompareFirst("ab", "abc", 3));   // shorter: only whole equality counts
  EXPECT_TRUE(CompareFirst("ab", "ab", 3));
  EXPECT_FALSE(CompareFirst("", "a", 0));
  EXPECT_TRUE(CompareFirst("", "", 5));

  EXPECT_EQ(TextBefore("code=5", "="), "code");
  EXPECT_EQ(TextBefore("code", "="), "");
  // Null counts as empty, and the length stops at the first zero byte.
  EXPECT_EQ(StrLen(nullptr), 0);
  EXPECT_EQ(StrLen("ab\0c"), 2);
}

TEST(Strs, IntegerConversion) {
  struct Case {
    const char* text;
    bool ok;
    std::int32_t value;
  };
  const Case cases[] = {
      {"0", true, 0},
      {"  42", true, 42},
      {"-17", true, -17},
      {"+5", true, 5},
      {"$1F", true, 31},
      {"x1f", true, 31},
      {"X10", true, 16},
      {"0x10", true, 16},
      {"-0X10", true, -16},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0},
      {"0x80000000", false, 0},
      {"99999999999999999999", false, 0},
      {"", false, 0},
      {" ", false, 0},
      {"12 ", false, 0},
      {"\t12", false, 0},
      {"1a", false, 0},
      {"0x", false, 0},
      {"$", false, 0},
      {"-", false, 0},
      {"--1", false, 0},
  };
  // v starts at -99, so a success that left v unset would show. For each failure, StrToInt must
  // throw a message that quotes the text.
  for (const Case& c : cases) {
    std::int32_t v = -99;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
      EXPECT_EQ(StrToInt(c.text), c.value);
    } else {
      EXPECT_EQ(test::ErrorOf([&] { StrToInt(c.text); }),
                std::string("'") + c.text + "' is not a valid integer value");
    }
  }
  // On "0x" only the character after the 0 is converted, so the message quotes 'x', not "0x".
  EXPECT_EQ(StrToInt2("07"), 7);
  EXPECT_EQ(StrToInt2("7"), 7);
  EXPECT_EQ(StrToInt2("10"), 10);
  EXPECT_EQ(test::ErrorOf([] { StrToInt2("0x"); }), "'x' is not a valid integer value");
}

// Dates are day counts with 1899-12-30 as day 0, so 2010-05-07 is 40305 and 0001-01-01 is
// negative. Impossible dates, among them 1900-02-29 in a year that is not a leap year, throw the
// encoder's message.
TEST(Strs, ParseIsoDate) {
  double d2010 = 0;
  ASSERT_TRUE(TryEncodeDate(2010, 5, 7, d2010));
  EXPECT_EQ(d2010, 40305.0);
  EXPECT_EQ(ParseIsoDate("2010-05-07T19:30:00"), d2010);
  EXPECT_EQ(ParseIsoDate("2010/05/07"), d2010);  // separators are not examined
  EXPECT_EQ(ParseIsoDate("1899-12-30"), 0.0);
  EXPECT_EQ(ParseIsoDate("2000-02-29"), 36585.0);
  EXPECT_EQ(ParseIsoDate("0001-01-01"), -693593.0);
  EXPECT_EQ(test::ErrorOf([] { ParseIsoDate("2010-02-30"); }), "Invalid argument to date encode");
  EXPECT_EQ(test::ErrorOf([] { ParseIsoDate("1900-02-29"); }), "Invalid argument to date encode");
  EXPECT_EQ(test::ErrorOf([] { ParseIsoDate("2010-13-01"); }), "Invalid argument to date encode");
  // The day is converted first; a two-character field with "0" names its second character.
  EXPECT_EQ(test::ErrorOf([] { ParseIsoDate("2010-05-0x"); }), "'x' is not a valid integer value");
  EXPECT_EQ(test::ErrorOf([] { ParseIsoDate("2010-0a-07"); }), "'a' is not a valid integer value");
  // With no day field, an empty text is converted, so the message quotes ''.
  EXPECT_EQ(test::ErrorOf([] { ParseIsoDate("2010-05"); }), "'' is not a valid integer value");
  // The year is converted as its four characters whole, so the message quotes "20a0".
  EXPECT_EQ(test::ErrorOf([] { ParseIsoDate("20a0-05-07"); }), "'20a0' is not a valid integer value");
}

}  // namespace
}  // namespace zv

/*
 * Checks the module's conversions between server timestamps, day-count doubles, text dates,
 * numbers and integers, and how format settings are picked from locale variables. Three shared
 * FormatSettings, each built once on first use, stand for a comma-decimal dotted-date locale, the
 * C locale and a US locale. Most tests run table-driven cases against them in both directions. A
 * parse counts as failed whether it throws or returns no value.
 */
#include "conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace zv::udf::test {
namespace {

// Function-local statics, so each settings object is built once and shared by every test.
// DottedReadLeavesTheSettingsAlone relies on that sharing to see whether a read alters them.
const FormatSettings& Russian() {
    static const FormatSettings fs = SettingsForLocale("ru_RU.CP1251", "ru_RU.CP1251");
    return fs;
}
const FormatSettings& Plain() {
    static const FormatSettings fs = SettingsForLocale("C", "C");
    return fs;
}
const FormatSettings& American() {
    static const FormatSettings fs = SettingsForLocale("en_US.UTF-8", "en_US.UTF-8");
    return fs;
}

constexpr double kMay7 = 40305;  // 7 May 2010

bool SameTimestamp(TISC_TIMESTAMP a, TISC_TIMESTAMP b) {
    return a.timestamp_date == b.timestamp_date && a.timestamp_time == b.timestamp_time;
}

TEST(Timestamp, BothDirections) {
    struct Case {
        TISC_TIMESTAMP ts;
        double dt;
    };
    // Date 15018 is the double 0, and the time field counts 864e6 units a day, so 1.5 is date
    // 15019 with 432000000 units. For -1.25 the whole part moves the date to 15017, and 0.25 of a
    // day gives 216000000. The last case holds the largest time field, one unit short of midnight.
    const Case cases[] = {
        {{15018, 0}, 0.0},
        {{15019, 432000000}, 1.5},
        {{15018 + 40305, 0}, kMay7},
        {{15017, 216000000}, -1.25},  // 29 December 1899 06:00: the fraction counts away from zero
        {{15018 - 693593, 0}, -693593},
        {{15018 + 2958465, 863999999}, 2958465 + 863999999 / 864e6},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(TimestampToDateTime(c.ts), c.dt) << c.ts.timestamp_date;
        EXPECT_TRUE(SameTimestamp(DateTimeToTimestamp(c.dt), c.ts)) << c.dt;
    }
}

// Truncation turned 00:02 into 00:01:59.9999 for about half of all minutes.
TEST(Timestamp, EveryMinuteOfADayComesBackExact) {
    // One minute is 60 seconds of 10000 units, so minute m must come back as m * 600000. Since m /
    // 1440.0 is rarely exact in binary, the conversion has to round rather than cut.
    for (int m = 0; m < 1440; ++m) {
        const double dt = kMay7 + m / 1440.0;
        const auto ts = DateTimeToTimestamp(dt);
        ASSERT_EQ(ts.timestamp_date, 15018 + 40305) << m;
        ASSERT_EQ(ts.timestamp_time, static_cast<uint32_t>(m) * 600000u) << m;
    }
}

TEST(Timestamp, RoundingAtMidnightMovesToTheNextDay) {
    // 0.99999999999 of a day is 863999999.99 units, which rounds to a whole day, so the date
    // carries to 40306 and the time is 0. For -1.99999999999 the whole part gives 15017, and the
    // rounded full day moves one more day back, to 15016.
    const auto ts = DateTimeToTimestamp(kMay7 + 0.99999999999);
    EXPECT_EQ(ts.timestamp_date, 15018 + 40306);
    EXPECT_EQ(ts.timestamp_time, 0u);
    const auto before = DateTimeToTimestamp(-1.99999999999);
    EXPECT_EQ(before.timestamp_date, 15016);
    EXPECT_EQ(before.timestamp_time, 0u);
}

TEST(Timestamp, UnrepresentableValuesFail) {
    EXPECT_THROW(DateTimeToTimestamp(NAN), std::exception);
    EXPECT_THROW(DateTimeToTimestamp(1e12), std::exception);
}

TEST(DateText, Writing) {
    struct Case {
        const FormatSettings* fs;
        double dt;
        const char* text;
    };
    // 0.8125 of a day is 19.5 hours, written 19:30:00 or 7:30:00 PM. A zero fraction drops the
    // time in the Russian form, and hours carry no leading zero. 0.25 / 24 is a quarter hour after
    // midnight, which the US form writes as 12:15 AM.
    const Case cases[] = {
        {&Russian(), kMay7, "07.05.2010"},
        {&Russian(), kMay7 + 0.8125, "07.05.2010 19:30:00"},
        {&Russian(), kMay7 + (9 * 60 + 5) / 1440.0, "07.05.2010 9:05:00"},
        {&Russian(), 0, "30.12.1899"},
        {&Plain(), kMay7 + 0.8125, "2010-05-07 19:30:00"},
        {&Plain(), kMay7 + 1 / 86400.0, "2010-05-07 00:00:01"},
        {&American(), kMay7 + 0.8125, "5/7/2010 7:30:00 PM"},
        {&American(), kMay7 + 0.25 / 24, "5/7/2010 12:15:00 AM"},
    };
    for (const auto& c : cases) EXPECT_EQ(DateTimeToText(c.dt, *c.fs), c.text);
}

TEST(DateText, Reading) {
    struct Case {
        const FormatSettings* fs;
        const char* text;
        std::optional<double> dt;
    };
    // Texts with a T separator keep only the date, so they expect kMay7 even with a time and
    // offset. Impossible days, hours past 23, trailing text and empty text must all fail, and
    // slashes are not read under the C settings.
    const Case cases[] = {
        {&Russian(), "07.05.2010", kMay7},
        {&Russian(), "7.5.2010", kMay7},
        {&Russian(), "07.05.10", kMay7},
        {&Russian(), " 07.05.2010 19:30:00 ", kMay7 + 0.8125},
        {&Russian(), "07.05.2010 19:30", kMay7 + 0.8125},
        {&Russian(), "2010-05-07T19:30:00", kMay7},
        {&Russian(), "2010-05-07T19:30:00.123+03:00", kMay7},
        {&Russian(), "19:30", 0.8125},
        {&Plain(), "2010-05-07", kMay7},
        {&Plain(), "2010-05-07 19:30:00", kMay7 + 0.8125},
        {&Plain(), "07.05.2010", kMay7},  // a point means day.month.year whatever the settings
        {&American(), "5/7/2010", kMay7},
        {&American(), "5/7/2010 7:30:00 PM", kMay7 + 0.8125},
        {&American(), "07.05.2010", kMay7},
        {&Russian(), "", std::nullopt},
        {&Russian(), "abc", std::nullopt},
        {&Russian(), "31.02.2010", std::nullopt},
        {&Russian(), "07.05.2010 25:00", std::nullopt},
        {&Russian(), "07.05.2010x", std::nullopt},
        {&Russian(), "2010-02-30T00:00:00", std::nullopt},
        {&Plain(), "07/05/2010", std::nullopt},
    };
    for (const auto& c : cases) {
        std::optional<double> got;
        // A throw and an empty result both count as failure, so a case passes whichever way
        // TextToDateTime refuses it.
        try {
            got = TextToDateTime(c.text, *c.fs);
        } catch (const std::exception&) {
            got.reset();
        }
        ASSERT_EQ(got.has_value(), c.dt.has_value()) << c.text;
        if (got) {
            EXPECT_NEAR(*got, *c.dt, 1e-9) << c.text;
        }
    }
}

// Reading a dotted two-digit-year date changes nothing for later writes.
TEST(DateText, DottedReadLeavesTheSettingsAlone) {
    const auto before = DateTimeToText(kMay7, Plain());
    ASSERT_TRUE(TextToDateTime("07.05.10", Plain()).has_value());
    EXPECT_EQ(DateTimeToText(kMay7, Plain()), before);
    EXPECT_EQ(DateTimeToText(kMay7, Russian()), "07.05.2010");
}

TEST(DoubleText, GeneralFormat) {
    struct Case {
        double v;
        const char* ru;
        const char* plain;
    };
    // At most 15 significant digits are written, so 0.1 + 0.2 prints as 0.3 and 2/3 rounds its
    // last digit. Plain digits cover 1E-5 up to 15 integer digits. Outside that range the text
    // takes an E exponent with no plus sign or leading zeros.
    const Case cases[] = {
        {0.0, "0", "0"},
        {-0.0, "0", "0"},
        {1.5, "1,5", "1.5"},
        {-0.25, "-0,25", "-0.25"},
        {100, "100", "100"},
        {0.1 + 0.2, "0,3", "0.3"},
        {1.0 / 3, "0,333333333333333", "0.333333333333333"},
        {2.0 / 3, "0,666666666666667", "0.666666666666667"},
        {123456789012345.0, "123456789012345", "123456789012345"},
        {1234567890123456.0, "1,23456789012346E15", "1.23456789012346E15"},
        {1e15, "1E15", "1E15"},
        {1e20, "1E20", "1E20"},
        {-2.5e30, "-2,5E30", "-2.5E30"},
        {0.00001, "0,00001", "0.00001"},
        {0.000012, "0,000012", "0.000012"},
        {0.000001, "1E-6", "1E-6"},
        {1.5e-7, "1,5E-7", "1.5E-7"},
        {1e-300, "1E-300", "1E-300"},
        {12.34, "12,34", "12.34"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DoubleToText(c.v, Russian()), c.ru) << c.plain;
        EXPECT_EQ(DoubleToText(c.v, Plain()), c.plain);
    }
}

TEST(DoubleText, Reading) {
    struct Case {
        const FormatSettings* fs;
        const char* text;
        std::optional<double> v;
    };
    // The third text is split into two literals so the hex escape ends before the digits 234. A
    // decimal point not of the settings, trailing letters, a bare exponent and an overflowing
    // exponent all give no value.
    const Case cases[] = {
        {&Russian(), "1,5", 1.5},
        {&Russian(), " -2,5e3 ", -2500},
        {&Russian(), "1\xA0" "234,5", 1234.5},
        {&Russian(), ",5", 0.5},
        {&Russian(), "1.5", std::nullopt},
        {&Russian(), "", std::nullopt},
        {&Russian(), "abc", std::nullopt},
        {&Russian(), "12abc", std::nullopt},
        {&Russian(), "1e", std::nullopt},
        {&Russian(), "1e999", std::nullopt},
        {&Plain(), "1.5", 1.5},
        {&Plain(), "+7", 7},
        {&Plain(), "1,5", std::nullopt},
        {&American(), "1,234.5", 1234.5},
    };
    for (const auto& c : cases) {
        const auto got = TextToDouble(c.text, *c.fs);
        ASSERT_EQ(got.has_value(), c.v.has_value()) << c.text;
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.v) << c.text;
        }
    }
}

TEST(DoubleText, RoundTripsFifteenDigits) {
    for (double v : {3.14159265358979, -1e-5, 98765.4321, 1.23456789012345e100}) {
        // Text keeps 15 significant digits, so the value comes back within a relative 1e-14, not
        // exactly.
        const auto back = TextToDouble(DoubleToText(v, Russian()), Russian());
        ASSERT_TRUE(back.has_value());
        EXPECT_NEAR(*back, v, std::fabs(v) * 1e-14);
    }
}

TEST(IntegerText, Both) {
    // $ and 0x both mark hexadecimal, and leading space and a sign are accepted. 2147483648, one
    // past INT32_MAX, is refused, as are trailing letters and empty text.
    EXPECT_EQ(IntegerToText(-42), "-42");
    EXPECT_EQ(IntegerToText(INT32_MIN), "-2147483648");
    EXPECT_EQ(TextToInteger("123"), 123);
    EXPECT_EQ(TextToInteger("$1F"), 31);
    EXPECT_EQ(TextToInteger(" -0x10"), -16);
    EXPECT_FALSE(TextToInteger("12abc"));
    EXPECT_FALSE(TextToInteger(""));
    EXPECT_FALSE(TextToInteger("2147483648"));
}

// The settings come from the locale variables with their usual precedence, never from
// a call that changes the process.
TEST(Settings, FromEnvironment) {
    struct Case {
        std::map<std::string, std::string> env;
        char decimal;
        char dateSeparator;
    };
    // LC_ALL overrides LANG. LC_NUMERIC decides only the decimal separator and LC_TIME only the
    // date separator. No variables, an unknown locale and C all give '.' and '-'.
    const Case cases[] = {
        {{}, '.', '-'},
        {{{"LANG", "ru_RU.UTF-8"}}, ',', '.'},
        {{{"LANG", "ru_RU.UTF-8"}, {"LC_ALL", "C"}}, '.', '-'},
        {{{"LANG", "C"}, {"LC_NUMERIC", "ru_RU"}}, ',', '-'},
        {{{"LANG", "C"}, {"LC_TIME", "ru_RU"}}, '.', '.'},
        {{{"LANG", "en_US.UTF-8"}}, '.', '/'},
        {{{"LANG", "de_DE@euro"}}, ',', '.'},
        {{{"LANG", "xx_YY"}}, '.', '-'},
        {{{"LANG", "POSIX"}, {"LC_ALL", ""}}, '.', '-'},
    };
    for (const auto& c : cases) {
        // The lambda answers like getenv from the case's map, with nullptr for absent names, so
        // nothing in the process environment is touched.
        const auto fs = SettingsFromEnvironment([&](const char* name) -> const char* {
            auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        });
        EXPECT_EQ(fs.DecimalSeparator, c.decimal);
        EXPECT_EQ(fs.DateSeparator, c.dateSeparator);
    }
}

}  // namespace
}  // namespace zv::udf::test

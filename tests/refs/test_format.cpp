/*
 * Checks the refs helpers that depend on the user's locale or the code page. FormatAmount writes
 * two decimals with the separator of the locale set by SetUserLocale, and ParseAmount reads back
 * only that format, throwing EConvertError that names the text. The AmountFormat tests derive from
 * LocaleTest and switch the locale inside each case. Separate tests cover the locale captured when
 * the library loaded, day counts from 30.12.1899, date text and AnsiCopy.
 */
#include "refs_fixture.h"

#include "common/database.h"
#include "refs/refsFormat.h"

using refstest::LocaleTest;

TEST(UserLocale, IsTheDesktopsLocaleWhenTheLibraryLoaded)
{
    // ctest runs the tests with LC_ALL=ru_RU.UTF-8.
    EXPECT_EQ(refstest::StartupLocale.language(), QLocale::Russian);
    EXPECT_EQ(refstest::StartupLocale.decimalPoint(), QStringLiteral(","));
}

class AmountFormat : public LocaleTest {};

TEST_F(AmountFormat, TwoDecimalsWithTheUsersSeparator)
{
    struct Case {
        QLocale locale;
        double value;
        const char* text;
    } cases[] = {
        {refstest::Russian(), 150, "150,00"},   {refstest::Russian(), 0, "0,00"},
        {refstest::Russian(), 12.5, "12,50"},   {refstest::Russian(), 1234.567, "1234,57"},
        {refstest::Russian(), 9999, "9999,00"}, {refstest::Russian(), 19.99, "19,99"},
        {QLocale::c(), 150, "150.00"},          {QLocale(QLocale::German), 7.25, "7,25"},
        {QLocale(QLocale::English, QLocale::UnitedStates), 1500, "1500.00"},
    };
    for (const Case& c : cases) {
        refs::SetUserLocale(c.locale);
        // 1234.567 rounds to 1234,57 and 1500 prints as 1500.00 in the US locale, so there are
        // always two decimals and never a thousands separator.
        EXPECT_EQ(refs::FormatAmount(c.value), QString::fromUtf8(c.text)) << c.value;
    }
}

TEST_F(AmountFormat, ReadsBackWhatItWrites)
{
    for (const QLocale& l : {refstest::Russian(), QLocale::c()}) {
        refs::SetUserLocale(l);
        for (double v : {0.0, 0.01, 1.5, 150.0, 333.33, 9999.0})
            EXPECT_DOUBLE_EQ(refs::ParseAmount(refs::FormatAmount(v)), v) << v;
    }
}

TEST_F(AmountFormat, ParsesNumbersInTheUsersFormatOnly)
{
    struct Ok {
        const char* text;
        double value;
    } good[] = {{"150,00", 150}, {" 7,5 ", 7.5}, {"+3", 3},   {"-2,25", -2.25},
                {",5", 0.5},    {"12,", 12}, {"0", 0}};
    for (const Ok& c : good)
        EXPECT_DOUBLE_EQ(refs::ParseAmount(QString::fromUtf8(c.text)), c.value) << c.text;

    // "150,00" parses here and "150.00" does not, so only the active locale's comma counts. Group
    // separators, a bare or doubled sign, trailing letters and every exponent form are refused as
    // well.
    const char* bad[] = {"150.00", "abc", "", " ", "1 000,00", "1,2,3", "-", "+-1", "12р", "1e", "1e2", "1e999"};
    for (const char* t : bad)
        EXPECT_THROW(refs::ParseAmount(QString::fromUtf8(t)), refs::EConvertError) << t;
}

TEST_F(AmountFormat, ConversionErrorNamesTheText)
{
    try {
        refs::ParseAmount(QStringLiteral("abc"));
        FAIL() << "no error";
    } catch (const refs::EConvertError& e) {
        EXPECT_STREQ(e.what(), "'abc' не является правильным числом");
    }
}

TEST(Dates, DaysSince1899KeepTheDatePart)
{
    // 23:59:59 still gives 15 March: the time of day is dropped, not rounded up to the next day.
    EXPECT_EQ(refs::DateOfDays(zv::EncodeDateTime(2024, 3, 15, 23, 59, 59)), QDate(2024, 3, 15));
    EXPECT_EQ(refs::DateOfDays(0), QDate(1899, 12, 30));
    EXPECT_EQ(refs::FormatDate(QDate(2024, 3, 5)), QStringLiteral("05.03.2024"));
    EXPECT_EQ(refs::FormatDate(QDate()), QString());
}

TEST(AnsiCopy, CutsToLengthAndMarksWhatTheCodePageLacks)
{
    EXPECT_EQ(refs::AnsiCopy(QString::fromUtf8("Ёлки № 5 «Новые»"), 100),
              QString::fromUtf8("Ёлки № 5 «Новые»"));
    // A character the code page lacks becomes '?'. The emoji on the next line is two UTF-16 units,
    // yet it also becomes a single '?'.
    EXPECT_EQ(refs::AnsiCopy(QString::fromUtf8("Amélie"), 100), QString::fromUtf8("Am?lie"));
    EXPECT_EQ(refs::AnsiCopy(QString::fromUtf8("A😀B"), 100), QStringLiteral("A?B"));
    // The second argument is the maximum length, so 18 characters are cut to the first 15.
    EXPECT_EQ(refs::AnsiCopy(QStringLiteral("1234567890ABCDEFGH"), 15), QStringLiteral("1234567890ABCDE"));
}

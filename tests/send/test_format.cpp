// Texts of the lists: dates, amounts, the day bounds, the node pairs.
#include "send_fixture.h"

#include "send/sendData.h"

namespace sendtest {
namespace {

class FormatTest : public ::testing::Test {
protected:
    void SetUp() override { postpad::SetUserLocale(Russian()); }
};

TEST_F(FormatTest, DatesUpTo1899AreBlank)
{
    struct Case {
        zv::TDateTime value;
        const char* shown;
    };
    const Case cases[] = {
        {zv::EncodeDateTime(1899, 1, 1), ""},
        {zv::EncodeDateTime(1899, 12, 31, 23, 59, 59, 999), ""},
        {zv::EncodeDateTime(1850, 6, 1, 12), ""},
        {zv::EncodeDateTime(1900, 1, 1), "01.01.1900 00:00:00.000"},
        {zv::EncodeDateTime(2026, 3, 5, 7, 8, 9, 10), "05.03.2026 07:08:09.010"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(postpad::FormatListDate(c.value), u(c.shown)) << c.shown;
}

TEST_F(FormatTest, AmountsAndBoundsFollowTheirRules)
{
    EXPECT_EQ(postpad::FormatAmount(150), u("150,00"));
    EXPECT_EQ(postpad::FormatAmount(1.5), u("1,50"));
    postpad::SetUserLocale(QLocale::c());
    EXPECT_EQ(postpad::FormatAmount(-2.25), u("-2.25"));
    // The day bounds are timestamp literals: always ":".
    const zv::TDateTime day = zv::EncodeDateTime(2026, 12, 31, 15, 30);
    EXPECT_EQ(postpad::DayStartText(day), u("31.12.2026 00:00:00.000"));
    EXPECT_EQ(postpad::DayEndText(day), u("31.12.2026 23:59:59.999"));
    EXPECT_EQ(postpad::FormatSeansStart(day, zv::EncodeDateTime(2026, 12, 31, 9, 5, 59)), u("31.12.2026 09:05:00"));
}

// "%4.2f": two decimals, rounded, never a thousands separator, the locale's decimal sign.
TEST_F(FormatTest, AmountsAreTwoDecimalsWithoutGrouping)
{
    struct Case {
        double value;
        const char* russian;
        const char* c;
    } cases[] = {
        {0, "0,00", "0.00"},
        {150, "150,00", "150.00"},
        {1234567.5, "1234567,50", "1234567.50"},
        {99.999, "100,00", "100.00"},
        {0.004, "0,00", "0.00"},
        {-0.5, "-0,50", "-0.50"},
        {-1250.25, "-1250,25", "-1250.25"},
    };
    for (const Case& c : cases) {
        postpad::SetUserLocale(Russian());
        EXPECT_EQ(postpad::FormatAmount(c.value), u(c.russian)) << c.russian;
        postpad::SetUserLocale(QLocale::c());
        EXPECT_EQ(postpad::FormatAmount(c.value), u(c.c)) << c.c;
    }
}

TEST(NodeKind, OnlyTheSevenPairsCount)
{
    using postpad::TNodeKind;
    EXPECT_EQ(postpad::KindOf(0, 0), TNodeKind::Holding);
    EXPECT_EQ(postpad::KindOf(0, 1), TNodeKind::FreeCinema);
    EXPECT_EQ(postpad::KindOf(1, 1), TNodeKind::HoldingCinema);
    EXPECT_EQ(postpad::KindOf(1, 2), TNodeKind::FreeRoom);
    EXPECT_EQ(postpad::KindOf(2, 2), TNodeKind::HoldingRoom);
    EXPECT_EQ(postpad::KindOf(2, 3), TNodeKind::FreeDay);
    EXPECT_EQ(postpad::KindOf(3, 3), TNodeKind::HoldingDay);
    for (auto [l, t] : {std::pair{1, 0}, {0, 2}, {0, 11}, {3, 2}, {-1, 0}, {4, 3}})
        EXPECT_EQ(postpad::KindOf(l, t), TNodeKind::None) << l << "," << t;
}

} // namespace
} // namespace sendtest

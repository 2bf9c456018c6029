// The grid's widget-free side: texts, the layout file, the reference lists and the seance's
// sales as the database gives them.
#include "grid_fixture.h"

using namespace sales;
using dbtest::At;
using gridtest::GridDbTest;

namespace {

class TextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FSaved = TicketLocale();
        SetTicketLocale(QLocale(QLocale::Russian, QLocale::Russia));
    }
    void TearDown() override { SetTicketLocale(FSaved); }
    QLocale FSaved;
};

TEST_F(TextTest, AmountsDatesAndTimesInTheUserFormat)
{
    EXPECT_EQ(FormatTicketAmount(150), QStringLiteral("150,00"));
    EXPECT_EQ(FormatTicketAmount(-12.5), QStringLiteral("-12,50"));
    EXPECT_EQ(FormatTicketAmount(0), QStringLiteral("0,00"));
    EXPECT_EQ(ParseTicketAmount(QStringLiteral("-12,50")), -12.5);
    EXPECT_FALSE(ParseTicketAmount(QString()).has_value());
    EXPECT_FALSE(ParseTicketAmount(QStringLiteral("abc")).has_value());

    const double when = zv::EncodeDateTime(2010, 3, 6, 7, 9, 3, 45);
    EXPECT_EQ(FormatSaleDate(when), QStringLiteral("06.03.2010"));
    EXPECT_EQ(FormatSaleTime(when), QStringLiteral("07:09:03.045"));
    const auto back = ParseSaleDateTime(FormatSaleDate(when), FormatSaleTime(when));
    ASSERT_TRUE(back.has_value());
    EXPECT_NEAR(*back, when, 0.5 / 86400000.0);
    EXPECT_FALSE(ParseSaleDateTime(QStringLiteral("31.02.2010"), QStringLiteral("07:09:03.045")));
    EXPECT_FALSE(ParseSaleDateTime(QStringLiteral("06.03.2010"), QStringLiteral("24:00:00.000")));
    EXPECT_FALSE(ParseSaleDateTime(QStringLiteral("6.3.10"), QStringLiteral("07:09:03")));
}

TEST(TicketLayout, TheShippedFileIsTheGridsLayout)
{
    const TTicketLayout shipped = LoadTicketLayout(QStringLiteral(ZV_TICKET_HDR));
    const TTicketLayout known = DefaultTicketLayout();
    EXPECT_EQ(shipped.titles, known.titles);
    EXPECT_EQ(shipped.widths, known.widths);
    EXPECT_EQ(shipped.titles[0], QString());
    EXPECT_EQ(shipped.titles[tcRow], QStringLiteral("Ряд"));
    EXPECT_EQ(shipped.titles[tcTime], QStringLiteral("Время продажи"));
    EXPECT_EQ(shipped.widths, (std::array<int, kTicketColumnCount>{20, 35, 45, 80, 100, 75, 60, 75, 75, 80, 90}));
}

TEST(TicketLayout, TextsMayHoldCommasAndWidthsMayComeInAnyOrder)
{
    const TTicketLayout l = ParseTicketLayout("11,2\ncw 4,120\n4,0,Тип, вид\ncw\t1,30\n", "Ticket.hdr");
    EXPECT_EQ(l.titles[tcType], QStringLiteral("Тип, вид"));
    EXPECT_EQ(l.widths[tcType], 120);
    EXPECT_EQ(l.widths[tcRow], 30);
    EXPECT_EQ(l.titles[tcRow], QString()); // no cell line: no title
}

TEST(TicketLayout, AFileThatIsNotTheTicketGridsIsRefused)
{
    const struct {
        const char* what;
        QByteArray content;
    } cases[] = {
        {"empty", ""},
        {"no size line", "cw 0,20\n"},
        {"10 columns", "10,2\n"},
        {"3 rows", "11,3\n"},
        {"millions of rows", "11,2000000\n"},
        {"0 columns", "0,0\n"},
        {"huge width", "11,2\ncw 3,5000000\n"},
        {"negative width", "11,2\ncw 3,-5\n"},
        {"width of a column not there", "11,2\ncw 11,20\n"},
        {"cell outside", "11,2\n12,0,x\n"},
        {"cell in row 2", "11,2\n1,2,x\n"},
        {"text in the data row", "11,2\n1,1,x\n"},
        {"rubbish line", "11,2\nrubbish\n"},
    };
    for (const auto& c : cases) {
        try {
            ParseTicketLayout(c.content, QStringLiteral("/opt/zv/Ticket.hdr"));
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const ETicketLayoutError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("/opt/zv/Ticket.hdr"))) << c.what;
        }
    }
}

TEST(TicketLayout, AMissingFileIsAnErrorNamingIt)
{
    try {
        LoadTicketLayout(QStringLiteral("/nonexistent/Ticket.hdr"));
        FAIL() << "no error";
    } catch (const ETicketLayoutError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("/nonexistent/Ticket.hdr")));
    }
    EXPECT_EQ(TicketLayoutPath(QStringLiteral("/opt/zv/DocForge")), QStringLiteral("/opt/zv/Ticket.hdr"));
}

TEST_F(GridDbTest, ReferenceListsKeepTheDatabasesOrder)
{
    const auto types = LoadTicketTypes(d->t.db, d->t.trRead);
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(types[0].TYpeID, adult);
    EXPECT_EQ(types[1].TypeName, QStringLiteral("Детский"));
    EXPECT_DOUBLE_EQ(types[1].Price, 100.5);
    EXPECT_DOUBLE_EQ(types[1].Discount, 10);
    const auto sections = LoadSections(d->t.db, d->t.trRead);
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].SECTION_ID, none);
    EXPECT_EQ(sections[0].SECTION_NAME, QStringLiteral("нет"));
    EXPECT_FALSE(d->t.trRead.active());
}

// 0, 1 and 3 sales: the rows follow row, place and sale time; no sale leaves one empty row.
TEST_F(GridDbTest, LoadsASeancesSalesFromRowOne)
{
    TTicketGridModel grid;
    EXPECT_EQ(LoadTickets(grid, d->t.db, d->t.trRead, seans, false), 0);
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_TRUE(grid.isEmptyRow(1));

    const auto late = sale(5, 2, 150, At(2026, 12, 12, 17, 59, 40, 500));
    EXPECT_EQ(LoadTickets(grid, d->t.db, d->t.trRead, seans, false), 1);
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.saleId(1), late);

    const auto first = d->newTicket(seans, child, none, 3, 4, 100.5, 10, At(2026, 12, 12, 17, 59, 12, 345));
    const auto second = sale(3, 4, 150, At(2026, 12, 12, 17, 59, 30, 1));
    EXPECT_EQ(LoadTickets(grid, d->t.db, d->t.trRead, seans, false), 3);
    ASSERT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(grid.saleId(1), first);
    EXPECT_EQ(grid.saleId(2), second);
    EXPECT_EQ(grid.saleId(3), late);
    EXPECT_FALSE(d->t.trRead.active());

    const QStringList row1 = {"3", "4", "нет", "Детский", "100,50", "10,00", "", "", "12.12.2026", "17:59:12.345"};
    for (int c = 1; c <= 10; ++c)
        EXPECT_EQ(grid.text(1, c), row1[c - 1]) << "column " << c;
    EXPECT_EQ(grid.sectionId(1), none);
    EXPECT_EQ(grid.typeId(1), child);
    EXPECT_EQ(grid.state(1), 0);
    EXPECT_FALSE(grid.modified());
}

// Rows share texts that repeat (numbers, amounts, the day): each row still shows its own,
// and an edit of one cell leaves the others showing the same text alone.
TEST_F(GridDbTest, RepeatedTextsStayRightRowByRow)
{
    sale(1, 1, 150, At(2026, 12, 12, 23, 59, 59, 999));
    sale(1, 2, 150, At(2026, 12, 13, 0, 0, 0, 0));
    sale(1, 3, -150, At(2026, 12, 13, 0, 0, 0, 1), 10);
    sale(2, 1, 150, At(2027, 1, 13, 9, 5, 7, 30));
    sale(2, 1000, 100.5, At(2026, 12, 12, 10, 0));
    sale(1000, 2, 150, At(2026, 12, 12, 10, 0, 1));
    TTicketGridModel grid;
    ASSERT_EQ(LoadTickets(grid, d->t.db, d->t.trRead, seans, false), 6);
    const QStringList expected[] = {
        {"1", "1", "150,00", "0,00", "12.12.2026", "23:59:59.999"},
        {"1", "2", "150,00", "0,00", "13.12.2026", "00:00:00.000"},
        {"1", "3", "-150,00", "10,00", "13.12.2026", "00:00:00.001"},
        {"2", "1", "150,00", "0,00", "13.01.2027", "09:05:07.030"},
        {"2", "1000", "100,50", "0,00", "12.12.2026", "10:00:00.000"},
        {"1000", "2", "150,00", "0,00", "12.12.2026", "10:00:01.000"},
    };
    const int columns[] = {tcRow, tcPlace, tcPrice, tcDiscount, tcDate, tcTime};
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
            EXPECT_EQ(grid.text(r + 1, columns[c]), expected[r][c]) << "row " << r + 1 << " column " << columns[c];

    grid.setText(1, tcRow, QStringLiteral("7"));
    grid.setText(1, tcPrice, QStringLiteral("1,00"));
    grid.setText(2, tcDate, QStringLiteral("01.01.2026"));
    EXPECT_EQ(grid.text(2, tcRow), QStringLiteral("1"));
    EXPECT_EQ(grid.text(2, tcPlace), QStringLiteral("2"));
    EXPECT_EQ(grid.text(2, tcPrice), QStringLiteral("150,00"));
    EXPECT_EQ(grid.text(3, tcDate), QStringLiteral("13.12.2026"));
}

TEST_F(GridDbTest, SaleIdsKeepAll64Bits)
{
    d->t.exec(QStringLiteral("alter sequence GEN_SELE_TICKETS restart with 4294967300"));
    const auto big = sale(1, 1, 150, At(2026, 12, 12, 17, 59));
    ASSERT_GT(big, std::int64_t(1) << 32);
    TTicketGridModel grid;
    LoadTickets(grid, d->t.db, d->t.trRead, seans, false);
    EXPECT_EQ(grid.saleId(1), big);
}

// A returned sale and its reversal row are listed only while returned sales are shown.
TEST_F(GridDbTest, HideReturnedSwitchesTheList)
{
    const auto kept = sale(1, 1, 150, At(2026, 12, 12, 17, 59, 1));
    const auto returned = sale(1, 2, 150, At(2026, 12, 12, 17, 59, 2));
    returnSale(returned);
    TTicketGridModel grid;

    EXPECT_EQ(LoadTickets(grid, d->t.db, d->t.trRead, seans, true), 1);
    EXPECT_EQ(grid.saleId(1), kept);

    EXPECT_EQ(LoadTickets(grid, d->t.db, d->t.trRead, seans, false), 3);
    EXPECT_EQ(grid.saleId(1), kept);
    EXPECT_EQ(grid.saleId(2), returned);
    EXPECT_EQ(grid.text(3, tcPrice), QStringLiteral("-150,00")); // the reversal row
    EXPECT_NE(grid.saleId(3), returned);

    // Nothing left standing: hidden, the grid falls back to its one empty row.
    returnSale(kept);
    EXPECT_EQ(LoadTickets(grid, d->t.db, d->t.trRead, seans, true), 0);
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_TRUE(grid.isEmptyRow(1));
}

TEST_F(GridDbTest, ADatabaseErrorEndsTheReadTransaction)
{
    TTicketGridModel grid;
    d->t.db.close();
    EXPECT_ANY_THROW(LoadTickets(grid, d->t.db, d->t.trRead, seans, false));
    EXPECT_FALSE(d->t.trRead.active());
    EXPECT_EQ(grid.RowCount(), 2);
}

} // namespace

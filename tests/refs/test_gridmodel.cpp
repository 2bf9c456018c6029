/*
 * Tests refs::TRefGridModel on its own, without a window. A new model holds one blank row keyed
 * kNoKey, and reusableRow reports whether a New command may take that row over. Edits through
 * setData set the modified mark and emit modifiedChanged, while setText and setKey from code do
 * neither. removeOrEmptyRow blanks the last row instead of dropping it. twoColumns builds the
 * model most cases use, with column A left-aligned and column B right-aligned.
 */
#include "refs/refsGridModel.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using refs::TRefGridModel;

namespace {
TRefGridModel twoColumns()
{
    return TRefGridModel({QStringLiteral("A"), QStringLiteral("B")}, {Qt::AlignLeft, Qt::AlignRight});
}
} // namespace

TEST(RefGridModel, StartsWithOneBlankKeylessRowThatNewMayTakeOver)
{
    TRefGridModel m({QStringLiteral("A")}, {Qt::AlignLeft});
    EXPECT_EQ(m.rowCount(), 1);
    EXPECT_EQ(m.key(0), refs::kNoKey);
    EXPECT_TRUE(m.isEmptyKeylessRow(0));
    EXPECT_EQ(m.reusableRow(), 0);
    EXPECT_FALSE(m.modified());
}

TEST(RefGridModel, OnlyTheSoleBlankKeylessRowIsReusable)
{
    // Row 0 is reusable only when it is the sole row, has key kNoKey and both texts are blank.
    // Whitespace counts as blank. Any real key, kNewRowKey, any text or a second row gives -1.
    struct Case {
        int key;
        const char* a;
        const char* b;
        int rows;
        int reusable;
    } cases[] = {
        {refs::kNoKey, "", "", 1, 0},     {refs::kNoKey, "  ", "", 1, 0},
        {refs::kNoKey, "x", "", 1, -1},   {refs::kNoKey, "", "5", 1, -1},
        {7, "", "", 1, -1},               {refs::kNewRowKey, "", "", 1, -1},
        {refs::kNoKey, "", "", 2, -1},
    };
    for (const Case& c : cases) {
        TRefGridModel m = twoColumns();
        m.ensureRows(c.rows);
        m.setKey(0, c.key);
        m.setText(0, 0, QString::fromUtf8(c.a));
        m.setText(0, 1, QString::fromUtf8(c.b));
        EXPECT_EQ(m.reusableRow(), c.reusable) << c.key << " '" << c.a << "' '" << c.b << "' " << c.rows;
    }
}

TEST(RefGridModel, AnEditSetsTheMarkCodeDoesNot)
{
    TRefGridModel m = twoColumns();
    QSignalSpy spy(&m, &TRefGridModel::modifiedChanged);
    // setText and setKey as called from code leave the mark alone. Only the setData edit below
    // sets it, which is why the spy counts one signal.
    m.setText(0, 0, QStringLiteral("from code"));
    m.setKey(0, 5);
    EXPECT_FALSE(m.modified());
    EXPECT_TRUE(m.setData(m.index(0, 1), QStringLiteral("typed")));
    EXPECT_TRUE(m.modified());
    EXPECT_EQ(m.text(0, 1), QStringLiteral("typed"));
    EXPECT_EQ(m.index(0, 0).data(TRefGridModel::KeyRole).toInt(), 5);
    EXPECT_EQ(spy.count(), 1);
}

TEST(RefGridModel, RemovingTheOnlyRowEmptiesIt)
{
    TRefGridModel m = twoColumns();
    m.ensureRows(2);
    m.setKey(0, 3);
    m.setText(0, 0, QStringLiteral("first"));
    m.setKey(1, 4);
    m.setText(1, 0, QStringLiteral("second"));
    // Of two rows, row 0 is removed and false is returned. The last remaining row is emptied to
    // kNoKey with blank text instead, and true is returned. A row past the end gives false.
    EXPECT_FALSE(m.removeOrEmptyRow(0));
    ASSERT_EQ(m.rowCount(), 1);
    EXPECT_EQ(m.key(0), 4);
    EXPECT_TRUE(m.removeOrEmptyRow(0));
    ASSERT_EQ(m.rowCount(), 1);
    EXPECT_EQ(m.key(0), refs::kNoKey);
    EXPECT_EQ(m.text(0, 0), QString());
    EXPECT_FALSE(m.removeOrEmptyRow(5));
}

TEST(RefGridModel, AlignsColumnsAndCentresVertically)
{
    TRefGridModel m = twoColumns();
    const auto align = [&](int c) {
        return m.index(0, c).data(Qt::TextAlignmentRole).value<Qt::Alignment>();
    };
    EXPECT_EQ(align(0), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(align(1), Qt::AlignRight | Qt::AlignVCenter);
    // Headers are centred both ways. The vertical header shows no row numbers.
    EXPECT_EQ(m.headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::Alignment(Qt::AlignCenter));
    EXPECT_EQ(m.headerData(0, Qt::Vertical).toString(), QString());
}

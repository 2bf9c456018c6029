// The ticket-types window opened as the host opens it.
#include "refs_fixture.h"

#include "refs/frmTypeTickets.h"
#include "refs/refsGridModel.h"
#include "refs/uExportFunc.h"

#include <QAction>
#include "refs/refsGridView.h"
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <QToolBar>

using refs::TRefGridModel;

class TypesWindow : public refstest::TypeRowsTest<refstest::WindowTest> {
protected:
    TTypeTicket* open()
    {
        // Builds the window through the same factory the host calls, passing the fake host with
        // its ChildClosed member as the close callback, plus the test database and its read and
        // write transactions. The returned ref is turned back into a widget, and the cast is
        // checked.
        const TWindowRef ref = CreateChildTypeTicketData(host, &zvtest::FakeHost::ChildClosed,
                                                         &tdb->db, &tdb->trRead, &tdb->trWrite);
        // qobject_cast yields null when the ref does not resolve to a TTypeTicket. EXPECT_NE is
        // used instead of ASSERT_NE because gtest's ASSERT macros only work in functions returning
        // void, so a failed open still hands null to the caller.
        auto* w = qobject_cast<TTypeTicket*>(TChildWindow::fromRef(ref));
        EXPECT_NE(w, nullptr);
        return w;
    }
};

// Fixes the window's fixed look: the title, the three column headers, the widths of the price and
// discount columns, and the alignment of amounts. It then checks the caption, hint and icon of
// each action and the order of the actions on the toolbar and in the popup menu.
TEST_F(TypesWindow, OpensWithItsColumnsActionsAndHints)
{
    TTypeTicket* w = open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Типы билетов"));
    QAbstractItemModel* m = w->TypeGrid()->model();
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Тип билета"));
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Цена"));
    EXPECT_EQ(m->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Скидка"));
    EXPECT_EQ(w->TypeGrid()->horizontalHeader()->sectionSize(1), 90);
    EXPECT_EQ(w->TypeGrid()->horizontalHeader()->sectionSize(2), 90);
    // Row 0 exists even with no stored types, because an empty table still shows one keyless row,
    // so the alignment can be read here.
    EXPECT_EQ(m->index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignRight | Qt::AlignVCenter);

    struct Case {
        QAction* action;
        const char* caption;
        const char* hint;
    } cases[] = {
        {w->DM().actnNewType, "Новый тип", "Добавить новый тип билета"},
        {w->DM().actnDelType, "Удалить", "Удалить тип билета"},
        {w->DM().actnSaveType, "Сохранить", "Сохранить изменения"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.action->text(), QString::fromUtf8(c.caption));
        EXPECT_EQ(c.action->toolTip(), QString::fromUtf8(c.hint));
        EXPECT_FALSE(c.action->icon().isNull());
    }
    const QList<QAction*> bar = w->toolBar()->actions();
    // ASSERT, not EXPECT, because the indexing below would run past the end of a shorter list.
    ASSERT_EQ(bar.size(), 4);
    EXPECT_EQ(bar[0], w->DM().actnNewType);
    EXPECT_EQ(bar[1], w->DM().actnDelType);
    EXPECT_TRUE(bar[2]->isSeparator());
    EXPECT_EQ(bar[3], w->DM().actnSaveType);
    const QList<QAction*> popup = w->DM().ppTypeTickets->actions();
    // Only slots 0, 2 and 4 are pinned to actions; the other two slots of the five are left
    // unchecked.
    ASSERT_EQ(popup.size(), 5);
    EXPECT_EQ(popup[0], w->DM().actnNewType);
    EXPECT_EQ(popup[2], w->DM().actnSaveType);
    EXPECT_EQ(popup[4], w->DM().actnDelType);
}

// A price stored as 150 is shown with two decimals and a decimal comma. After only the name is
// edited and saved, the stored price must still read 150.0, so the shown text is not written back
// as a different number.
TEST_F(TypesWindow, PriceShowsWithADecimalCommaAndIsSavedBackAsItWas)
{
    const int id = insertType(QStringLiteral("Взрослый"), QStringLiteral("150"), QStringLiteral("0"));
    TTypeTicket* w = open();
    EXPECT_EQ(w->rows()->text(0, 1), QStringLiteral("150,00"));
    EXPECT_EQ(w->TypeGrid()->model()->index(0, 1).data().toString(), QStringLiteral("150,00"));
    typeIntoCell(w->TypeGrid(), 0, TTypeTicket::kNameColumn, QStringLiteral("Взрослый 2D"));
    EXPECT_TRUE(w->DM().actnSaveType->isEnabled());
    w->DM().actnSaveType->trigger();
    // An empty list of shown message boxes is the sign that Save went through without an error or
    // question.
    EXPECT_TRUE(zv::MessageBox::shown().empty());
    EXPECT_EQ(field(id, "TYPENAME"), QStringLiteral("Взрослый 2D"));
    EXPECT_DOUBLE_EQ(field(id, "PRICE").toDouble(), 150.0);
}

// With no stored types, Delete starts disabled, because the only row is the keyless placeholder.
// New fills that placeholder with a default name and zero amounts instead of appending a row.
// Saving it gives a positive key, clears the modified flag and disables Save.
TEST_F(TypesWindow, FirstTypeOfAnEmptyTableCanBeSaved)
{
    TTypeTicket* w = open();
    TRefGridModel* rows = w->rows();
    EXPECT_FALSE(w->DM().actnDelType->isEnabled());
    w->DM().actnNewType->trigger();
    ASSERT_EQ(rows->rowCount(), 1); // the keyless row was taken over
    EXPECT_EQ(rows->key(0), refs::kNewRowKey);
    EXPECT_EQ(rows->text(0, 0), QStringLiteral("Не задан"));
    EXPECT_EQ(rows->text(0, 1), QStringLiteral("0,00"));
    EXPECT_EQ(rows->text(0, 2), QStringLiteral("0,00"));
    EXPECT_TRUE(w->DM().actnSaveType->isEnabled());
    EXPECT_TRUE(w->DM().actnDelType->isEnabled());

    w->DM().actnSaveType->trigger();
    EXPECT_TRUE(zv::MessageBox::shown().empty());
    EXPECT_EQ(count(), 1);
    // A positive key marks the row as now stored, unlike kNewRowKey.
    EXPECT_GT(rows->key(0), 0);
    EXPECT_FALSE(rows->modified());
    EXPECT_FALSE(w->DM().actnSaveType->isEnabled());
}

// With three stored rows, New appends at index 3 and moves the grid's current row there. Save then
// stores it as the fourth type.
TEST_F(TypesWindow, NewAfterThreeStoredTypesAddsRowFour)
{
    for (const char* n : {"A", "B", "C"})
        insertType(QString::fromUtf8(n), QStringLiteral("1"), QStringLiteral("0"));
    TTypeTicket* w = open();
    w->DM().actnNewType->trigger();
    ASSERT_EQ(w->rows()->rowCount(), 4);
    EXPECT_EQ(w->rows()->key(3), refs::kNewRowKey);
    EXPECT_EQ(w->TypeGrid()->currentIndex().row(), 3);
    w->DM().actnSaveType->trigger();
    EXPECT_EQ(count(), 4);
}

// One stored row gets a valid price and the other gets "abc", and a new unsaved row is appended.
// Save stops with a conversion error: the table keeps two rows, the new row keeps kNewRowKey, the
// grid stays modified and no write transaction is left open. The test then checks the
// unsaved-changes question on close.
TEST_F(TypesWindow, APriceThatIsNoNumberStopsTheSaveAndTheQuestionStays)
{
    const int a = insertType(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("0"));
    insertType(QStringLiteral("B"), QStringLiteral("2"), QStringLiteral("0"));
    TTypeTicket* w = open();
    TRefGridModel* rows = w->rows();
    // The order in which the two stored rows load is not assumed, so A's row is found by its key.
    const int rowOfA = rows->key(0) == a ? 0 : 1;
    rows->setData(rows->index(rowOfA, 1), QStringLiteral("3,00"));
    rows->setData(rows->index(1 - rowOfA, 1), QStringLiteral("abc"));
    w->DM().actnNewType->trigger();

    w->DM().actnSaveType->trigger();

    const auto& shown = zv::MessageBox::shown();
    // A's new price of 3 is expected to be stored only when A's row comes before the bad one.
    if (rowOfA == 0) {
        EXPECT_DOUBLE_EQ(field(a, "PRICE").toDouble(), 3.0);
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, zv::TMsgKind::Error);
    // The error quotes exactly the text that was typed.
    EXPECT_EQ(shown[0].text, QStringLiteral("'abc' не является правильным числом"));
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(rows->key(2), refs::kNewRowKey);
    EXPECT_TRUE(rows->modified());
    EXPECT_TRUE(w->DM().actnSaveType->isEnabled());
    EXPECT_FALSE(tdb->trWrite.active());

    zv::MessageBox::clearShown();
    // QPointer turns null once the window is destroyed, which shows whether closing really deleted
    // it.
    QPointer<TTypeTicket> guard(w);
    zv::MessageBox::queueAnswer(zv::TMsgButton::No);
    // Answering No to the unsaved-changes question refuses the close. After deferred deletes are
    // flushed, the window must still exist.
    EXPECT_FALSE(w->close());
    flushDeletes();
    EXPECT_FALSE(guard.isNull());
    ASSERT_EQ(zv::MessageBox::shown().size(), 1u);
    EXPECT_EQ(zv::MessageBox::shown()[0].text, QStringLiteral("Изменения не сохранены. Продолжить выход?"));
    zv::MessageBox::queueAnswer(zv::TMsgButton::Yes);
    EXPECT_TRUE(w->close());
    flushDeletes();
    EXPECT_TRUE(guard.isNull());
    // The Yes answer closes and deletes the window, and the host is told exactly once through the
    // ChildClosed callback passed in open().
    EXPECT_EQ(zvtest::FakeHost::closed().size(), 1u);
}

// The stored row is deleted behind the open window, so saving an edited price finds no row to
// update. The resulting message is shown as plain text, and the grid keeps its edit as unsaved
// with Save still enabled.
TEST_F(TypesWindow, ADatabaseErrorInSaveIsShownInTheOperatorsWords)
{
    insertType(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("0"));
    TTypeTicket* w = open();
    tdb->exec(QStringLiteral("delete from TICKETTYPES"));
    typeIntoCell(w->TypeGrid(), 0, TTypeTicket::kPriceColumn, QStringLiteral("2"));
    w->DM().actnSaveType->trigger();
    ASSERT_EQ(zv::MessageBox::shown().size(), 1u);
    EXPECT_EQ(zv::MessageBox::shown()[0].kind, zv::TMsgKind::Plain);
    EXPECT_EQ(zv::MessageBox::shown()[0].text, QStringLiteral("Тип билета не найден"));
    EXPECT_TRUE(w->rows()->modified());
    EXPECT_TRUE(w->DM().actnSaveType->isEnabled());
}

// Stored amounts outside the editor's bounds (50000 and -5) must appear unchanged in the editor.
// Pressing Return must leave the cell text as it was and must not mark the grid modified.
TEST_F(TypesWindow, OpeningTheAmountEditorChangesNothing)
{
    insertType(QStringLiteral("A"), QStringLiteral("50000"), QStringLiteral("-5"));
    TTypeTicket* w = open();
    QTableView* grid = w->TypeGrid();
    for (int column : {TTypeTicket::kPriceColumn, TTypeTicket::kDiscountColumn}) {
        const QString before = w->rows()->text(0, column);
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, column));
        QTest::keyClick(grid, Qt::Key_F2);
        // The editor is found by its object name among the viewport's children, which is where the
        // grid places item editors.
        auto* editor = grid->viewport()->findChild<refs::TAmountEditor*>(QStringLiteral("AmountEditor"));
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), before); // shown as it is, not bounded
        QTest::keyClick(editor, Qt::Key_Return);
        flushDeletes();
        EXPECT_EQ(w->rows()->text(0, column), before);
    }
    EXPECT_EQ(w->rows()->text(0, 1), QStringLiteral("50000,00"));
    EXPECT_EQ(w->rows()->text(0, 2), QStringLiteral("-5,00"));
    EXPECT_FALSE(w->rows()->modified());
}

// Typed prices are clamped: 12345 becomes 9999,00, -3 becomes 0,00, and 75,5 becomes 75,50.
TEST_F(TypesWindow, OnlyATypedAmountIsBoundedToZeroAnd9999)
{
    insertType(QStringLiteral("A"), QStringLiteral("150"), QStringLiteral("5"));
    TTypeTicket* w = open();
    QTableView* grid = w->TypeGrid();
    struct Case {
        const char* typed;
        const char* shown;
    } cases[] = {{"12345", "9999,00"}, {"75,5", "75,50"}, {"9999", "9999,00"}, {"-3", "0,00"}};
    for (const Case& c : cases) {
        typeIntoCell(grid, 0, TTypeTicket::kPriceColumn, QString::fromUtf8(c.typed));
        EXPECT_EQ(w->rows()->text(0, 1), QString::fromUtf8(c.shown)) << c.typed;
    }
    // The up and down buttons step within the same bounds.
    grid->setCurrentIndex(grid->model()->index(0, TTypeTicket::kDiscountColumn));
    grid->edit(grid->currentIndex());
    auto* editor = grid->viewport()->findChild<refs::TAmountEditor*>(QStringLiteral("AmountEditor"));
    ASSERT_NE(editor, nullptr);
    // The discount starts at 5; ten steps down would reach -5, but stepping stops at the lower
    // bound, so the cell shows 0,00.
    editor->stepBy(-10);
    QTest::keyClick(editor, Qt::Key_Return);
    flushDeletes();
    EXPECT_EQ(w->rows()->text(0, 2), QStringLiteral("0,00"));
    EXPECT_TRUE(w->rows()->modified());
    w->DM().actnSaveType->trigger();
    // The stored price is 0 because the last typed case, "-3", was clamped to 0,00 before Save.
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select PRICE from TICKETTYPES")).toDouble(), 0.0);
}

// What the operator types into the price, under a Russian and a C desktop: stored as the
// number it reads as there, or refused by Save with the conversion error.
TEST_F(TypesWindow, TypedAmountsAreReadStrictlyInTheDesktopsFormat)
{
    struct Case {
        const char* locale;
        const char* typed;
        // A negative stored value marks a refused case; this works because no case expects a
        // negative price.
        double stored; // < 0: refused
    } cases[] = {{"ru_RU", "12,5", 12.5}, {"ru_RU", "12.5", -1}, {"ru_RU", "+7", 7},
                 {"ru_RU", "1 000", -1},  {"ru_RU", "1e2", -1},  {"ru_RU", "1,2,3", -1},
                 {"ru_RU", "12р", -1},    {"C", "12.5", 12.5},   {"C", "12,5", -1},
                 {"C", "1,000.5", -1},    {"C", ".5", 0.5}};
    // Each case starts clean: the locale is set before the window opens, the table is emptied and
    // refilled with one type priced 1, and old messages are cleared. The window is deleted at the
    // end of the case.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.typed);
        refs::SetUserLocale(QLocale(QString::fromLatin1(c.locale)));
        tdb->exec(QStringLiteral("delete from TICKETTYPES"));
        const int id = insertType(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("0"));
        zv::MessageBox::clearShown();
        TTypeTicket* w = open();
        typeIntoCell(w->TypeGrid(), 0, TTypeTicket::kPriceColumn, QString::fromUtf8(c.typed));
        w->DM().actnSaveType->trigger();
        if (c.stored >= 0) {
            EXPECT_TRUE(zv::MessageBox::shown().empty());
            EXPECT_DOUBLE_EQ(field(id, "PRICE").toDouble(), c.stored);
            EXPECT_FALSE(w->rows()->modified());
        } else {
            ASSERT_EQ(zv::MessageBox::shown().size(), 1u);
            EXPECT_EQ(zv::MessageBox::shown()[0].kind, zv::TMsgKind::Error);
            EXPECT_EQ(zv::MessageBox::shown()[0].text,
                      QStringLiteral("'%1' не является правильным числом").arg(QString::fromUtf8(c.typed)));
            // A refused save leaves the stored price at the value inserted for the case.
            EXPECT_DOUBLE_EQ(field(id, "PRICE").toDouble(), 1.0);
            EXPECT_TRUE(w->rows()->modified());
        }
        w->rows()->setModified(false);
        delete w;
        // Deferred deletions from this case's window finish before the next case opens another
        // one.
        flushDeletes();
    }
}

// Typing only a name into the keyless row of an empty table is enough to store it. Both amounts
// default to zero, the row gets a positive key, and Delete becomes enabled.
TEST_F(TypesWindow, ANameTypedIntoTheEmptyTableIsStoredWithZeroAmounts)
{
    TTypeTicket* w = open();
    typeIntoCell(w->TypeGrid(), 0, TTypeTicket::kNameColumn, QStringLiteral("Детский"));
    w->DM().actnSaveType->trigger();
    EXPECT_TRUE(zv::MessageBox::shown().empty());
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(w->rows()->text(0, 1), QStringLiteral("0,00"));
    EXPECT_EQ(w->rows()->text(0, 2), QStringLiteral("0,00"));
    // With a single row, the sum checks both stored amounts in one query.
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select PRICE + DISCOUNT from TICKETTYPES")).toDouble(), 0.0);
    EXPECT_GT(w->rows()->key(0), 0);
    EXPECT_TRUE(w->DM().actnDelType->isEnabled());
}

// Deleting the last stored type turns its row back into the empty keyless placeholder instead of
// removing it, and Delete is disabled again.
TEST_F(TypesWindow, DeletingTheOnlyTypeEmptiesTheRowAndDisablesDelete)
{
    insertType(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("0"));
    TTypeTicket* w = open();
    w->DM().actnDelType->trigger();
    EXPECT_EQ(count(), 0);
    EXPECT_TRUE(w->rows()->isEmptyKeylessRow(0));
    EXPECT_FALSE(w->DM().actnDelType->isEnabled());
}

// The database refuses to delete or to change a stored type: the operator reads its reason,
// the row keeps its key and what it shows, and the stored type stays as it was.
TEST_F(TypesWindow, ARefusedDeleteOrChangeKeepsTheRowAndTheStoredType)
{
    const int a = insertType(QStringLiteral("A"), QStringLiteral("100"), QStringLiteral("5"));
    // The trigger raises an exception on every delete or update of the table, so both the Delete
    // and the Save below fail in the database.
    tdb->exec(QStringLiteral("create trigger TR_KEEP_TYPES for TICKETTYPES before delete or update as "
                             "begin exception ZV_ERROR 'Тип билета используется'; end"));
    TTypeTicket* w = open();
    const auto shown = [&] {
        return QStringList{w->rows()->text(0, 0), w->rows()->text(0, 1), w->rows()->text(0, 2)};
    };
    const QStringList before = shown();

    w->DM().actnDelType->trigger();
    ASSERT_EQ(zv::MessageBox::shown().size(), 1u);
    EXPECT_EQ(zv::MessageBox::shown()[0].kind, zv::TMsgKind::Plain);
    EXPECT_EQ(zv::MessageBox::shown()[0].text, QStringLiteral("Тип билета используется"));
    EXPECT_EQ(w->rows()->rowCount(), 1);
    EXPECT_EQ(w->rows()->key(0), a);
    EXPECT_EQ(shown(), before);
    EXPECT_TRUE(w->DM().actnDelType->isEnabled());
    EXPECT_EQ(count(), 1);
    // No write transaction may stay open after the refused delete.
    EXPECT_FALSE(tdb->trWrite.active());

    // A changed price: the grid keeps what the operator typed, still to be saved.
    zv::MessageBox::clearShown();
    typeIntoCell(w->TypeGrid(), 0, TTypeTicket::kPriceColumn, QStringLiteral("200"));
    w->DM().actnSaveType->trigger();
    ASSERT_EQ(zv::MessageBox::shown().size(), 1u);
    EXPECT_EQ(zv::MessageBox::shown()[0].text, QStringLiteral("Тип билета используется"));
    EXPECT_EQ(w->rows()->key(0), a);
    EXPECT_TRUE(w->rows()->modified());
    EXPECT_TRUE(w->DM().actnSaveType->isEnabled());
    // An exact comparison is enough here, since the untouched stored value is 100.
    EXPECT_EQ(field(a, "PRICE").toDouble(), 100.0);
    EXPECT_FALSE(tdb->trWrite.active());
}

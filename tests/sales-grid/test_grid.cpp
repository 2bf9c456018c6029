// The grid widget as the operator meets it: what may be edited, the editors, list choices,
// colours, and the layout file.
#include "grid_fixture.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QImage>
#include <QScrollBar>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <functional>

using namespace sales;
using dbtest::At;

namespace {

class GridTest : public gridtest::GridDbTest {
protected:
    void SetUp() override
    {
        GridDbTest::SetUp();
        grid = std::make_unique<TGrid>();
        grid->resize(760, 300);
        grid->setDatabase(&d->t.db, &d->t.trRead);
        grid->setLayoutFile(QStringLiteral(ZV_TICKET_HDR));
        grid->setUseBlankSource([this] { return useBlank; });
        grid->setErrorDisplay([](const std::exception& e) { zv::MessageBox::error(nullptr, zv::OperatorMessage(e)); });
        grid->show();
    }
    void TearDown() override
    {
        grid.reset();
        GridDbTest::TearDown();
    }

    // Opens the cell's editor as the operator does; null when the cell refuses.
    template <class E> E* openEditor(int row, int column)
    {
        const QModelIndex cell = grid->rows().index(row - 1, column);
        grid->setCurrentIndex(cell);
        grid->edit(cell);
        return qobject_cast<E*>(grid->indexWidget(cell));
    }
    void closeEditor(int row, int column)
    {
        // Moving on closes the editor.
        grid->setCurrentIndex(grid->rows().index(row - 1, column == tcDate ? tcTime : tcDate));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Typed key by key, any alphabet.
    static void type(QWidget* editor, const QString& text)
    {
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
    QColor textColour(int row, int column)
    {
        return grid->rows().data(grid->rows().index(row - 1, column), Qt::ForegroundRole).value<QColor>();
    }

    std::unique_ptr<TGrid> grid;
    bool useBlank = false;
};

TEST_F(GridTest, IsNamedAndLaidOutFromTheFile)
{
    grid->ClearTicketGrid();
    EXPECT_EQ(grid->objectName(), QStringLiteral("TGrid"));
    EXPECT_EQ(grid->rows().RowCount(), 2);
    EXPECT_EQ(grid->rows().headerData(tcType, Qt::Horizontal).toString(), QStringLiteral("Тип билета"));
    EXPECT_EQ(grid->verticalHeader()->width(), 20);
    EXPECT_EQ(grid->horizontalHeader()->height(), 20);
    EXPECT_EQ(grid->rowHeight(0), 22);
    EXPECT_EQ(grid->columnWidth(tcType), 100);
}

// State 0/1/2 x columns 1..10 x forms in use: '1' where the operator may edit.
TEST_F(GridTest, EditabilityFollowsStateAndForms)
{
    const struct {
        int state;
        bool forms;
        const char* columns; // 1..10
    } table[] = {
        {0, false, "1111000000"}, {0, true, "1111001100"},
        {1, false, "1111000000"}, {1, true, "1111001100"},
        {2, false, "0000000000"}, {2, true, "0000000000"},
    };
    for (const auto& t : table) {
        grid->rows().setState(1, t.state);
        useBlank = t.forms;
        for (int c = 1; c <= 10; ++c)
            EXPECT_EQ(grid->CanEditCell(1, c), t.columns[c - 1] == '1')
                << "state " << t.state << " forms " << t.forms << " column " << c;
        EXPECT_FALSE(grid->CanEditCell(1, 0));
    }
    // The view asks the same question: a locked row opens no editor.
    grid->rows().setState(1, 2);
    EXPECT_EQ(openEditor<QSpinBox>(1, tcRow), nullptr);
    grid->rows().setState(1, 1);
    EXPECT_NE(openEditor<QSpinBox>(1, tcRow), nullptr);
}

TEST_F(GridTest, ColoursGreyRowsAndRedNegativeAmounts)
{
    const struct {
        int state;
        const char* price;
        QColor row, price_;
    } table[] = {
        {0, "150,00", QColor(), QColor()},
        {0, "-150,00", QColor(), QColor(0xFF, 0, 0)},
        {1, "150,00", QColor(0x80, 0x80, 0x80), QColor(0x80, 0x80, 0x80)},
        {2, "-150,00", QColor(0x80, 0x80, 0x80), QColor(0xFF, 0, 0)},
    };
    for (const auto& t : table) {
        grid->rows().setState(1, t.state);
        grid->rows().setText(1, tcPrice, QString::fromUtf8(t.price));
        grid->rows().setText(1, tcDiscount, QString::fromUtf8(t.price));
        EXPECT_EQ(textColour(1, tcRow), t.row) << t.state << " " << t.price;
        EXPECT_EQ(textColour(1, tcPrice), t.price_) << t.state << " " << t.price;
        EXPECT_EQ(textColour(1, tcDiscount), t.price_) << t.state << " " << t.price;
    }
}

TEST_F(GridTest, LoadingKeepsTheModifiedFlagAndBoundsTheSpinEditors)
{
    sale(2, 3, 150, At(2026, 12, 12, 17, 59));
    grid->setModified(true);
    EXPECT_EQ(grid->LoadTickets(seans, 12, 20, false), 1);
    EXPECT_TRUE(grid->Modified());
    grid->setModified(false);

    QSignalSpy spy(grid.get(), &TGrid::modifiedChanged);
    auto* rowSpin = openEditor<QSpinBox>(1, tcRow);
    ASSERT_NE(rowSpin, nullptr);
    EXPECT_EQ(rowSpin->minimum(), 1);
    EXPECT_EQ(rowSpin->maximum(), 12);
    EXPECT_EQ(rowSpin->value(), 2);
    EXPECT_FALSE(grid->Modified()); // opening changes nothing
    rowSpin->stepBy(1);             // an arrow click
    EXPECT_EQ(grid->rows().text(1, tcRow), QStringLiteral("3"));
    EXPECT_TRUE(grid->Modified());
    EXPECT_EQ(spy.count(), 1);
    closeEditor(1, tcRow);

    auto* placeSpin = openEditor<QSpinBox>(1, tcPlace);
    ASSERT_NE(placeSpin, nullptr);
    EXPECT_EQ(placeSpin->maximum(), 20);
    placeSpin->selectAll();
    type(placeSpin, QStringLiteral("17"));
    EXPECT_EQ(grid->rows().text(1, tcPlace), QStringLiteral("17"));

    // Enter goes on to the next cell, which edits at once.
    QTest::keyClick(placeSpin, Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(grid->currentIndex().column(), int(tcSection));
    EXPECT_NE(qobject_cast<QComboBox*>(grid->indexWidget(grid->currentIndex())), nullptr);
    EXPECT_EQ(grid->rows().text(1, tcPlace), QStringLiteral("17"));
}

TEST_F(GridTest, FormEditorsTakeTextAndDigits)
{
    useBlank = true;
    auto* number = openEditor<QLineEdit>(1, tcNumber);
    ASSERT_NE(number, nullptr);
    type(number, QStringLiteral("12a-3"));
    EXPECT_EQ(grid->rows().text(1, tcNumber), QStringLiteral("123"));
    EXPECT_TRUE(grid->Modified());
    closeEditor(1, tcNumber);

    grid->setModified(false);
    auto* seria = openEditor<QLineEdit>(1, tcSeria);
    ASSERT_NE(seria, nullptr);
    type(seria, QStringLiteral("АБ"));
    EXPECT_EQ(grid->rows().text(1, tcSeria), QStringLiteral("АБ"));
    EXPECT_TRUE(grid->Modified());
}

// The list is read anew at each opening; the chosen entry's own id decides, also between two
// types of the same name, and the type's price and discount come with it.
TEST_F(GridTest, AListChoiceCopiesTheChosenEntry)
{
    sale(1, 1, 150, At(2026, 12, 12, 17, 59));
    grid->LoadTickets(seans, 12, 20, false);
    const auto twin = d->newType("Детский", 80, 5); // added after the grid was filled

    auto* list = openEditor<QComboBox>(1, tcType);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->itemText(2), QStringLiteral("Детский"));
    EXPECT_EQ(list->currentIndex(), 0); // the row's own type
    QSignalSpy spy(grid.get(), &TGrid::modifiedChanged);
    emit list->activated(2);
    EXPECT_EQ(grid->rows().text(1, tcType), QStringLiteral("Детский"));
    EXPECT_EQ(grid->rows().typeId(1), twin);
    EXPECT_EQ(grid->rows().text(1, tcPrice), QStringLiteral("80,00"));
    EXPECT_EQ(grid->rows().text(1, tcDiscount), QStringLiteral("5,00"));
    EXPECT_TRUE(grid->Modified());
    EXPECT_EQ(spy.count(), 1);

    // Choosing the type already there sets the flag again.
    grid->setModified(false);
    emit list->activated(2);
    EXPECT_TRUE(grid->Modified());
    closeEditor(1, tcType);

    const auto stalls = d->newSection("Партер");
    auto* sections = openEditor<QComboBox>(1, tcSection);
    ASSERT_NE(sections, nullptr);
    ASSERT_EQ(sections->count(), 2);
    grid->setModified(false);
    emit sections->activated(1);
    EXPECT_EQ(grid->rows().text(1, tcSection), QStringLiteral("Партер"));
    EXPECT_EQ(grid->rows().sectionId(1), stalls);
    EXPECT_TRUE(grid->Modified());

    // An id the list does not hold changes nothing.
    grid->setModified(false);
    EXPECT_FALSE(grid->ChooseListItem(1, tcType, 999999));
    EXPECT_EQ(grid->rows().typeId(1), twin);
    EXPECT_FALSE(grid->Modified());
}

// The open list shows the entry just chosen, whether picked from its drop-down or stepped to
// by key, while the row takes it (a ticket type with its price and discount).
TEST_F(GridTest, AnOpenListShowsTheChosenEntry)
{
    sale(1, 1, 150, At(2026, 12, 12, 17, 59));
    const auto vip = d->newType("VIP", 500, 25);
    const auto stalls = d->newSection("Партер");
    const auto pick = [](const char* text) {
        return [text](QComboBox* list) {
            list->showPopup();
            QAbstractItemView* view = list->view();
            const QModelIndex item = view->model()->index(list->findText(QString::fromUtf8(text)), 0);
            view->scrollTo(item);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(item).center());
        };
    };
    const auto down = [](QComboBox* list) { QTest::keyClick(list, Qt::Key_Down); };
    const struct {
        const char* way;
        int column;
        std::function<void(QComboBox*)> choose;
        const char* text;
        std::int32_t id;
        const char* price; // and discount, for a ticket type
        const char* discount;
    } table[] = {
        {"type: click in the drop-down", tcType, pick("VIP"), "VIP", vip, "500,00", "25,00"},
        {"type: key Down", tcType, down, "Детский", child, "100,50", "10,00"},
        {"section: click in the drop-down", tcSection, pick("Партер"), "Партер", stalls, "150,00", "0,00"},
    };
    for (const auto& t : table) {
        grid->LoadTickets(seans, 12, 20, false);
        grid->setModified(false);
        auto* list = openEditor<QComboBox>(1, t.column);
        ASSERT_NE(list, nullptr) << t.way;
        ASSERT_EQ(list->currentText(), grid->rows().text(1, t.column)) << t.way;
        t.choose(list);
        ASSERT_EQ(grid->indexWidget(grid->rows().index(0, t.column)), list) << t.way << ": the editor is still open";
        EXPECT_EQ(list->currentText().toStdString(), t.text) << t.way;
        EXPECT_EQ(list->itemData(list->currentIndex()).toInt(), t.id) << t.way;
        EXPECT_EQ(grid->rows().text(1, t.column).toStdString(), t.text) << t.way;
        EXPECT_EQ(grid->rows().object(1, t.column), t.id) << t.way;
        EXPECT_EQ(grid->rows().text(1, tcPrice).toStdString(), t.price) << t.way;
        EXPECT_EQ(grid->rows().text(1, tcDiscount).toStdString(), t.discount) << t.way;
        EXPECT_TRUE(grid->Modified()) << t.way;
        closeEditor(1, t.column);
    }
}

// Under an open spin editor the cell paints no text of its own: its arrows show the same
// whatever number the cell holds (before, the cell's digits showed through them).
TEST_F(GridTest, NoCellTextShowsThroughTheSpinEditorsArrows)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSize(8);
    grid->setFont(font);
    const struct {
        int column;
        const char* first;
        const char* second;
    } table[] = {{tcRow, "3", "8"}, {tcRow, "12", "7"}, {tcPlace, "4", "17"}};
    for (const auto& t : table) {
        grid->ClearTicketGrid();
        grid->setRoomBounds(30, 40);
        grid->rows().appendRow();
        grid->rows().setText(1, t.column, QString::fromUtf8(t.first));
        grid->rows().setText(2, t.column, QString::fromUtf8(t.second));
        QImage arrows[2];
        for (int row = 1; row <= 2; ++row) {
            auto* spin = openEditor<QSpinBox>(row, t.column);
            ASSERT_NE(spin, nullptr);
            ASSERT_EQ(spin->text(), grid->rows().text(row, t.column));
            // Both numbers lie inside the range: the arrows themselves look alike.
            ASSERT_GT(spin->value(), spin->minimum());
            ASSERT_LT(spin->value(), spin->maximum());
            // The editor less its text field: the arrows.
            const QWidget* field = spin->findChild<QLineEdit*>();
            ASSERT_NE(field, nullptr);
            const QRect area(field->geometry().right() + 1, 0, spin->width() - field->geometry().right() - 1,
                             spin->height());
            ASSERT_GT(area.width(), 4);
            QCoreApplication::processEvents();
            arrows[row - 1] = grid->viewport()->grab(area.translated(spin->pos())).toImage();
            closeEditor(row, t.column);
        }
        EXPECT_TRUE(arrows[0] == arrows[1]) << "column " << t.column << ": " << t.first << " against " << t.second;
    }
}

// A seance opens at its first row, however far the one shown before was scrolled.
TEST_F(GridTest, ANewSeanceOpensAtItsFirstRow)
{
    const auto later = d->newSeans(room, At(2026, 12, 12, 19, 30));
    for (int i = 0; i < 40; ++i)
        sale(1 + i / 20, 1 + i % 20, 150, At(2026, 12, 12, 17, 0, i));
    for (int i = 0; i < 30; ++i)
        d->newTicket(later, adult, none, 3 + i / 20, 1 + i % 20, 150, 0, At(2026, 12, 12, 19, 0, i));
    ASSERT_EQ(grid->LoadTickets(seans, 12, 20, false), 40);
    QCoreApplication::processEvents();
    grid->setCurrentIndex(grid->rows().index(39, tcType));
    grid->scrollToBottom();
    QCoreApplication::processEvents();
    ASSERT_GT(grid->rowAt(0), 12); // the view shows the end of the first seance

    ASSERT_EQ(grid->LoadTickets(later, 12, 20, false), 30);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->verticalScrollBar()->value(), 0);
    EXPECT_EQ(grid->rowAt(0), 0);
    EXPECT_EQ(grid->CurrentRow(), 1);
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_EQ(grid->currentIndex().column(), int(tcType));
    EXPECT_EQ(grid->SelectedRows(), QList<int>{1});
}

TEST_F(GridTest, AListThatCannotBeReadIsShownAndOpensNothing)
{
    d->t.db.close();
    EXPECT_EQ(openEditor<QComboBox>(1, tcType), nullptr);
    QCoreApplication::processEvents();
    ASSERT_EQ(zv::MessageBox::shown().size(), 1u);
    EXPECT_EQ(zv::MessageBox::shown()[0].kind, zv::TMsgKind::Error);
}

// A broken layout file is an error for the operator; the grid keeps its 2-row state with the
// program's own titles, never the size the file asks for, and the load stops before its query.
TEST_F(GridTest, AMalformedLayoutFileIsAnErrorAndNoHugeGrid)
{
    sale(1, 1, 150, At(2026, 12, 12, 17, 59));
    grid->setLayoutFile(layoutFile("11,2000000\n1,0,Ряд\n"));
    EXPECT_THROW(grid->ClearTicketGrid(), ETicketLayoutError);
    EXPECT_EQ(grid->rows().RowCount(), 2);
    EXPECT_EQ(grid->rows().headerData(tcRow, Qt::Horizontal).toString(), QStringLiteral("Ряд"));

    EXPECT_THROW(grid->LoadTickets(seans, 12, 20, false), ETicketLayoutError);
    EXPECT_EQ(grid->rows().RowCount(), 2);
    EXPECT_TRUE(grid->rows().isEmptyRow(1));

    grid->setLayoutFile(layoutFile("11,2\ncw 3,200\n3,0,Зона\n"));
    EXPECT_EQ(grid->LoadTickets(seans, 12, 20, false), 1);
    EXPECT_EQ(grid->columnWidth(tcSection), 200);
    EXPECT_EQ(grid->rows().headerData(tcSection, Qt::Horizontal).toString(), QStringLiteral("Зона"));
}

// Loading again with the same layout file leaves the header alone; a changed file retitles it.
TEST_F(GridTest, AReloadTellsTheHeaderOnlyWhenTheLayoutChanged)
{
    sale(1, 1, 150, At(2026, 12, 12, 17, 59));
    grid->setLayoutFile(layoutFile("11,2\n3,0,Зона\n"));
    ASSERT_EQ(grid->LoadTickets(seans, 12, 20, false), 1);
    QSignalSpy spy(&grid->rows(), &QAbstractItemModel::headerDataChanged);
    ASSERT_EQ(grid->LoadTickets(seans, 12, 20, false), 1);
    EXPECT_EQ(spy.count(), 0);
    grid->setLayoutFile(layoutFile("11,2\n3,0,Сектор\n"));
    ASSERT_EQ(grid->LoadTickets(seans, 12, 20, false), 1);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(grid->rows().headerData(tcSection, Qt::Horizontal).toString(), QStringLiteral("Сектор"));
}

TEST_F(GridTest, RowsAppendRemoveAndSelection)
{
    TTicketGridModel& rows = grid->rows();
    EXPECT_EQ(rows.appendRow(), 2);
    EXPECT_EQ(rows.appendRow(), 3);
    rows.setSaleId(3, kNewSaleId);
    EXPECT_EQ(rows.saleId(3), kNewSaleId);
    EXPECT_FALSE(rows.deleteRow(2));
    EXPECT_EQ(rows.RowCount(), 3);
    EXPECT_FALSE(rows.deleteRow(1));
    EXPECT_TRUE(rows.deleteRow(1)); // the only row is emptied, never removed
    EXPECT_EQ(rows.RowCount(), 2);
    EXPECT_TRUE(rows.isEmptyRow(1));

    rows.appendRow();
    rows.appendRow();
    grid->selectionModel()->select(QItemSelection(rows.index(1, 2), rows.index(2, 5)),
                                   QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(grid->SelectedRows(), (QList<int>{2, 3}));
    grid->setCurrentRow(3);
    EXPECT_EQ(grid->CurrentRow(), 3);
}

} // namespace

// The film directory opened through its export, as the host would.
#include "refs_fixture.h"

#include "refs/frmHelpFilms.h"
#include "refs/uExportFunc.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>

// Fixture for the film directory. host and tdb come from refstest::WindowTest, and the helpers
// seed FILMS and read the grid back as display text.
class FilmsWindow : public refstest::WindowTest {
protected:
    // Opens the window as the host does: the export returns a TWindowRef and TChildWindow::fromRef
    // maps it back to the widget. EXPECT_NE records a null cast without stopping the test.
    THelpFilms* open()
    {
        // Besides the host, the export receives the callback it calls on closing, the database and
        // both the read and the write transaction.
        const TWindowRef ref = CreateChildFilmData(host, &zvtest::FakeHost::ChildClosed, &tdb->db,
                                                   &tdb->trRead, &tdb->trWrite);
        auto* w = qobject_cast<THelpFilms*>(TChildWindow::fromRef(ref));
        EXPECT_NE(w, nullptr);
        return w;
    }
    void insertFilm(qint64 id, const QString& name, const QString& ud, const QString& korr)
    {
        // korr goes in unquoted, so callers pass a whole SQL expression such as a timestamp
        // literal or null. The three-argument arg fills %2 to %4 in one pass after %1 took the id.
        tdb->exec(QStringLiteral("insert into FILMS (EXT_ID, FILM_NAME, UD_NUMBER, KORR_DATE) "
                                 "values (%1, '%2', '%3', %4)")
                      .arg(id)
                      .arg(name, ud, korr));
    }
    // Row and column are model indexes, so a header section moved on screen does not change which
    // cell is read.
    static QString cell(THelpFilms* w, int row, int column)
    {
        return w->DBGridEh1()->model()->index(row, column).data().toString();
    }
    static QStringList column(THelpFilms* w, int c)
    {
        // Rows come in model order; the sort test relies on that order following the grid's
        // current sort.
        QStringList out;
        for (int r = 0; r < w->DBGridEh1()->model()->rowCount(); ++r)
            out << cell(w, r, c);
        return out;
    }
};

TEST_F(FilmsWindow, EmptyListGivesAnEmptyGridAndAnEmptyDate)
{
    THelpFilms* w = open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Справочник кинофильмов"));
    EXPECT_EQ(w->DBGridEh1()->model()->rowCount(), 0);
    EXPECT_EQ(w->LastUpdateDate()->text(), QString()); // not 30.12.1899
    // An empty table is not an error, so no message box may appear.
    EXPECT_TRUE(zv::MessageBox::shown().empty());
}

// The grid is empty, yet the deleted film's date is still expected, so the date shown cannot come
// from the rows left in the grid.
TEST_F(FilmsWindow, AnEmptiedListStillShowsItsLastCorrectionDate)
{
    // A time of 23:59 still shows as 09.11.2024, since only the date part is displayed.
    insertFilm(1, QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("timestamp '09.11.2024 23:59:00'"));
    tdb->exec(QStringLiteral("delete from FILMS"));
    THelpFilms* w = open();
    EXPECT_EQ(w->DBGridEh1()->model()->rowCount(), 0);
    EXPECT_EQ(w->LastUpdateDate()->text(), QStringLiteral("09.11.2024"));
}

TEST_F(FilmsWindow, IsPlacedOverTheMainWindowsClientArea)
{
    host->setClientSize(1012, 690);
    THelpFilms* w = open();
    // From a 1012 by 690 client area the window takes 1007 by 660 at the origin: 5 pixels narrower
    // and 30 lower.
    EXPECT_EQ(w->geometry(), QRect(0, 0, 1007, 660));
    // The columns keep their design proportions and fill the grid's width.
    QCoreApplication::processEvents();
    QHeaderView* titles = w->DBGridEh1()->horizontalHeader();
    int total = 0;
    for (int c = 0; c < titles->count(); ++c)
        total += titles->sectionSize(c);
    EXPECT_EQ(total, w->DBGridEh1()->viewport()->width());
    EXPECT_GT(titles->sectionSize(1), 4 * titles->sectionSize(0));
}

TEST_F(FilmsWindow, ShowsEveryFilmWithTheFullIdAndTheLastCorrection)
{
    // 3000000000 is above 2147483647, the largest 32-bit int, so it reaches the grid intact only
    // if the ID is carried as a 64-bit value.
    insertFilm(3000000000LL, QStringLiteral("Очень длинное название фильма, которое не помещается в одну строку"),
               QStringLiteral("121000111"), QStringLiteral("timestamp '15.03.2024 10:30:00'"));
    insertFilm(9, QStringLiteral("Малыш"), QStringLiteral("111"), QStringLiteral("timestamp '01.02.2023 00:00:00'"));
    THelpFilms* w = open();

    // Of the corrections 15.03.2024 and 01.02.2023, the later one is shown.
    EXPECT_EQ(w->LastUpdateDate()->text(), QStringLiteral("15.03.2024"));
    QAbstractItemModel* m = w->DBGridEh1()->model();
    ASSERT_EQ(m->rowCount(), 2);
    const QStringList titles = {QStringLiteral("ID"), QStringLiteral("Название фильма"),
                                QStringLiteral("Прокатное удостоверение"), QStringLiteral("Дата корректировки")};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(m->headerData(c, Qt::Horizontal).toString(), titles[c]);
    EXPECT_TRUE(column(w, 0).contains(QStringLiteral("3000000000")));
    // Row order after loading is not fixed, so the large ID's row is found by its text.
    const int big = column(w, 0).indexOf(QStringLiteral("3000000000"));
    EXPECT_EQ(cell(w, big, 2), QStringLiteral("121000111"));
    EXPECT_EQ(cell(w, big, 3), QStringLiteral("15.03.2024"));
    EXPECT_EQ(m->index(big, 0).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignHCenter | Qt::AlignVCenter);
    EXPECT_EQ(m->index(big, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignLeft | Qt::AlignVCenter);
    // Word wrap lets the long title take several lines instead of being cut off.
    EXPECT_TRUE(w->DBGridEh1()->wordWrap());
    // Editing is off both in the view's triggers and in the model's flags, so the grid stays
    // read-only.
    EXPECT_EQ(w->DBGridEh1()->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(m->flags(m->index(0, 1)).testFlag(Qt::ItemIsEditable));
    EXPECT_EQ(w->DBGridEh1()->currentIndex().row(), 0);

    auto* label = w->findChild<QLabel*>(QStringLiteral("btnUpdateFilmsCaption"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Проверить наличие обновлений"));
    EXPECT_EQ(w->btnUpdateFilms()->width(), 143);
    QTest::mouseClick(w->btnUpdateFilms(), Qt::LeftButton); // does nothing
    EXPECT_TRUE(zv::MessageBox::shown().empty());
}

TEST_F(FilmsWindow, TitleClickSortsByValueAndColumnsMove)
{
    // As text, "10" and "3000000000" would sort before "9". The order 9, 10, 3000000000 proves the
    // ID column sorts by number.
    insertFilm(3000000000LL, QStringLiteral("Б"), QStringLiteral("1"), QStringLiteral("null"));
    insertFilm(9, QStringLiteral("В"), QStringLiteral("2"), QStringLiteral("null"));
    insertFilm(10, QStringLiteral("А"), QStringLiteral("3"), QStringLiteral("null"));
    THelpFilms* w = open();
    QHeaderView* titles = w->DBGridEh1()->horizontalHeader();
    EXPECT_TRUE(titles->sectionsMovable());
    EXPECT_TRUE(w->DBGridEh1()->isSortingEnabled());

    titles->setSortIndicator(0, Qt::AscendingOrder);
    EXPECT_EQ(column(w, 0), (QStringList{QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("3000000000")}));
    titles->setSortIndicator(1, Qt::DescendingOrder);
    EXPECT_EQ(column(w, 1), (QStringList{QStringLiteral("В"), QStringLiteral("Б"), QStringLiteral("А")}));

    // moveSection changes only the visual order: visual slot 3 now holds logical column 0.
    titles->moveSection(0, 3);
    EXPECT_EQ(titles->logicalIndex(3), 0);
}

TEST_F(FilmsWindow, TypingSearchesIncrementallyAndFindGoesToTheNextMatch)
{
    insertFilm(1, QStringLiteral("Аватар"), QStringLiteral("1"), QStringLiteral("null"));
    insertFilm(2, QStringLiteral("Матрица"), QStringLiteral("2"), QStringLiteral("null"));
    insertFilm(3, QStringLiteral("Мастер и Маргарита"), QStringLiteral("3"), QStringLiteral("null"));
    THelpFilms* w = open();
    QTableView* grid = w->DBGridEh1();
    grid->setCurrentIndex(grid->model()->index(0, 1));
    // keyboardSearch matches the start of a title. "Матрица" begins with "Мат", so "Мас" can only
    // land on "Мастер и Маргарита".
    grid->keyboardSearch(QStringLiteral("Мас"));
    EXPECT_EQ(cell(w, grid->currentIndex().row(), 1), QStringLiteral("Мастер и Маргарита"));

    grid->setCurrentIndex(grid->model()->index(0, 1));
    // findNext matches anywhere inside a title, and "рит" occurs only in "Маргарита".
    EXPECT_TRUE(w->findNext(QStringLiteral("рит")));
    EXPECT_EQ(cell(w, grid->currentIndex().row(), 1), QStringLiteral("Мастер и Маргарита"));
    // Every title contains "а". Because the search starts after the current row, row 0 can only be
    // reached by wrapping past the end.
    EXPECT_TRUE(w->findNext(QStringLiteral("а")));
    EXPECT_EQ(grid->currentIndex().row(), 0); // wrapped round
    EXPECT_FALSE(w->findNext(QStringLiteral("Терминатор")));

    // The find line: type, Enter goes to the match, Escape closes it.
    w->showFind();
    auto* findText = w->findChild<QLineEdit*>(QStringLiteral("FindText"));
    ASSERT_NE(findText, nullptr);
    EXPECT_TRUE(findText->isVisible());
    // Each character is sent as text with Key_unknown, so the line edit treats it as typing.
    // Lowercase "матр" still finds "Матрица", so the match ignores case.
    for (const QChar ch : QStringLiteral("матр"))
        QTest::sendKeyEvent(QTest::Click, findText, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    QTest::keyClick(findText, Qt::Key_Return);
    EXPECT_EQ(cell(w, grid->currentIndex().row(), 1), QStringLiteral("Матрица"));
    QTest::keyClick(findText, Qt::Key_Escape);
    EXPECT_FALSE(findText->isVisible());
}

TEST_F(FilmsWindow, LoadsUnderABusyCursorAndStartsWithTheFocusInTheGrid)
{
    insertFilm(1, QStringLiteral("Аватар"), QStringLiteral("1"), QStringLiteral("null"));
    insertFilm(2, QStringLiteral("Мастер и Маргарита"), QStringLiteral("3"), QStringLiteral("null"));
    THelpFilms* w = open();
    // recorder->cursors lists the override cursors set while loading; the first must be the wait
    // cursor.
    ASSERT_FALSE(recorder->cursors.empty());
    EXPECT_EQ(recorder->cursors.front(), static_cast<int>(Qt::WaitCursor));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr); // put back once loaded
    QTableView* grid = w->DBGridEh1();
    // With the focus already in the grid, keys go to it without a click.
    EXPECT_EQ(w->focusWidget(), grid);
    // Typing searches the titles at once.
    for (const QChar ch : QStringLiteral("Мас"))
        QTest::sendKeyEvent(QTest::Click, grid, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    EXPECT_EQ(cell(w, grid->currentIndex().row(), 1), QStringLiteral("Мастер и Маргарита"));
}

TEST_F(FilmsWindow, AFailedLoadPutsTheCursorBack)
{
    // Loading from this database fails with zv::TFbError while the busy cursor is up. The override
    // cursor must still be removed afterwards.
    zvtest::TempDatabase closed(false);
    EXPECT_THROW(CreateChildFilmData(host, &zvtest::FakeHost::ChildClosed, &closed.db, &closed.trRead,
                                     &closed.trWrite),
                 zv::TFbError);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(FilmsWindow, TheIdColumnShowsItsWidestValueWhole)
{
    // These are the largest qint64 and one above the smallest. The negative one, 20 characters
    // long, is the widest text the ID column must show in full.
    insertFilm(9223372036854775807LL, QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("null"));
    insertFilm(-9223372036854775807LL, QStringLiteral("B"), QStringLiteral("2"), QStringLiteral("null"));
    insertFilm(7, QStringLiteral("C"), QStringLiteral("3"), QStringLiteral("null"));
    THelpFilms* w = open();
    QCoreApplication::processEvents();
    QTableView* grid = w->DBGridEh1();
    const int need = grid->fontMetrics().horizontalAdvance(QStringLiteral("-9223372036854775807"));
    EXPECT_GT(grid->horizontalHeader()->sectionSize(0), need);
    int total = 0;
    for (int c = 0; c < 4; ++c)
        total += grid->horizontalHeader()->sectionSize(c);
    EXPECT_EQ(total, grid->viewport()->width());
}

TEST_F(FilmsWindow, TheFindLineSaysWhenNothingMatches)
{
    insertFilm(1, QStringLiteral("Аватар"), QStringLiteral("1"), QStringLiteral("null"));
    THelpFilms* w = open();
    w->showFind();
    EXPECT_FALSE(w->findNext(QStringLiteral("Терминатор")));
    // A miss puts "Не найдено" in the visible status label, and the next hit clears it.
    EXPECT_TRUE(w->findStatus()->isVisible());
    EXPECT_EQ(w->findStatus()->text(), QStringLiteral("Не найдено"));
    EXPECT_TRUE(w->findNext(QStringLiteral("ват")));
    EXPECT_TRUE(w->findStatus()->text().isEmpty());
}

TEST_F(FilmsWindow, ClosesWithoutAQuestion)
{
    THelpFilms* w = open();
    QPointer<THelpFilms> guard(w);
    // The reference is taken first, because closing deletes the window.
    const TWindowRef ref = w->ref();
    EXPECT_TRUE(w->close());
    // flushDeletes runs the deferred deletion, so the QPointer can see the window gone.
    flushDeletes();
    EXPECT_TRUE(guard.isNull());
    EXPECT_TRUE(zv::MessageBox::shown().empty());
    // The host is called back once, with the window's own reference.
    ASSERT_EQ(zvtest::FakeHost::closed().size(), 1u);
    EXPECT_EQ(zvtest::FakeHost::closed()[0], ref);
}

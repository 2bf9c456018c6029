// The sections window opened as the host opens it, driven through its toolbar, popup and grid.
#include "refs_fixture.h"

#include <QApplication>
#include <QClipboard>

#include "refs/frmSections.h"
#include "refs/refsGridModel.h"
#include "refs/uExportFunc.h"

#include <QAction>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using refs::TRefGridModel;

// Fixture for the sections window. It opens the window through CreateChildSection as the host
// does, seeds and counts SECTIONS rows directly in the database, and presses toolbar buttons the
// way a user would.
class SectionsWindow : public refstest::WindowTest {
protected:
    TSections* open()
    {
        const TWindowRef ref = CreateChildSection(host, &zvtest::FakeHost::ChildClosed, &tdb->db,
                                                  &tdb->trRead, &tdb->trWrite);
        auto* w = qobject_cast<TSections*>(TChildWindow::fromRef(ref));
        EXPECT_NE(w, nullptr);
        return w;
    }
    int insertSection(const QString& name)
    {
        tdb->exec(QStringLiteral("insert into SECTIONS (SECTION_NAME) values ('%1')").arg(name));
        // The newly inserted row's id is taken to be the largest SECTION_ID in the table.
        return scalar(QStringLiteral("select max(SECTION_ID) from SECTIONS")).toInt();
    }
    int count() { return scalar(QStringLiteral("select count(*) from SECTIONS")).toInt(); }
    // Clicks the QToolButton the toolbar made for the action, so the path runs through the button
    // rather than through trigger. A failing ASSERT_NE ends only this helper, not the test.
    static void click(TSections* w, QAction* a)
    {
        auto* button = qobject_cast<QToolButton*>(w->toolBar()->widgetForAction(a));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }
};

TEST_F(SectionsWindow, OpensAsTheContractSaysWithItsToolbarAndPopup)
{
    insertSection(QStringLiteral("Партер"));
    TSections* w = open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Справочник секций"));
    // Opening makes the window the host's active MDI child, hands it the database it was given and
    // sets the host's onMessage to AppMessage.
    EXPECT_EQ(host->activeMDIChild(), w);
    EXPECT_EQ(w->FDB(), &tdb->db);
    EXPECT_EQ(host->onMessage(), &AppMessage);

    const QList<QAction*> bar = w->toolBar()->actions();
    ASSERT_EQ(bar.size(), 4);
    EXPECT_EQ(bar[0], w->DM().actnNewSection);
    EXPECT_EQ(bar[1], w->DM().actnDelSection);
    EXPECT_TRUE(bar[2]->isSeparator());
    EXPECT_EQ(bar[3], w->DM().actnSaveSection);
    EXPECT_EQ(w->DM().actnNewSection->text(), QStringLiteral("Новая секция"));
    EXPECT_EQ(w->DM().actnSaveSection->text(), QStringLiteral("Сохранить"));
    EXPECT_EQ(w->DM().actnDelSection->text(), QStringLiteral("Удалить"));
    for (QAction* a : {w->DM().actnNewSection, w->DM().actnSaveSection, w->DM().actnDelSection}) {
        // Each icon must also yield a 16-pixel disabled pixmap for when its action is switched
        // off.
        EXPECT_FALSE(a->icon().isNull());
        EXPECT_FALSE(a->icon().pixmap(16, QIcon::Disabled).isNull());
    }
    const QList<QAction*> popup = w->DM().ppSections->actions();
    ASSERT_EQ(popup.size(), 5);
    EXPECT_EQ(popup[0], w->DM().actnNewSection);
    EXPECT_TRUE(popup[1]->isSeparator());
    EXPECT_EQ(popup[2], w->DM().actnSaveSection);
    EXPECT_TRUE(popup[3]->isSeparator());
    EXPECT_EQ(popup[4], w->DM().actnDelSection);

    EXPECT_EQ(w->GridSection()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Секция"));
    EXPECT_EQ(w->rows()->text(0, 0), QStringLiteral("Партер"));
    // With one stored, unchanged section, Delete and New are on and Save stays off until something
    // changes.
    EXPECT_TRUE(w->DM().actnDelSection->isEnabled());
    EXPECT_FALSE(w->DM().actnSaveSection->isEnabled());
    EXPECT_TRUE(w->DM().actnNewSection->isEnabled());
}

TEST_F(SectionsWindow, EmptyTableShowsTheKeylessRowThatNewTakesOver)
{
    TSections* w = open();
    TRefGridModel* rows = w->rows();
    ASSERT_EQ(rows->rowCount(), 1);
    // Even an empty table shows one row, and that row has no key.
    EXPECT_EQ(rows->key(0), refs::kNoKey);
    EXPECT_FALSE(w->DM().actnDelSection->isEnabled());
    EXPECT_FALSE(w->DM().actnSaveSection->isEnabled());

    // The first New takes over the keyless row instead of adding one. The count stays 1, the key
    // becomes kNewRowKey and the name is the default "Не задана".
    click(w, w->DM().actnNewSection);
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->key(0), refs::kNewRowKey);
    EXPECT_EQ(rows->text(0, 0), QStringLiteral("Не задана"));
    EXPECT_TRUE(rows->modified());
    EXPECT_TRUE(w->DM().actnDelSection->isEnabled());
    EXPECT_TRUE(w->DM().actnSaveSection->isEnabled());

    // A second New cannot reuse a row and appends one, which becomes current.
    click(w, w->DM().actnNewSection);
    ASSERT_EQ(rows->rowCount(), 2);
    EXPECT_EQ(rows->key(1), refs::kNewRowKey);
    EXPECT_EQ(w->GridSection()->currentIndex().row(), 1);

    // Save inserts both new rows. Each gets a positive key from the database, the second larger
    // than the first, and both the mark and Save are cleared.
    click(w, w->DM().actnSaveSection);
    EXPECT_EQ(count(), 2);
    EXPECT_GT(rows->key(0), 0);
    EXPECT_GT(rows->key(1), rows->key(0));
    EXPECT_FALSE(rows->modified());
    EXPECT_FALSE(w->DM().actnSaveSection->isEnabled());
    EXPECT_TRUE(zv::MessageBox::shown().empty());
}

TEST_F(SectionsWindow, NewNeverTakesOverAStoredSectionWithAnEmptyName)
{
    // A stored section with an empty name still has a key, so New does not take its row over and
    // appends after it.
    const int id = insertSection(QString());
    TSections* w = open();
    ASSERT_EQ(w->rows()->key(0), id);
    w->DM().actnNewSection->trigger();
    ASSERT_EQ(w->rows()->rowCount(), 2);
    EXPECT_EQ(w->rows()->key(0), id);
    EXPECT_EQ(w->rows()->key(1), refs::kNewRowKey);
    w->DM().actnSaveSection->trigger();
    EXPECT_EQ(count(), 2);
}

TEST_F(SectionsWindow, ANameTypedIntoTheKeylessRowIsStored)
{
    TSections* w = open();
    // typeIntoCell edits the keyless row as a user would. Save then inserts the row and gives it a
    // positive key.
    typeIntoCell(w->GridSection(), 0, 0, QStringLiteral("Балкон"));
    EXPECT_EQ(w->rows()->text(0, 0), QStringLiteral("Балкон"));
    EXPECT_TRUE(w->rows()->modified());
    EXPECT_TRUE(w->DM().actnSaveSection->isEnabled()); // enabled when the edit ended

    w->DM().actnSaveSection->trigger();
    EXPECT_EQ(scalar(QStringLiteral("select SECTION_NAME from SECTIONS")), QStringLiteral("Балкон"));
    EXPECT_GT(w->rows()->key(0), 0);
    EXPECT_FALSE(w->DM().actnSaveSection->isEnabled());
    // A stored section now: it can be deleted at once.
    EXPECT_TRUE(w->DM().actnDelSection->isEnabled());
    w->DM().actnDelSection->trigger();
    EXPECT_EQ(count(), 0);
}

TEST_F(SectionsWindow, LineBreaksPastedIntoANameBecomeSpaces)
{
    TSections* w = open();
    QTableView* grid = w->GridSection();
    const QModelIndex cell = grid->model()->index(0, 0);
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    // The open cell editor is found among the viewport's children by its object name.
    auto* editor = grid->viewport()->findChild<QLineEdit*>(QStringLiteral("TextEditor"));
    ASSERT_NE(editor, nullptr);
    // Once committed, the pasted text becomes "Зал Синий 1". The \r\n pair and the lone \n each
    // turn into a single space.
    QApplication::clipboard()->setText(QStringLiteral("Зал\r\nСиний\n1"));
    editor->paste();
    QTest::keyClick(editor, Qt::Key_Return);
    // flushDeletes runs deferred deletions, such as the editor closed by Return, before the text
    // is read.
    flushDeletes();
    EXPECT_EQ(w->rows()->text(0, 0), QStringLiteral("Зал Синий 1"));
    w->DM().actnSaveSection->trigger();
    EXPECT_EQ(scalar(QStringLiteral("select SECTION_NAME from SECTIONS")), QStringLiteral("Зал Синий 1"));
}

TEST_F(SectionsWindow, SaveTakesTheTextOfACellStillBeingEdited)
{
    insertSection(QStringLiteral("A"));
    insertSection(QStringLiteral("B"));
    TSections* w = open();
    QTableView* grid = w->GridSection();
    typeIntoCell(grid, 0, 0, QStringLiteral("A2")); // a finished edit enables Save
    ASSERT_TRUE(w->DM().actnSaveSection->isEnabled());
    grid->setCurrentIndex(grid->model()->index(1, 0));
    grid->edit(grid->currentIndex());
    auto* editor = grid->viewport()->findChild<QLineEdit*>(QStringLiteral("TextEditor"));
    ASSERT_NE(editor, nullptr);
    // In the second row, "Ложа" is typed over the old name and left uncommitted in the open
    // editor.
    editor->selectAll();
    for (const QChar ch : QStringLiteral("Ложа"))
        QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(ch), Qt::NoModifier);

    w->DM().actnSaveSection->trigger(); // as from the popup menu: the editor stays open
    flushDeletes();
    // Save first takes the editor's text: the second row is stored as "Ложа", the mark is cleared
    // and the editor closes.
    EXPECT_EQ(scalar(QStringLiteral("select SECTION_NAME from SECTIONS where SECTION_ID = %1").arg(w->rows()->key(1))),
              QStringLiteral("Ложа"));
    EXPECT_FALSE(w->rows()->modified());
    EXPECT_FALSE(w->DM().actnSaveSection->isEnabled());
    EXPECT_EQ(grid->viewport()->findChild<QLineEdit*>(QStringLiteral("TextEditor")), nullptr);
}

TEST_F(SectionsWindow, SaveErrorIsShownAndTheWindowStillAsksOnClose)
{
    const int a = insertSection(QStringLiteral("A"));
    const int b = insertSection(QStringLiteral("B"));
    TSections* w = open();
    TRefGridModel* rows = w->rows();
    // Row order after loading is not fixed, so A's row is found by its key.
    const int rowOfA = rows->key(0) == a ? 0 : 1;
    rows->setData(rows->index(rowOfA, 0), QStringLiteral("A2"));
    // The other row gets 101 characters, one over the 100 allowed. New then adds a third row, so
    // the save meets a valid change, an invalid one and an insert.
    rows->setData(rows->index(1 - rowOfA, 0), QString(101, QLatin1Char('y')));
    w->DM().actnNewSection->trigger();

    w->DM().actnSaveSection->trigger();

    ASSERT_EQ(zv::MessageBox::shown().size(), 1u);
    EXPECT_EQ(zv::MessageBox::shown()[0].kind, zv::TMsgKind::Plain);
    // The exception's own message alone, without the engine's status lines.
    EXPECT_EQ(zv::MessageBox::shown()[0].text,
              QStringLiteral("Название секции не может быть длиннее 100 символов"));
    // After the failure, the mark and Save stay on and the third row keeps kNewRowKey. The table
    // still holds two rows, so the insert did not go through.
    EXPECT_TRUE(rows->modified());
    EXPECT_TRUE(w->DM().actnSaveSection->isEnabled());
    EXPECT_EQ(rows->key(2), refs::kNewRowKey);
    EXPECT_EQ(count(), 2);
    Q_UNUSED(b);

    // No: the window stays, nobody is called back.
    zv::MessageBox::clearShown();
    QPointer<TSections> guard(w);
    // queueAnswer supplies the reply to the next message box. With No, close returns false and the
    // window stays.
    zv::MessageBox::queueAnswer(zv::TMsgButton::No);
    EXPECT_FALSE(w->close());
    flushDeletes();
    ASSERT_FALSE(guard.isNull());
    ASSERT_EQ(zv::MessageBox::shown().size(), 1u);
    EXPECT_EQ(zv::MessageBox::shown()[0].kind, zv::TMsgKind::Confirmation);
    EXPECT_EQ(zv::MessageBox::shown()[0].text, QStringLiteral("Изменения не сохранены. Продолжить выход?"));
    EXPECT_TRUE(zvtest::FakeHost::closed().empty());

    // Yes: it calls back with itself and goes.
    const TWindowRef ref = w->ref();
    zv::MessageBox::queueAnswer(zv::TMsgButton::Yes);
    EXPECT_TRUE(w->close());
    flushDeletes();
    EXPECT_TRUE(guard.isNull());
    ASSERT_EQ(zvtest::FakeHost::closed().size(), 1u);
    EXPECT_EQ(zvtest::FakeHost::closed()[0], ref);
}

TEST_F(SectionsWindow, CloseWithoutChangesAsksNothing)
{
    TSections* w = open();
    QPointer<TSections> guard(w);
    // With nothing changed, close asks nothing, deletes the window and calls the host back once.
    EXPECT_TRUE(w->close());
    flushDeletes();
    EXPECT_TRUE(guard.isNull());
    EXPECT_TRUE(zv::MessageBox::shown().empty());
    EXPECT_EQ(zvtest::FakeHost::closed().size(), 1u);
}

TEST_F(SectionsWindow, DeletingTheOnlySectionLeavesAnEmptyRowAndDisablesDelete)
{
    insertSection(QStringLiteral("Партер"));
    TSections* w = open();
    // Deleting the only stored section leaves the blank keyless row. Delete turns off and the mark
    // stays clear, as in a table that never had rows.
    click(w, w->DM().actnDelSection);
    EXPECT_EQ(count(), 0);
    ASSERT_EQ(w->rows()->rowCount(), 1);
    EXPECT_TRUE(w->rows()->isEmptyKeylessRow(0));
    EXPECT_FALSE(w->DM().actnDelSection->isEnabled());
    EXPECT_FALSE(w->rows()->modified());
}

TEST_F(SectionsWindow, DeletingAnUnsavedRowTouchesNoStoredSection)
{
    const int a = insertSection(QStringLiteral("A"));
    TSections* w = open();
    w->DM().actnNewSection->trigger();
    // New made the unsaved row current at index 1, so Delete acts on that row.
    ASSERT_EQ(w->GridSection()->currentIndex().row(), 1);
    w->DM().actnDelSection->trigger();
    // Only the unsaved row goes. A keeps its row and its database record, and Delete stays on for
    // it.
    EXPECT_EQ(w->rows()->rowCount(), 1);
    EXPECT_EQ(w->rows()->key(0), a);
    EXPECT_EQ(count(), 1);
    EXPECT_TRUE(w->DM().actnDelSection->isEnabled());
    EXPECT_TRUE(w->rows()->modified()); // Delete leaves the mark alone
}

TEST_F(SectionsWindow, ARefusedDeleteIsShownAndTheRowStays)
{
    const int a = insertSection(QStringLiteral("A"));
    // The trigger raises ZV_ERROR on every delete from SECTIONS.
    tdb->exec(QStringLiteral("create trigger TR_KEEP_SECTIONS for SECTIONS before delete as "
                             "begin exception ZV_ERROR 'Секция используется'; end"));
    TSections* w = open();
    w->DM().actnDelSection->trigger();
    ASSERT_EQ(zv::MessageBox::shown().size(), 1u);
    EXPECT_EQ(zv::MessageBox::shown()[0].kind, zv::TMsgKind::Plain);
    // The user sees only the exception's text. The row keeps its key, and the write transaction is
    // not left active.
    EXPECT_EQ(zv::MessageBox::shown()[0].text, QStringLiteral("Секция используется"));
    EXPECT_EQ(w->rows()->key(0), a);
    EXPECT_TRUE(w->DM().actnDelSection->isEnabled());
    EXPECT_FALSE(tdb->trWrite.active());
}

TEST_F(SectionsWindow, DeletingASectionStillInUseSaysSoInRussian)
{
    const int a = insertSection(QStringLiteral("A"));
    // A foreign key from USED_BY makes the delete fail. The engine's error appears as a fixed
    // Russian sentence, and the section stays.
    tdb->exec(QStringLiteral("create table USED_BY (S integer references SECTIONS (SECTION_ID))"));
    tdb->exec(QStringLiteral("insert into USED_BY values (%1)").arg(a));
    TSections* w = open();
    w->DM().actnDelSection->trigger();
    ASSERT_EQ(zv::MessageBox::shown().size(), 1u);
    EXPECT_EQ(zv::MessageBox::shown()[0].text,
              QStringLiteral("Запись нельзя удалить или изменить: она используется в продажах или документах."));
    EXPECT_EQ(w->rows()->key(0), a);
    EXPECT_EQ(count(), 1);
}

TEST_F(SectionsWindow, ActionsWorkOnTheWindowInFront)
{
    TSections* first = open();
    TSections* second = open();
    host->mdiArea()->setActiveSubWindow(second);
    ASSERT_EQ(host->activeMDIChild(), second);
    // Triggering New through the first window's DM changes only the second window, the active one,
    // so the actions work on the window in front.
    first->DM().actnNewSection->trigger();
    EXPECT_EQ(second->rows()->key(0), refs::kNewRowKey);
    EXPECT_EQ(first->rows()->key(0), refs::kNoKey);
    EXPECT_TRUE(second->DM().actnSaveSection->isEnabled());
}

TEST_F(SectionsWindow, DestructorExportFreesOnlyPositiveReferences)
{
    TSections* w = open();
    QPointer<TSections> guard(w);
    // CloseChildSection ignores 0 and negative references, so the window survives both calls.
    CloseChildSection(0);
    CloseChildSection(-5);
    EXPECT_FALSE(guard.isNull());
    w->DM().actnNewSection->trigger(); // unsaved changes: no question when freed this way
    // A positive reference frees the window at once, with no unsaved-changes question and no call
    // back to the host.
    CloseChildSection(w->ref());
    EXPECT_TRUE(guard.isNull());
    EXPECT_TRUE(zv::MessageBox::shown().empty());
    EXPECT_TRUE(zvtest::FakeHost::closed().empty());
}

TEST_F(SectionsWindow, LoadErrorReachesTheHost)
{
    zvtest::TempDatabase closed(false);
    // zv::TFbError from the unusable database passes through the export to the caller, and the
    // read transaction is not left active.
    EXPECT_THROW(CreateChildSection(host, &zvtest::FakeHost::ChildClosed, &closed.db,
                                    &closed.trRead, &closed.trWrite),
                 zv::TFbError);
    EXPECT_FALSE(closed.trRead.active());
}

/*
 * Tests that drive the real main window and data module from the Shell fixture. They cover the
 * menu bar and its merging, the list of open children in childForms, where windows are placed, the
 * wheel hook, the questions asked before the program ends, termination, and a missing database. In
 * test mode, message boxes record each text in shown() and answer from the queueAnswer queue, so
 * each test first queues the answers it expects to give. Each test gets a fresh database file, and
 * TearDown deletes the windows a test leaves open, newest first.
 */
#include "common/dialogs.h"
#include "shell/dmMain.h"
#include "shell/frmMain.h"
#include "shell/host.h"
#include "shell/qtlanguage.h"
#include "shell/termination.h"
#include "shell/uIntf.h"
#include "gridedit.h"
#include "shell_fixture.h"
#include "testdb.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QStatusBar>
#include <QTableView>
#include <QStatusTipEvent>
#include <QTranslator>
#include <QMessageBox>
#include <QPushButton>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <memory>

using zv::MessageBox::shown;
using zv::TMsgButton;
using zv::TMsgKind;

// The destructors are exported too, though the host never imports them.
extern "C" void CloseChildSection(TWindowRef window);
// Tests call these directly with raw refs (0, -1, or a live window) to check the close path that
// bypasses the host's callback.
extern "C" void CloseChildSalesPad(TWindowRef window);

namespace {

using shelltest::Shell;

// A window with unsaved changes that asks before closing.
class TUnsaved : public TChildWindow {
public:
    // The label is only content for the window; closing it still runs the base class's
    // unsaved-changes check.
    explicit TUnsaved(IHostApplication* app) : TChildWindow(app) { setWidget(new QLabel); }
    // Starts true, so every close asks the question; a test sets it to false to close the window
    // without a question.
    bool modified = true;

protected:
    // The shutdown tests expect exactly this text in shown() for each TUnsaved window asked while
    // modified is true.
    QString unsavedQuestion() const override { return QString::fromUtf8("Изменения не сохранены. Продолжить выход?"); }
    bool hasUnsavedChanges() const override { return modified; }
    void clearUnsavedChanges() override { modified = false; }
};

// Factory in the form openChild takes; the empty loader means construction never fails.
TWindowRef CreateUnsaved(IHostApplication* host, TCallBackProc cb, zv::TDatabase* db, zv::TTransaction* r,
                         zv::TTransaction* w)
{
    return FinishChild(new TUnsaved(host), cb, db, r, w, false, {});
}

// The loader throws after the TUnsaved window already exists, so openChild shows the exception
// text as an Error, adds no childForms entry, and leaves that window on screen.
TWindowRef CreateFailing(IHostApplication* host, TCallBackProc cb, zv::TDatabase* db, zv::TTransaction* r,
                         zv::TTransaction* w)
{
    return FinishChild(new TUnsaved(host), cb, db, r, w, false,
                       [] { throw std::runtime_error("loader failed"); });
}

// Target for the wheel hook, which turns vertical wheel steps into Up/Down key presses; it keeps
// every key it receives, in order.
class KeyRecorder : public QWidget {
public:
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent* e) override { keys << e->key(); }
};

} // namespace

// A fresh start shows the program title, five top menus in order, a database connected at
// programFolder()/ZORVENA.FDB, and no message box at all.
TEST_F(Shell, MainWindowAndMenuAsTheOperatorSeesThem)
{
    EXPECT_EQ(main->windowTitle(), QString::fromUtf8("Посеансовая продажа билетов"));
    EXPECT_EQ(menuTitles(), QString::fromUtf8("Файл|Работа|Справочники|Сервис|Справка").split('|'));
    EXPECT_TRUE(dm->fibZorvena.connected());
    EXPECT_EQ(dm->fibZorvena.DBName(), host->programFolder() + "/ZORVENA.FDB");
    // The film directory's item is disabled while its action stays enabled.
    EXPECT_FALSE(dm->miFilms()->isEnabled());
    EXPECT_TRUE(dm->actnFilms->isEnabled());
    EXPECT_EQ(dm->miFilms()->text(), QString::fromUtf8("Справочник фильмов"));
    EXPECT_TRUE(shown().empty());
}

// Separators show as "-" in the list, so the expected list fixes both the items and where the
// separators are.
TEST_F(Shell, ServiceMenuEndsWithItsSeparatorOnScreen)
{
    QMenu* service = nullptr;
    for (QAction* a : main->menuBar()->actions())
        if (a->text() == QString::fromUtf8("Сервис"))
            service = a->menu();
    ASSERT_NE(service, nullptr);
    auto items = [](QMenu* m) {
        QStringList out;
        for (QAction* a : m->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    };
    EXPECT_EQ(items(service),
              QString::fromUtf8("Резервное копирование БД|Восстановление резервной копии|-|Настройки|-").split('|'));
    // Index 3 is Настройки, which holds the submenu.
    ASSERT_NE(service->actions().value(3)->menu(), nullptr);
    EXPECT_EQ(items(service->actions().value(3)->menu()),
              QString::fromUtf8("Серия и номер бланка|Адреса получения обновлений|Адреса отправки XML-файлов").split('|'));
    // Geometry is only real once the menu has been laid out on screen, hence the popup before the
    // checks.
    service->popup(main->mapToGlobal(QPoint(0, 0)));
    QApplication::processEvents();
    // A separator Qt hides gets no room in the menu.
    EXPECT_GT(service->actionGeometry(service->actions().last()).height(), 0);
    EXPECT_GT(service->actionGeometry(service->actions().value(2)).height(), 0);
    service->hide();
}

// Two triggers of the same action must give two distinct refs: the list holds one entry per
// window, not one per kind.
TEST_F(Shell, EveryOpeningAddsOneEntryAndClosingRemovesOnlyItsOwn)
{
    dm->actnTypeTickets->trigger();
    const TWindowRef first = dm->childForms().value(0);
    dm->actnTypeTickets->trigger();
    ASSERT_EQ(dm->childForms().size(), 2);
    const TWindowRef second = dm->childForms().value(1);
    EXPECT_NE(first, second);

    TChildWindow::fromRef(first)->close();
    settle();
    EXPECT_EQ(dm->childForms(), QList<TWindowRef>{second});

    // An unknown ref must leave the list unchanged, not remove some other entry.
    dm->ChildClosed(12345); // not ours: nothing changes
    EXPECT_EQ(dm->childForms(), QList<TWindowRef>{second});
}

// The sales window adds its five menus between Работа and Справочники only while it is the active
// subwindow; activating another window or closing it restores the host's five.
TEST_F(Shell, SalesWindowMenusAreMergedWhileItIsInFront)
{
    const QStringList hostOnly = QString::fromUtf8("Файл|Работа|Справочники|Сервис|Справка").split('|');
    const QStringList merged =
        QString::fromUtf8("Файл|Работа|Киносети|Кинотеатры|Кинозалы|Сеансы|Билеты|Справочники|Сервис|Справка")
            .split('|');
    dm->actnInput->trigger();
    settle();
    QMdiSubWindow* sales = lastWindow();
    EXPECT_EQ(menuTitles(), merged);

    dm->actnSection->trigger();
    settle();
    EXPECT_EQ(menuTitles(), hostOnly);

    main->mdiArea()->setActiveSubWindow(sales);
    settle();
    EXPECT_EQ(menuTitles(), merged);

    sales->close();
    settle();
    EXPECT_EQ(menuTitles(), hostOnly);
}

TEST_F(Shell, PlacedWindowsFillTheClientAreaLessTheMargins)
{
    // Worked numbers: a 1012 x 690 client area gives each placed window 0,0 and 1007 x 660, i.e. 5
    // pixels less in width and 30 less in height.
    main->setClientSize(1012, 690);
    settle();
    const TRect r = host->clientRect();
    ASSERT_EQ(r.right, 1012);
    ASSERT_EQ(r.bottom, 690);
    for (QAction* a : {dm->actnInput, dm->actnCreateSendXML, dm->actnFilms}) {
        a->trigger();
        const QRect g = lastWindow()->geometry();
        EXPECT_EQ(g, QRect(0, 0, 1007, 660)) << a->text().toStdString();
    }
}

// Each section window, on opening, saves the current hook and installs AppMessage; on closing it
// puts back what it saved. A saved nullptr and B saved A's AppMessage, so closing A before B
// clears the hook while B is still open.
TEST_F(Shell, WheelHookFollowsTheOrderWindowsCloseIn)
{
    KeyRecorder target;
    // Sends a vertical wheel step of `delta` (120 = one notch up) to target and returns the keys
    // the hook produced for it.
    auto wheel = [&](int delta) {
        target.keys.clear();
        QWheelEvent e(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(&target, &e);
        return target.keys;
    };
    EXPECT_EQ(host->onMessage(), nullptr);
    EXPECT_TRUE(wheel(120).isEmpty());

    dm->actnSection->trigger(); // A
    QMdiSubWindow* a = lastWindow();
    EXPECT_EQ(host->onMessage(), &AppMessage);
    EXPECT_EQ(wheel(120), QList<int>{Qt::Key_Up});
    EXPECT_EQ(wheel(-120), QList<int>{Qt::Key_Down});

    dm->actnSection->trigger(); // B
    QMdiSubWindow* b = lastWindow();
    a->close();
    settle();
    EXPECT_EQ(host->onMessage(), nullptr); // what A found
    EXPECT_TRUE(wheel(120).isEmpty());

    b->close();
    settle();
    EXPECT_EQ(host->onMessage(), &AppMessage); // what B found: A's copy
    EXPECT_EQ(wheel(120), QList<int>{Qt::Key_Up});
}

TEST_F(Shell, DestructorsIgnoreZeroAndNegativeAndSkipTheCallback)
{
    // Zero and negative refs must be ignored without crashing.
    CloseChildSection(0);
    CloseChildSection(-1);
    CloseChildSalesPad(0);
    dm->actnSection->trigger();
    ASSERT_EQ(main->mdiArea()->subWindowList().size(), 1);
    const TWindowRef w = dm->childForms().value(0);
    // Closing through the exported function skips the host callback, so the entry stays in
    // childForms while the window itself is gone.
    CloseChildSection(w);
    settle();
    EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(dm->childForms().size(), 1); // no callback reached the host
    // The window put back the hook it found when it opened, which was nullptr.
    EXPECT_EQ(host->onMessage(), nullptr);
}

// The two ways the operator ends the program: Файл → Выход, and the main window's own close
// button (a close event on its window, which the main window accepts or refuses).
enum class TEnd { Exit, CloseButton };

// True when the main window agreed to close.
bool endProgram(TMainDM* dm, TMain* main, TEnd way)
{
    // Файл → Выход has no event to inspect, so success is judged only by the main window being
    // hidden.
    if (way == TEnd::Exit) {
        dm->actnExit->trigger();
        return !main->isVisible();
    }
    // Sent to the native window, as the window manager does for the title bar's close button; the
    // main window may ignore the event to refuse.
    QCloseEvent e;
    QApplication::sendEvent(main->windowHandle(), &e);
    return e.isAccepted() && !main->isVisible();
}

// The loop runs both ways of ending on the same fixture; each pass ends with every window closed,
// so the next pass starts empty.
TEST_F(Shell, AWindowThatStaysOpenKeepsTheProgramRunning)
{
    const QString question = QString::fromUtf8("Изменения не сохранены. Продолжить выход?");
    for (TEnd way : {TEnd::Exit, TEnd::CloseButton}) {
        SCOPED_TRACE(static_cast<int>(way));
        main->show();
        zv::MessageBox::clearShown();
        dm->actnSection->trigger(); // nothing to ask
        dm->openChild(&CreateUnsaved);
        QPointer<QMdiSubWindow> a = lastWindow();
        dm->openChild(&CreateUnsaved);
        QPointer<QMdiSubWindow> b = lastWindow();
        ASSERT_EQ(dm->childForms().size(), 3);
        // The operator last looked at the sections window; each window that asks comes to the
        // front before its question, so it is plain which window the question means.
        main->mdiArea()->setActiveSubWindow(main->mdiArea()->subWindowList(QMdiArea::CreationOrder).first());
        QList<QMdiSubWindow*> inFront;
        const QList<QMdiSubWindow*> asking{b.data(), a.data()};
        // Records the active subwindow at the moment each question appears.
        zv::MessageBox::setOnShown([&](const zv::TShownMessage&) { inFront << main->mdiArea()->activeSubWindow(); });

        // The last opened is asked first: Yes closes it, No keeps the next one and stops there.
        zv::MessageBox::queueAnswer(TMsgButton::Yes);
        zv::MessageBox::queueAnswer(TMsgButton::No);
        EXPECT_FALSE(endProgram(dm, main, way));
        zv::MessageBox::setOnShown({});
        settle();
        EXPECT_EQ(inFront, asking);
        ASSERT_EQ(shown().size(), 2u);
        EXPECT_EQ(shown()[0].text, question);
        EXPECT_EQ(shown()[1].text, question);
        EXPECT_TRUE(main->isVisible());
        EXPECT_TRUE(b.isNull());
        ASSERT_FALSE(a.isNull());
        EXPECT_TRUE(a->isVisible());
        // The sections window has nothing unsaved, so it was never asked and is still open.
        EXPECT_EQ(main->mdiArea()->subWindowList().size(), 2); // the sections window was not asked
        EXPECT_EQ(dm->childForms().size(), 2);

        // Asked again, Yes: every window closes and the program ends.
        zv::MessageBox::clearShown();
        // Only a is left to ask, so one Yes lets every window close.
        zv::MessageBox::queueAnswer(TMsgButton::Yes);
        EXPECT_TRUE(endProgram(dm, main, way));
        settle();
        EXPECT_EQ(shown().size(), 1u);
        EXPECT_FALSE(main->isVisible());
        EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty());
        EXPECT_TRUE(dm->childForms().isEmpty());
    }
}

// A sale added in the input window, then the program ended: No keeps the program, the window
// and the sale, which can then be saved; Yes ends the program without it.
TEST_F(Shell, UnsavedSalesKeepTheProgramRunningOnNo)
{
    // The seeded seance is what seancePath() finds in the tree; without it openSales has no node
    // to click.
    seedSeance();
    struct Case {
        TEnd way;
        TMsgButton answer;
    };
    const Case cases[] = {{TEnd::Exit, TMsgButton::No},
                          {TEnd::CloseButton, TMsgButton::No},
                          {TEnd::Exit, TMsgButton::Yes},
                          {TEnd::CloseButton, TMsgButton::Yes}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.way) * 10 + static_cast<int>(c.answer));
        main->show();
        // Opens the input window and clicks the seance node, so the ticket grid has a seance to
        // sell on.
        QPointer<TInputSeansData> w = openSales(seancePath());
        ASSERT_FALSE(w.isNull());
        ASSERT_TRUE(w->SeansGrid()->hasNode());
        const int before = storedSales();
        // Adds one ticket row in memory; nothing is written until actnSaveTickets runs.
        w->DM().actnOneTicket->trigger();
        ASSERT_TRUE(w->ticketsModified());
        zv::MessageBox::clearShown();
        zv::MessageBox::queueAnswer(c.answer);

        const bool ended = endProgram(dm, main, c.way);
        settle();
        ASSERT_EQ(shown().size(), 1u);
        EXPECT_EQ(shown()[0].kind, TMsgKind::Confirmation);
        EXPECT_EQ(shown()[0].text, QString::fromUtf8("ВНИМАНИЕ!!!\r\nДанные о продажах не сохранены. Продолжить?"));
        if (c.answer == TMsgButton::Yes) {
            EXPECT_TRUE(ended);
            EXPECT_FALSE(main->isVisible());
            EXPECT_TRUE(w.isNull());
            EXPECT_TRUE(dm->childForms().isEmpty());
            // With Yes the unsaved row is dropped, so the stored count stays at its value from
            // before.
            EXPECT_EQ(storedSales(), before);
            continue;
        }
        EXPECT_FALSE(ended);
        EXPECT_TRUE(main->isVisible());
        ASSERT_FALSE(w.isNull());
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(dm->childForms(), QList<TWindowRef>{w->ref()});
        EXPECT_TRUE(w->ticketsModified());
        const sales::TTicketGridModel& rows = w->TGrid()->rows();
        // The kept last row still carries kNewSaleId, so it is an unsaved row, not one already
        // stored.
        EXPECT_EQ(rows.saleId(rows.RowCount() - 1), sales::kNewSaleId);
        // Still the operator's to save.
        w->DM().actnSaveTickets->trigger();
        EXPECT_FALSE(w->ticketsModified());
        EXPECT_EQ(storedSales(), before + 1);
        w->close();
        settle();
        EXPECT_TRUE(w.isNull());
    }
}

// A name typed into a directory, then the program ended: No keeps the program and the window
// with the change, which can then be saved; the next end asks nothing.
TEST_F(Shell, DirectoryChangesKeepTheProgramRunningOnNo)
{
    struct Case {
        const char* name;
        // Pointer to member, so each case picks which of the data module's actions opens its
        // directory.
        QAction* TMainDM::*open;
        const char* table;
        TEnd way;
    };
    const Case cases[] = {{"sections", &TMainDM::actnSection, "SECTIONS where SECTION_NAME", TEnd::Exit},
                          {"sections", &TMainDM::actnSection, "SECTIONS where SECTION_NAME", TEnd::CloseButton},
                          {"ticket types", &TMainDM::actnTypeTickets, "TICKETTYPES where TYPENAME", TEnd::Exit},
                          {"ticket types", &TMainDM::actnTypeTickets, "TICKETTYPES where TYPENAME", TEnd::CloseButton}};
    // Counter that gives each case its own name; saves from earlier cases stay in the same
    // database, so a reused name would make the count query give 2.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + QString::number(static_cast<int>(c.way)).toStdString());
        main->show();
        (dm->*c.open)->trigger();
        settle();
        QPointer<QMdiSubWindow> w = lastWindow();
        auto* grid = w->findChild<QTableView*>();
        ASSERT_NE(grid, nullptr);
        const QString name = QString::fromUtf8("Имя %1").arg(++n);
        // Example: for the first case this gives "select count(*) from SECTIONS where SECTION_NAME
        // = 'Имя 1'".
        const QString stored = QStringLiteral("select count(*) from %1 = '%2'").arg(QString::fromUtf8(c.table), name);
        // The row of a new entry, as the operator adds it.
        for (QAction* a : w->findChildren<QAction*>())
            if (a->objectName() == "actnNewSection" || a->objectName() == "actnNewType")
                a->trigger();
        // The name goes into the first column of the new last row.
        zvtest::TypeIntoCell(grid, grid->model()->rowCount() - 1, 0, name);
        zv::MessageBox::clearShown();
        zv::MessageBox::queueAnswer(TMsgButton::No);

        EXPECT_FALSE(endProgram(dm, main, c.way));
        settle();
        ASSERT_EQ(shown().size(), 1u);
        EXPECT_EQ(shown()[0].text, QString::fromUtf8("Изменения не сохранены. Продолжить выход?"));
        EXPECT_TRUE(main->isVisible());
        ASSERT_FALSE(w.isNull());
        EXPECT_EQ(dm->childForms().size(), 1);
        EXPECT_EQ(grid->model()->index(grid->model()->rowCount() - 1, 0).data().toString(), name);
        for (QAction* a : w->findChildren<QAction*>())
            if (a->objectName() == "actnSaveSection" || a->objectName() == "actnSaveType")
                a->trigger();
        // The saved name is now in the table exactly once.
        EXPECT_EQ(scalar(stored), QStringLiteral("1"));

        zv::MessageBox::clearShown();
        // After saving there is nothing unsaved, so the program ends without any question.
        EXPECT_TRUE(endProgram(dm, main, c.way));
        settle();
        EXPECT_TRUE(shown().empty());
        EXPECT_TRUE(w.isNull());
        EXPECT_TRUE(dm->childForms().isEmpty());
    }
}

// The queued Yes lets the close proceed, and the close also removes the window's childForms entry.
TEST_F(Shell, YesToTheQuestionClosesTheWindow)
{
    dm->openChild(&CreateUnsaved);
    zv::MessageBox::queueAnswer(TMsgButton::Yes);
    lastWindow()->close();
    settle();
    EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(dm->childForms().isEmpty());
}

TEST_F(Shell, ConstructorErrorIsShownAndNothingIsAdded)
{
    dm->openChild(&CreateFailing);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].kind, TMsgKind::Error);
    EXPECT_EQ(shown()[0].text, "loader failed");
    EXPECT_TRUE(dm->childForms().isEmpty());
    // The window already made stays open and on screen; its close finds no entry.
    ASSERT_EQ(main->mdiArea()->subWindowList().size(), 1);
    EXPECT_TRUE(lastWindow()->isVisible());
    // Clearing the flag lets this close go ahead without a question; no entry exists, so
    // childForms stays empty.
    static_cast<TUnsaved*>(lastWindow())->modified = false;
    lastWindow()->close();
    settle();
    EXPECT_TRUE(dm->childForms().isEmpty());
}

// Each action must have an empty status tip, and hovering over it must not print one either.
TEST_F(Shell, NothingWritesToTheStatusBar)
{
    dm->actnTypeTickets->trigger();
    QList<QAction*> actions = dm->findChildren<QAction*>();
    actions += lastWindow()->findChildren<QAction*>();
    for (QAction* a : actions) {
        EXPECT_TRUE(a->statusTip().isEmpty()) << a->text().toStdString();
        a->hover(); // as the mouse passing over its menu item or button
    }
    // Even a status tip event sent straight to the main window leaves the status bar message
    // empty.
    QStatusTipEvent tip(QStringLiteral("hint"));
    QApplication::sendEvent(main, &tip);
    EXPECT_TRUE(main->statusBar()->currentMessage().isEmpty());
    // The three status panels stay visible throughout.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(main->statusPanel(i)->isVisible());
}

TEST_F(Shell, TerminationWhileAQuestionIsOpenEndsAtOnce)
{
    dm->openChild(&CreateUnsaved);
    dm->openChild(&CreateUnsaved);
    // Real boxes this time: the question waits in its own loop until the signal comes.
    zv::MessageBox::setTestMode(false);
    bool questionWasOpen = false;
    // After 100 ms the timer records whether a modal box is open, then ends the program from
    // inside that box's loop.
    QTimer::singleShot(100, main, [&] {
        questionWasOpen = QApplication::activeModalWidget() != nullptr;
        EndProgramNow(main);
    });
    main->close();
    settle();
    EXPECT_TRUE(questionWasOpen);
    EXPECT_TRUE(zv::Terminating());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // No second question: both windows closed and called back.
    EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(dm->childForms().isEmpty());
    EXPECT_FALSE(main->isVisible());
    // Every box asked from now on answers at once.
    EXPECT_FALSE(zv::MessageBox::question(main, "?"));
    // Lets event loops run again for the tests that follow in this process.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    // Other tests in this process expect recorded boxes again.
    zv::MessageBox::setTestMode(true);
}

// start(false) deletes the database file and copies no template, so the data module's connection
// fails while it is being built.
class ShellWithoutDatabase : public Shell {
protected:
    void SetUp() override { start(false); }
};

TEST_F(ShellWithoutDatabase, ConnectionErrorIsShownAndTheProgramGoesOn)
{
    EXPECT_FALSE(dm->fibZorvena.connected());
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].kind, TMsgKind::Error);
    EXPECT_FALSE(shown()[0].text.isEmpty());
    EXPECT_EQ(menuTitles().size(), 5);
    // Child windows still open, and their first query fails with its own error.
    zv::MessageBox::clearShown();
    // The sections window still opens; its own failing query adds one more Error message.
    dm->actnSection->trigger();
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 1);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].kind, TMsgKind::Error);
    // Any query on the unconnected database throws TFbError.
    zv::TQuery q(dm->fibZorvena, dm->trRead);
    q.setSQL("select 1 from RDB$DATABASE");
    EXPECT_THROW(q.ExecQuery(), zv::TFbError);
}

// LoadQtTranslations installs the system Qt translations for the given locale and returns the
// translator, or nullptr when none are found.
TEST(QtLanguage, StandardButtonsAndFileDialogsSpeakTheDesktopsLanguage)
{
    QTranslator* russian = LoadQtTranslations(QLocale(QLocale::Russian, QLocale::Russia));
    ASSERT_NE(russian, nullptr) << "qt6-translations-l10n is not installed";
    QMessageBox box(QMessageBox::Question, "?", "?", QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove('&'), QString::fromUtf8("Да"));
    EXPECT_EQ(box.button(QMessageBox::No)->text().remove('&'), QString::fromUtf8("Нет"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "&Open").remove('&'), QString::fromUtf8("Открыть"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8("Отмена"));
    // Removed and deleted so later tests in this process see untranslated Qt texts again.
    QCoreApplication::removeTranslator(russian);
    delete russian;
}

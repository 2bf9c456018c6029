/*
 * Carries the host–library contract at run time: a wheel hook that turns vertical wheel turns into
 * Up/Down key presses, a beep counter, each library's switch between its own application object
 * and the host's, and the base window's open and close protocol. A library constructor creates its
 * TChildWindow, which installs AppMessage in the host's slot and restores the earlier handler on
 * destruction; FinishChild then hands it to the host, stores the contract fields, places it, runs
 * the loader and shows it. Closing asks about unsaved changes, runs the window's clean-up and then
 * calls the host back with the window's reference.
 */
#include "common/contract.h"
#include "common/dialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QWheelEvent>

#include <algorithm>
#include <atomic>

namespace {
// Counts every MessageBeep call, including those that make no sound.
std::atomic<int> gBeeps{0};
}

void AppMessage(TMsg& msg, bool& handled)
{
    // The high word of wParam holds the signed wheel delta, packed that way by the filter below; a
    // delta of 120 becomes VK_UP, while -120 or 0 becomes VK_DOWN.
    if (msg.message == WM_MOUSEWHEEL) {
        const auto delta = static_cast<std::int16_t>((msg.wParam >> 16) & 0xFFFF);
        msg.message = WM_KEYDOWN;
        msg.wParam = delta > 0 ? VK_UP : VK_DOWN;
        msg.lParam = 0;
    }
    // Left unhandled so that the filter goes on to deliver the key the message now names.
    handled = false;
}

bool TMessageHookFilter::eventFilter(QObject* watched, QEvent* event)
{
    // FSlot is read at each event, so a handler installed or removed later takes effect at once;
    // with no handler the wheel goes to Qt untouched.
    if (event->type() != QEvent::Wheel || !FSlot || !*FSlot)
        return false;
    auto* wheel = static_cast<QWheelEvent*>(event);
    const QPoint angle = wheel->angleDelta();
    if (angle.y() == 0 && angle.x() != 0)
        return false; // a horizontal wheel is another message
    TMsg msg;
    msg.hwnd = watched;
    msg.message = WM_MOUSEWHEEL;
    // The delta is clamped to 16 bits and moved into the high word: -120 becomes 0xFF88 shifted
    // left by 16.
    msg.wParam = static_cast<std::uintptr_t>(static_cast<std::uint16_t>(static_cast<std::int16_t>(
                     std::clamp(angle.y(), -32768, 32767))))
                 << 16;
    bool handled = false;
    (*FSlot)(msg, handled);
    if (handled)
        return true;
    // A message turned into a key press is sent as a press and a release to the window it names;
    // the wheel event is consumed even when the key is neither Up nor Down.
    if (msg.message == WM_KEYDOWN) {
        const int key = msg.wParam == VK_UP ? Qt::Key_Up : msg.wParam == VK_DOWN ? Qt::Key_Down : 0;
        if (key && msg.hwnd) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QCoreApplication::sendEvent(msg.hwnd, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
            QCoreApplication::sendEvent(msg.hwnd, &release);
        }
        return true;
    }
    return false;
}

int BeepCount()
{
    return gBeeps.load();
}

void MessageBeep()
{
    ++gBeeps;
    // Only a widget application can sound a beep; under a bare core application the call is just
    // counted.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::beep();
}

void TLibraryApp::adopt(IHostApplication* host)
{
    // Only the first call takes effect; a second one would otherwise overwrite the saved object
    // with the host's.
    if (SavedApplication || ownSaved)
        return;
    SavedApplication = Application;
    ownSaved = true;
    Application = host;
}

void TLibraryApp::ProcessDLL(int reason)
{
    switch (reason) {
    case 0:
        // Without ownSaved nothing was set aside, so unload leaves Application as it is.
        if (ownSaved) {
            Application = SavedApplication;
            SavedApplication = nullptr;
            ownSaved = false;
        }
        MessageBeep();
        break;
    case 1:
        MessageBeep();
        break;
    default:
        break;
    }
}

TChildWindow::TChildWindow(IHostApplication* app, QWidget* parent)
    : QMdiSubWindow(parent), FApplication(app)
{
    // Qt deletes the window once a close is accepted, which runs the destructor that restores the
    // hook.
    setAttribute(Qt::WA_DeleteOnClose, true);
    // The handler found now is the one the destructor puts back.
    FOldAppMessage = app->onMessage();
    app->setOnMessage(&AppMessage);
}

TChildWindow::~TChildWindow()
{
    // Whatever was installed since, the hook goes back to what this window found.
    FApplication->setOnMessage(FOldAppMessage);
}

void TChildWindow::setContract(TCallBackProc callBack, zv::TDatabase* fdb, zv::TTransaction* read,
                               zv::TTransaction* write)
{
    FCallBack = callBack;
    FFDB = fdb;
    FtrRead = read;
    FtrWrite = write;
}

void TChildWindow::closeEvent(QCloseEvent* event)
{
    try {
        // Ending on a termination signal asks nothing: the program ends whatever the answer.
        if (hasUnsavedChanges() && !unsavedQuestion().isEmpty() && !zv::Terminating()) {
            // Several windows may ask in turn as the program ends: the one asking is in front.
            if (QMdiArea* area = mdiArea())
                area->setActiveSubWindow(this);
            // A termination that came while the question was open closes the window anyway.
            if (!zv::MessageBox::question(this, unsavedQuestion()) && !zv::Terminating()) {
                event->ignore();
                return;
            }
        }
        clearUnsavedChanges();
        beforeClose();
    } catch (const std::exception& e) {
        FApplication->showException(e);
    }
    // The host is called back even when the clean-up above threw, and before the base class
    // finishes the close.
    if (FCallBack)
        FCallBack(ref());
    QMdiSubWindow::closeEvent(event);
    event->accept();
}

void PlaceAtClientRect(TChildWindow* window)
{
    IHostApplication* app = window->application();
    // Each of the four steps reads the client rectangle again and changes one coordinate; with
    // left 0, top 40, right 1024 and bottom 700 the window ends at (0, 40), 1019 wide and 670
    // high.
    window->move(window->x(), app->clientRect().top);
    window->move(app->clientRect().left, window->y());
    window->resize(app->clientRect().right - 5, window->height());
    window->resize(window->width(), app->clientRect().bottom - 30);
}

TWindowRef FinishChild(TChildWindow* window, TCallBackProc CallBack, zv::TDatabase* FDB,
                       zv::TTransaction* trRead, zv::TTransaction* trWrite, bool placed,
                       const std::function<void()>& loader)
{
    // The host takes the window before anything below can fail, so an error still leaves it in the
    // MDI area and closable.
    window->application()->adoptWindow(window);
    window->setContract(CallBack, FDB, trRead, trWrite);
    if (placed)
        PlaceAtClientRect(window);
    try {
        if (loader)
            loader();
    } catch (...) {
        // The window exists in the MDI area already: it stays on screen, where the
        // operator can close it (it calls back as any other), instead of lying there hidden.
        window->show();
        throw;
    }
    window->show();
    return window->ref();
}

void CloseChildWindow(TWindowRef window)
{
    // Zero and negative references are ignored.
    if (window > 0)
        delete TChildWindow::fromRef(window);
}

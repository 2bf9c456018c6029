// What crosses between DocForge (the host) and a window library: the host's objects,
// the close callback, the exported constructor and destructor shapes, the library's
// load/unload bookkeeping and the application-wide message hook.
#pragma once

#include <QMdiSubWindow>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <exception>
#include <functional>

class QMdiArea;
class QMenu;

namespace zv {
class TDatabase;
class TTransaction;
}

#define ZV_EXPORT extern "C" __attribute__((visibility("default")))

// A window as the host and the libraries pass it around: a pointer-sized integer.
using TWindowRef = std::intptr_t;

// The close callback: the closing window is its one argument.
using TCallBackProc = void (*)(TWindowRef window);

// Windows' message numbers and key codes that the wheel hook speaks.
constexpr unsigned WM_KEYDOWN = 0x0100;
constexpr unsigned WM_MOUSEWHEEL = 0x020A;
constexpr unsigned VK_UP = 0x26;
constexpr unsigned VK_DOWN = 0x28;

// One message taken from the application's queue, before it is dispatched.
struct TMsg {
    QObject* hwnd = nullptr; // target window
    unsigned message = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
};

// The application-wide message handler slot; null when none is installed.
using TMessageEvent = void (*)(TMsg& msg, bool& handled);

// Windows' client rectangle: right and bottom are the width and height of the area.
struct TRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The host's application object as the libraries use it.
class IHostApplication {
public:
    virtual ~IHostApplication() = default;

    // The main window: parent of every library window.
    virtual QWidget* mainWindow() const = 0;
    // The MDI area of the main window, into which library windows go.
    virtual QMdiArea* mdiArea() const = 0;
    // The main window's whole client area (below the menu, status bar included).
    virtual TRect clientRect() const = 0;
    // The window in front, or null.
    virtual QMdiSubWindow* activeMDIChild() const = 0;
    // The application-wide message hook: read and replace.
    virtual TMessageEvent onMessage() const = 0;
    virtual void setOnMessage(TMessageEvent handler) = 0;
    // Full path of the host's executable.
    virtual QString exeName() const = 0;
    // Handle the pending window messages (keeps windows painted during long work).
    virtual void processMessages() = 0;
    // The default display of errors that nothing caught.
    virtual void showException(const std::exception& e) = 0;
    virtual void showError(const QString& text) = 0;
    // The host owns library windows: it adds them to its MDI area and destroys what is
    // still open when the program ends.
    virtual void adoptWindow(QMdiSubWindow* window) = 0;
};

// The constructor every window library exports (by name, C linkage).
using TCreateChildFunc = TWindowRef (*)(IHostApplication* HostApplication, TCallBackProc CallBack,
                                        zv::TDatabase* FDB, zv::TTransaction* trRead,
                                        zv::TTransaction* trWrite);
// Its destructor twin: frees the window when the reference is positive.
using TCloseChildFunc = void (*)(TWindowRef window);

// Turns a wheel message into an Up (positive delta) or Down (zero or negative) key press
// for the same window. It reads no state, so any installed copy behaves the same.
void AppMessage(TMsg& msg, bool& handled);

// Feeds every vertical wheel event of the application through the installed hook and
// delivers what it turned the message into. The host installs one on the application.
class TMessageHookFilter : public QObject {
public:
    explicit TMessageHookFilter(const TMessageEvent* slot, QObject* parent = nullptr)
        : QObject(parent), FSlot(slot)
    {
    }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const TMessageEvent* FSlot;
};

// Host-side test hook: how many default beeps the libraries sounded.
int BeepCount();
void MessageBeep();

// The per-library bookkeeping of the application object it adopts.
class TLibraryApp {
public:
    // The library's current application object: its own until the first constructor
    // call, the host's from then on.
    IHostApplication* Application = nullptr;
    // Its own object, set aside on the first constructor call.
    IHostApplication* SavedApplication = nullptr;
    bool ownSaved = false;

    // First call: keep our own object and adopt the host's; later calls change nothing.
    void adopt(IHostApplication* host);
    // Windows' DLL entry reasons: 0 unload (put our own object back, beep), 1 load (beep).
    void ProcessDLL(int reason);
};

// Base of every library window: the fields the contract gives it and the close protocol.
class TChildWindow : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit TChildWindow(IHostApplication* app, QWidget* parent = nullptr);
    ~TChildWindow() override;

    IHostApplication* application() const { return FApplication; }
    TCallBackProc CallBack() const { return FCallBack; }
    zv::TDatabase* FDB() const { return FFDB; }
    zv::TTransaction* trRead() const { return FtrRead; }
    zv::TTransaction* trWrite() const { return FtrWrite; }

    void setContract(TCallBackProc callBack, zv::TDatabase* fdb, zv::TTransaction* read,
                     zv::TTransaction* write);

    // The top menus this window brings, merged into the host's by group index while it is
    // in front. Most windows bring none.
    struct MergedMenu {
        int groupIndex;
        QMenu* menu;
    };
    virtual QList<MergedMenu> mergedMenus() const { return {}; }

    TWindowRef ref() const { return reinterpret_cast<TWindowRef>(this); }
    static TChildWindow* fromRef(TWindowRef ref) { return reinterpret_cast<TChildWindow*>(ref); }

protected:
    // The question asked before closing while there are unsaved changes; empty: none.
    virtual QString unsavedQuestion() const { return {}; }
    virtual bool hasUnsavedChanges() const { return false; }
    virtual void clearUnsavedChanges() {}
    // The window's own clean-up before it calls back and releases itself.
    virtual void beforeClose() {}

    void closeEvent(QCloseEvent* event) override;

    TCallBackProc FCallBack = nullptr;
    zv::TDatabase* FFDB = nullptr;
    zv::TTransaction* FtrRead = nullptr;
    zv::TTransaction* FtrWrite = nullptr;
    TMessageEvent FOldAppMessage = nullptr;

private:
    IHostApplication* FApplication;
};

// Steps 3 to 8 of every constructor: contract fields, placement, loader, show. The window
// was created by the caller (step 2) after `lib.adopt(host)` (step 1). Errors propagate
// to the host; the window already created stays open and visible.
TWindowRef FinishChild(TChildWindow* window, TCallBackProc CallBack, zv::TDatabase* FDB,
                       zv::TTransaction* trRead, zv::TTransaction* trWrite, bool placed,
                       const std::function<void()>& loader);

// Places a window at the main window's client rectangle, reading it afresh each time.
void PlaceAtClientRect(TChildWindow* window);

// The body of every CloseChild… export.
void CloseChildWindow(TWindowRef window);

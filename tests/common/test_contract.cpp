/*
 * Checks the helpers the host relies on. AppMessage turns a mouse wheel message into a key press
 * for the same target. TLibraryApp swaps its own application pointer for a host's and restores it
 * on unload. FinishChild keeps a child window on screen and wires its close callback even when its
 * loader throws.
 */
#include "common/contract.h"
#include "fakehost.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <stdexcept>

#include <gtest/gtest.h>

TEST(AppMessage, WheelBecomesArrowKeyForTheSameWindow)
{
    QObject target;
    struct Case {
        int delta;
        unsigned key;
    } cases[] = {{120, VK_UP}, {1, VK_UP}, {-120, VK_DOWN}, {0, VK_DOWN}, {-32768, VK_DOWN}, {32767, VK_UP}};
    for (const Case& c : cases) {
        TMsg msg{&target, WM_MOUSEWHEEL,
                 static_cast<std::uintptr_t>(static_cast<std::uint16_t>(static_cast<std::int16_t>(c.delta))) << 16 | 0x8,
                 0x00500060};
        bool handled = true;
        AppMessage(msg, handled);
        EXPECT_EQ(msg.message, WM_KEYDOWN) << c.delta;
        EXPECT_EQ(msg.wParam, c.key) << c.delta;
        EXPECT_EQ(msg.lParam, 0);
        EXPECT_EQ(msg.hwnd, &target);
        // handled must come back false so that the rewritten key message still reaches the target.
        EXPECT_FALSE(handled);
    }
    // A message other than the wheel keeps its message, wParam and lParam unchanged.
    TMsg other{&target, 0x0200, 5, 6};
    bool handled = true;
    AppMessage(other, handled);
    EXPECT_EQ(other.message, 0x0200u);
    EXPECT_EQ(other.wParam, 5u);
    EXPECT_EQ(other.lParam, 6);
}

TEST(LibraryApp, AdoptsHostOnceAndPutsItsOwnBackOnUnload)
{
    TLibraryApp lib;
    auto* own = reinterpret_cast<IHostApplication*>(0x10);
    auto* host = reinterpret_cast<IHostApplication*>(0x20);
    lib.Application = own;
    const int beeps = BeepCount();
    lib.ProcessDLL(1);
    EXPECT_EQ(BeepCount(), beeps + 1);
    // The first adopt moves the previous pointer into SavedApplication. The second adopt below
    // must change neither field.
    lib.adopt(host);
    EXPECT_EQ(lib.Application, host);
    EXPECT_EQ(lib.SavedApplication, own);
    lib.adopt(reinterpret_cast<IHostApplication*>(0x30));
    EXPECT_EQ(lib.Application, host);
    EXPECT_EQ(lib.SavedApplication, own);
    lib.ProcessDLL(2); // thread attach: nothing
    lib.ProcessDLL(3);
    EXPECT_EQ(BeepCount(), beeps + 1);
    // Unloading restores the saved pointer, clears the saved slot and beeps once more, matching
    // the beep at load.
    lib.ProcessDLL(0);
    EXPECT_EQ(lib.Application, own);
    EXPECT_EQ(lib.SavedApplication, nullptr);
    EXPECT_EQ(BeepCount(), beeps + 2);
}

namespace {
class TFailingWindow : public TChildWindow {
public:
    using TChildWindow::TChildWindow;
};
} // namespace

TEST(ChildContract, AWindowWhoseLoaderFailsStaysVisibleClosesAndCallsBack)
{
    zvtest::FakeHost host;
    // closed() is shared by all FakeHost instances, so it is emptied before the callbacks are
    // counted.
    zvtest::FakeHost::closed().clear();
    QList<TWindowRef> made;
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto* w = new TFailingWindow(&host);
        made << w->ref();
        EXPECT_THROW(FinishChild(w, &zvtest::FakeHost::ChildClosed, nullptr, nullptr, nullptr, true,
                                 [] { throw std::runtime_error("load failed"); }),
                     std::runtime_error);
    }
    // One window per attempt, each on screen; none hidden in the area.
    const QList<QMdiSubWindow*> windows = host.mdiArea()->subWindowList();
    ASSERT_EQ(windows.size(), 2);
    for (QMdiSubWindow* w : windows)
        EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(windows[1]->close());
    // close() only schedules deletion, so the callback and the removal from the area are checked
    // after deferred deletes have run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(zvtest::FakeHost::closed().size(), 1u);
    EXPECT_EQ(zvtest::FakeHost::closed()[0], made[1]);
    EXPECT_EQ(host.mdiArea()->subWindowList().size(), 1);
}

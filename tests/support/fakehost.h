// A host for window tests: a real main window with an MDI area, the message-hook slot,
// an executable path of the test's choosing, and errors going through the message-box seam.
#pragma once

#include "common/contract.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QString>
#include <vector>

namespace zvtest {

class FakeHost : public IHostApplication {
public:
    // exePath: where the "program" lies (settings file and work folders are beside it).
    explicit FakeHost(const QString& exePath = QString());
    ~FakeHost() override;

    QWidget* mainWindow() const override { return FMain; }
    QMdiArea* mdiArea() const override { return FArea; }
    TRect clientRect() const override;
    QMdiSubWindow* activeMDIChild() const override { return FArea->currentSubWindow(); }
    TMessageEvent onMessage() const override { return FHook; }
    void setOnMessage(TMessageEvent handler) override { FHook = handler; }
    QString exeName() const override { return FExe; }
    void processMessages() override;
    void showException(const std::exception& e) override;
    void showError(const QString& text) override;
    void adoptWindow(QMdiSubWindow* window) override;

    // Resizes the main window so that its client area is w by h.
    void setClientSize(int w, int h);

    // The close notifications received through `ChildClosed`.
    static std::vector<TWindowRef>& closed();
    static void ChildClosed(TWindowRef window);

private:
    QMainWindow* FMain;
    QMdiArea* FArea;
    TMessageEvent FHook = nullptr;
    QString FExe;
};

} // namespace zvtest

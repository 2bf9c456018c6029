// DocForge's side of the contract: the application object the libraries adopt.
#pragma once

#include "common/contract.h"

#include <QString>
#include <memory>

class TMain;

class THostApplication : public IHostApplication {
public:
    // exeName: the program's path (the real executable, or a test's stand-in).
    explicit THostApplication(const QString& exeName);
    ~THostApplication() override;

    void setMainForm(TMain* main) { FMain = main; }
    TMain* mainForm() const { return FMain; }

    QWidget* mainWindow() const override;
    QMdiArea* mdiArea() const override;
    TRect clientRect() const override;
    QMdiSubWindow* activeMDIChild() const override;
    TMessageEvent onMessage() const override { return FOnMessage; }
    void setOnMessage(TMessageEvent handler) override { FOnMessage = handler; }
    QString exeName() const override { return FExeName; }
    void processMessages() override;
    void showException(const std::exception& e) override;
    void showError(const QString& text) override;
    void adoptWindow(QMdiSubWindow* window) override;

    // The folder of the program, without a trailing separator.
    QString programFolder() const;

private:
    QString FExeName;
    TMain* FMain = nullptr;
    TMessageEvent FOnMessage = nullptr;
    std::unique_ptr<TMessageHookFilter> FFilter;
};

// The main window: an MDI frame with the main menu and the status bar.
#pragma once

#include "common/contract.h"

#include <QMainWindow>

class QMdiArea;
class QLabel;
class TMainDM;

class TMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TMain(QWidget* parent = nullptr);

    QMdiArea* mdiArea() const { return FArea; }
    // The whole client area below the menu, status bar included.
    TRect clientRect() const;
    // Resizes the window so that its client area is w by h.
    void setClientSize(int w, int h);

    // The menu comes from the data module once it exists.
    void setDataModule(TMainDM* dm);
    // Rebuilds the menu bar: the host's top items and those of the window in front,
    // ordered by group index.
    void rebuildMenu();

    QLabel* statusPanel(int i) const { return FPanels[i]; }

protected:
    void closeEvent(QCloseEvent* event) override;
    // Hover hints never reach the status bar: its panels stay as they are.
    bool event(QEvent* event) override;

private:
    void childDestroyed();
    int menuHeight() const;

    QMdiArea* FArea;
    QLabel* FPanels[3];
    TMainDM* FDM = nullptr;
};

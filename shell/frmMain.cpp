#include "shell/frmMain.h"

#include "shell/dmMain.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>

TMain::TMain(QWidget* parent) : QMainWindow(parent), FArea(new QMdiArea(this))
{
    setWindowTitle(QString::fromUtf8("Посеансовая продажа билетов"));
    setCentralWidget(FArea);
    FArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    auto* bar = new QStatusBar(this);
    bar->setFixedHeight(19);
    bar->setSizeGripEnabled(false);
    const int widths[3] = {120, 160, 124};
    for (int i = 0; i < 3; ++i) {
        FPanels[i] = new QLabel(bar);
        FPanels[i]->setFixedWidth(widths[i]);
        FPanels[i]->setFrameShape(QFrame::Panel);
        FPanels[i]->setFrameShadow(QFrame::Sunken);
        bar->addWidget(FPanels[i]);
    }
    FPanels[1]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setStatusBar(bar);

    // Menus follow the window in front; a null activation while windows remain (the
    // application lost focus) changes nothing, since the current window stays the same.
    connect(FArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
        if (w)
            connect(w, &QObject::destroyed, this, &TMain::childDestroyed, Qt::UniqueConnection);
        rebuildMenu();
    });

    setClientSize(1012, 690);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        move(avail.center() - rect().center());
    }
}

int TMain::menuHeight() const
{
    return menuBar()->sizeHint().height();
}

TRect TMain::clientRect() const
{
    return {0, 0, width(), height() - menuHeight()};
}

void TMain::setClientSize(int w, int h)
{
    resize(w, h + menuHeight());
}

void TMain::setDataModule(TMainDM* dm)
{
    FDM = dm;
    rebuildMenu();
    setClientSize(1012, 690);
}

void TMain::rebuildMenu()
{
    QList<TChildWindow::MergedMenu> items;
    if (FDM)
        items = FDM->mmMain();
    if (auto* child = dynamic_cast<TChildWindow*>(FArea->currentSubWindow())) {
        const QList<TChildWindow::MergedMenu> own = child->mergedMenus();
        // A child's group replaces the host's items of the same group.
        items.erase(std::remove_if(items.begin(), items.end(),
                                   [&](const auto& h) {
                                       return std::any_of(own.begin(), own.end(), [&](const auto& m) {
                                           return m.groupIndex == h.groupIndex;
                                       });
                                   }),
                    items.end());
        items += own;
        std::stable_sort(items.begin(), items.end(),
                         [](const auto& a, const auto& b) { return a.groupIndex < b.groupIndex; });
    }
    menuBar()->clear();
    for (const auto& m : items)
        menuBar()->addMenu(m.menu);
}

void TMain::childDestroyed()
{
    QTimer::singleShot(0, this, &TMain::rebuildMenu);
}

bool TMain::event(QEvent* event)
{
    if (event->type() == QEvent::StatusTip)
        return true;
    return QMainWindow::event(event);
}

void TMain::closeEvent(QCloseEvent* event)
{
    // Each child is asked, the last opened first. A window that stays open (its unsaved
    // changes were kept) keeps the program running: the windows not asked yet stay as they
    // are, those that agreed have closed.
    const QList<QMdiSubWindow*> children = FArea->subWindowList(QMdiArea::CreationOrder);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        QPointer<QMdiSubWindow> child = *it;
        if (child && !child->close()) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

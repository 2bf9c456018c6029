// The main data module: the connection and its two transactions, the actions, the main
// menu and the list of the child windows DocForge opened.
#pragma once

#include "common/contract.h"
#include "common/database.h"

#include <QAction>
#include <QList>
#include <QMenu>
#include <QObject>

class THostApplication;

class TMainDM : public QObject {
    Q_OBJECT
public:
    // DataModuleCreate runs here: the list, the database path, the connection. A failed
    // connection is shown through the host's error display and the program goes on.
    explicit TMainDM(THostApplication* host, QObject* parent = nullptr);
    ~TMainDM() override; // DataModuleDestroy

    zv::TDatabase fibZorvena;
    zv::TTransaction trRead;
    zv::TTransaction trWrite;

    QAction* actnInput;
    QAction* actnCreateSendXML;
    QAction* actnFilms;
    QAction* actnTypeTickets;
    QAction* actnSection;
    QAction* actnBackupDB;
    QAction* actnRestoreDB;
    QAction* actnSeriaNumber;
    QAction* actnGetUpdates;
    QAction* actnSendAddr;
    QAction* actnAbout;
    QAction* actnExit;

    // The top items of the main menu with their group indexes.
    QList<TChildWindow::MergedMenu> mmMain() const { return FMenus; }
    // The menu item of the film directory: disabled while its action stays enabled.
    QAction* miFilms() const { return FFilmsItem; }

    const QList<TWindowRef>& childForms() const { return FChildForms; }
    // The close callback's work: removes the last entry equal to the window.
    void ChildClosed(TWindowRef window);

    // Opens one more child window through a library constructor.
    void openChild(TCreateChildFunc create);

private:
    void guard(const std::function<void()>& body);

    THostApplication* FHost;
    QList<TWindowRef> FChildForms;
    QList<TChildWindow::MergedMenu> FMenus;
    QAction* FFilmsItem = nullptr;
};

extern TMainDM* MainDM;

// `TCallBackProc` handed to every library.
void ChildClosed(TWindowRef window);

// The ticket-types directory's data module: its actions, popup menu and toolbar images. The
// actions work on the window in front, as the host reports it.
#pragma once

#include "refs/refbook.h"

#include <QList>
#include <QPixmap>

class QAction;
class QMenu;
class TChildWindow;
class TTypeTicket;

class REFBOOK_API TTypeTicketDM {
public:
    explicit TTypeTicketDM(TChildWindow* owner);
    TTypeTicketDM(const TTypeTicketDM&) = delete;
    TTypeTicketDM& operator=(const TTypeTicketDM&) = delete;

    QList<QPixmap> NormalImage;
    QList<QPixmap> DisableImage;
    QAction* actnNewType;
    QAction* actnDelType;
    QAction* actnSaveType;
    QMenu* ppTypeTickets;

    void actnNewTypeExecute();
    void actnSaveTypeExecute();
    void actnDelTypeExecute();

private:
    TTypeTicket* activeTypes() const;

    TChildWindow* FOwner;
};

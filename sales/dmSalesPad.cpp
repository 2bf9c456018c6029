#include "sales/dmSalesPad.h"

#include "sales/frmSalesPad.h"

#include <QAction>
#include <QMenu>

namespace {

QString u8(const char* s)
{
    return QString::fromUtf8(s);
}

} // namespace

TSalesPadDM::TSalesPadDM(TChildWindow* owner) : FOwner(owner)
{
    auto make = [&](const char* name, const char* caption, void (TSalesPadDM::*run)()) {
        auto* a = new QAction(u8(caption), owner);
        a->setObjectName(QString::fromLatin1(name));
        QObject::connect(a, &QAction::triggered, owner, [this, run] { (this->*run)(); });
        return a;
    };
    actnNewHolding = make("actnNewHolding", "Новая киносеть", &TSalesPadDM::actnNewHoldingExecute);
    actnEditHolding = make("actnEditHolding", "Редактировать", &TSalesPadDM::actnEditHoldingExecute);
    actnDelHolding = make("actnDelHolding", "Удалить киносеть", &TSalesPadDM::actnDelHoldingExecute);
    actnNewOrg = make("actnNewOrg", "Новый кинотеатр", &TSalesPadDM::actnNewOrgExecute);
    actnEditOrg = make("actnEditOrg", "Редактировать", &TSalesPadDM::actnEditOrgExecute);
    actnInclToHolding = make("actnInclToHolding", "Включить в киносеть", &TSalesPadDM::actnInclToHoldingExecute);
    actnExclFromHolding =
        make("actnExclFromHolding", "Исключить из киносети", &TSalesPadDM::actnExclFromHoldingExecute);
    actnDelOrg = make("actnDelOrg", "Удалить кинотеатр", &TSalesPadDM::actnDelOrgExecute);
    actnAddRoom = make("actnAddRoom", "Добавить кинозал", &TSalesPadDM::actnAddRoomExecute);
    actnEditRoom = make("actnEditRoom", "Редактировать", &TSalesPadDM::actnEditRoomExecute);
    actnDelRoom = make("actnDelRoom", "Удалить кинозал", &TSalesPadDM::actnDelRoomExecute);
    actnNewSeans = make("actnNewSeans", "Новый сеанс", &TSalesPadDM::actnNewSeansExecute);
    actnDelSeans = make("actnDelSeans", "Удалить сеанс", &TSalesPadDM::actnDelSeansExecute);
    actnDelSeansesPerDay =
        make("actnDelSeansesPerDay", "Удалить сеансы за день", &TSalesPadDM::actnDelSeansesPerDayExecute);

    actnOneTicket = make("actnOneTicket", "1 билет", &TSalesPadDM::actnOneTicketExecute);
    actnTwoTickets = make("actnTwoTickets", "2 билета", &TSalesPadDM::actnTwoTicketsExecute);
    actnThreeTicets = make("actnThreeTicets", "3 билета", &TSalesPadDM::actnThreeTicetsExecute);
    actnFiveTickets = make("actnFiveTickets", "5 билетов", &TSalesPadDM::actnFiveTicketsExecute);
    actnTenTickets = make("actnTenTickets", "10 билетов", &TSalesPadDM::actnTenTicketsExecute);
    actn15Tickets = make("actn15Tickets", "15 билетов", &TSalesPadDM::actn15TicketsExecute);
    actn20Tickets = make("actn20Tickets", "20 билетов", &TSalesPadDM::actn20TicketsExecute);
    actnSaveTickets = make("actnSaveTickets", "Сохранить", &TSalesPadDM::actnSaveTicketsExecute);
    actnResetTickets = make("actnResetTickets", "Возврат", &TSalesPadDM::actnResetTicketsExecute);
    actnHideReset = make("actnHideReset", "Скрывать возвращенные", &TSalesPadDM::actnHideResetExecute);
    actnHideReset->setCheckable(true);
    actnDelTickets = make("actnDelTickets", "Удалить", &TSalesPadDM::actnDelTicketsExecute);
    for (QAction* a : {actnOneTicket, actnTwoTickets, actnThreeTicets, actnFiveTickets, actnTenTickets, actn15Tickets,
                       actn20Tickets, actnSaveTickets, actnResetTickets, actnHideReset, actnDelTickets})
        a->setEnabled(false);

    auto menu = [&](const char* name) {
        auto* m = new QMenu(owner);
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };
    ppHoldings = menu("ppHoldings");
    ppHoldings->addActions({actnNewHolding, actnEditHolding});
    ppHoldings->addSeparator();
    ppHoldings->addAction(actnDelHolding);

    ppOrg = menu("ppOrg");
    ppOrg->addActions({actnNewOrg, actnEditOrg});
    ppOrg->addSeparator();
    ppOrg->addActions({actnInclToHolding, actnExclFromHolding});
    ppOrg->addSeparator();
    ppOrg->addAction(actnDelOrg);

    ppRoom = menu("ppRoom");
    ppRoom->addActions({actnAddRoom, actnEditRoom});
    ppRoom->addSeparator();
    ppRoom->addAction(actnDelRoom);

    ppSeans = menu("ppSeans");
    ppSeans->addAction(actnNewSeans);
    ppSeans->addSeparator();
    ppSeans->addActions({actnDelSeans, actnDelSeansesPerDay});

    ppTickets = menu("ppTickets");
    ppTickets->addActions({actnOneTicket, actnTwoTickets, actnThreeTicets, actnFiveTickets, actnTenTickets,
                           actn15Tickets, actn20Tickets});
    ppTickets->addSeparator();
    ppTickets->addAction(actnSaveTickets);
    ppTickets->addSeparator();
    ppTickets->addAction(actnResetTickets);
    ppTickets->addSeparator();
    ppTickets->addAction(actnHideReset);
    ppTickets->addSeparator();
    ppTickets->addAction(actnDelTickets);

    ppOrgTree = menu("ppOrgTree");
    auto sub = [&](const char* title, QMenu* from) {
        QMenu* m = ppOrgTree->addMenu(u8(title));
        m->addActions(from->actions());
    };
    sub("Киносети", ppHoldings);
    sub("Кинотеатры", ppOrg);
    sub("Кинозалы", ppRoom);
    sub("Сеансы", ppSeans);
}

QList<TChildWindow::MergedMenu> TSalesPadDM::BuildChildMenu(TChildWindow* window)
{
    QList<TChildWindow::MergedMenu> menus;
    auto top = [&](const char* title, int group, QMenu* from) {
        auto* m = new QMenu(u8(title), window);
        m->addActions(from->actions());
        menus.append({group, m});
        return m;
    };
    top("Киносети", 3, ppHoldings);
    top("Кинотеатры", 3, ppOrg);
    top("Кинозалы", 3, ppRoom);
    top("Сеансы", 3, ppSeans);
    auto* tickets = new QMenu(u8("Билеты"), window);
    QMenu* add = tickets->addMenu(u8("Добавить ..."));
    add->addActions({actnOneTicket, actnTwoTickets, actnThreeTicets, actnFiveTickets, actnTenTickets, actn15Tickets,
                     actn20Tickets});
    tickets->addAction(actnSaveTickets);
    tickets->addSeparator();
    tickets->addAction(actnResetTickets);
    tickets->addSeparator();
    tickets->addAction(actnDelTickets);
    menus.append({4, tickets});
    return menus;
}

TInputSeansData* TSalesPadDM::activeInput() const
{
    return qobject_cast<TInputSeansData*>(FOwner->application()->activeMDIChild());
}

// Holdings, cinemas, rooms and seances: dmStructure.cpp.

// Tickets: added with the ticket grid.
void TSalesPadDM::actnOneTicketExecute() {}
void TSalesPadDM::actnTwoTicketsExecute() {}
void TSalesPadDM::actnThreeTicetsExecute() {}
void TSalesPadDM::actnFiveTicketsExecute() {}
void TSalesPadDM::actnTenTicketsExecute() {}
void TSalesPadDM::actn15TicketsExecute() {}
void TSalesPadDM::actn20TicketsExecute() {}
void TSalesPadDM::actnSaveTicketsExecute() {}
void TSalesPadDM::actnDelTicketsExecute() {}
void TSalesPadDM::actnResetTicketsExecute() {}
void TSalesPadDM::actnHideResetExecute() {}

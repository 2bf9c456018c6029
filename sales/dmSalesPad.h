// The sales-input window's data module: its actions, popup menus and the window's own menu.
// The actions work on the window in front, as the host reports it.
#pragma once

#include "common/contract.h"
#include "common/database.h"
#include "common/guard.h"
#include "sales/salespad.h"
#include "sales/ticketsOps.h"

#include <QList>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

class QAction;
class QMenu;
class QTreeWidgetItem;
class TInputSeansData;
namespace sales {
class TGrid;
}

namespace sales {

// Runs an action or slot body; an error in it goes to the host's error display.
using zv::Guarded;

} // namespace sales

class SALESPAD_API TSalesPadDM {
public:
    explicit TSalesPadDM(TChildWindow* owner);
    TSalesPadDM(const TSalesPadDM&) = delete;
    TSalesPadDM& operator=(const TSalesPadDM&) = delete;

    // Holdings, cinemas, rooms and seances (their dialogs come with their own work; until
    // then the actions stay disabled).
    QAction* actnNewHolding;
    QAction* actnEditHolding;
    QAction* actnDelHolding;
    QAction* actnNewOrg;
    QAction* actnEditOrg;
    QAction* actnInclToHolding;
    QAction* actnExclFromHolding;
    QAction* actnDelOrg;
    QAction* actnAddRoom;
    QAction* actnEditRoom;
    QAction* actnDelRoom;
    QAction* actnNewSeans;
    QAction* actnDelSeans;
    QAction* actnDelSeansesPerDay;

    // Tickets (aclTickets). Each works on the window in front.
    QAction* actnOneTicket;
    QAction* actnTwoTickets;
    QAction* actnThreeTicets;
    QAction* actnFiveTickets;
    QAction* actnTenTickets;
    QAction* actn15Tickets;
    QAction* actn20Tickets;
    QAction* actnSaveTickets;
    QAction* actnResetTickets;
    QAction* actnHideReset;
    QAction* actnDelTickets;

    QMenu* ppHoldings;
    QMenu* ppOrg;
    QMenu* ppRoom;
    QMenu* ppSeans;
    QMenu* ppTickets;
    QMenu* ppOrgTree;

    // The window's own menu: its top items with their group indexes.
    QList<TChildWindow::MergedMenu> BuildChildMenu(TChildWindow* window);

    void actnNewHoldingExecute();
    void actnEditHoldingExecute();
    void actnDelHoldingExecute();
    void actnNewOrgExecute();
    void actnEditOrgExecute();
    void actnInclToHoldingExecute();
    void actnExclFromHoldingExecute();
    void actnDelOrgExecute();
    void actnAddRoomExecute();
    void actnEditRoomExecute();
    void actnDelRoomExecute();
    void actnNewSeansExecute();
    void actnDelSeansExecute();
    void actnDelSeansesPerDayExecute();

    void actnOneTicketExecute();
    void actnTwoTicketsExecute();
    void actnThreeTicetsExecute();
    void actnFiveTicketsExecute();
    void actnTenTicketsExecute();
    void actn15TicketsExecute();
    void actn20TicketsExecute();
    void actnSaveTicketsExecute();
    void actnDelTicketsExecute();
    void actnResetTicketsExecute();
    void actnHideResetExecute();

    // The ticket-form counter of the settings file.
    std::int64_t ReadBlank(QString& Seria) const;
    void WriteBlank(const QString& Seria, std::int64_t Number) const;
    // Appends Count rows with defaults to the grid of the window in front; Number is left one
    // past the last form number used while forms are in use.
    void AddTickets(int Count, const QString& Seria, std::int64_t& Number);
    // Reads the seance's totals anew into the seance card and the tree's seance record.
    void RefreshSeansTotals(std::int64_t SeansID);

    // The source of the sale times' seconds; seeded from the clock when the module is made.
    sales::TSaleRandom& random() { return FRandom; }
    // The clock the seed is taken from (tests fix it).
    static std::function<std::uint32_t()>& SeedClock();

    // The routines behind the structure actions; each works on the window in front.
    void EditHolding(QTreeWidgetItem* Node);
    void DelHolding(QTreeWidgetItem* Node);
    void EditOrg(QTreeWidgetItem* Node);
    void DelOrg(QTreeWidgetItem* Node);
    void IncludeOrg(QTreeWidgetItem* Node);
    void ExcludeOrg(QTreeWidgetItem* Node);
    void AddRoom(QTreeWidgetItem* Node);
    void EditRoom(QTreeWidgetItem* Node);
    void DelRoom(QTreeWidgetItem* Node);
    // The day node of the room for the calendar day of ADate, created when missing; an open
    // day is read again so that a new seance shows under it.
    QTreeWidgetItem* FindOrCreateDay(QTreeWidgetItem* RoomNode, zv::TDateTime ADate);
    void SelectSeans(QTreeWidgetItem* DayNode, std::int64_t SeansID);

private:
    // The host's window in front, when it is a sales-input window.
    TInputSeansData* activeInput() const;
    // The seven add actions: one operation, a count and the text shown without a seance.
    void addTicketsExecute(int count, const char* noSeansText);
    // The seance the delete and return actions work on: the tree's selected seance (the
    // seance card's when the selection is elsewhere); -1 for none.
    static std::int64_t treeSeans(TInputSeansData* w);
    // The grid rows a delete or return visits: the selected rows when there are several
    // (`several` set), else the current row; from the last to the first.
    static QList<int> rowsToVisit(sales::TGrid* grid, bool& several);
    // The window's connection and write transaction; an error when it has none.
    static std::pair<zv::TDatabase*, zv::TTransaction*> writeDb(TInputSeansData* w);
    // The procedure components, bound to the window's connection and write transaction.
    zv::TQuery& procedure(std::unique_ptr<zv::TQuery>& slot, zv::TDatabase*& boundTo, TInputSeansData* w,
                          const QString& sql);

    TChildWindow* FOwner;
    sales::TSaleRandom FRandom;
    std::unique_ptr<zv::TQuery> InsNewTicket;
    std::unique_ptr<zv::TQuery> UpdateTicket;
    std::unique_ptr<zv::TQuery> ResetTickets;
    zv::TDatabase* FInsDB = nullptr;
    zv::TDatabase* FUpdDB = nullptr;
    zv::TDatabase* FResetDB = nullptr;
};

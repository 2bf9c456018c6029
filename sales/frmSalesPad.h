// The ticket-sales input window: the organisation tree on the left (holdings, cinemas,
// rooms, show days, seances, loaded as they are expanded), the record cards of the
// selected node and the tickets of the selected seance on the right.
#pragma once

#include "common/cards.h"
#include "common/contract.h"
#include "sales/dmSalesPad.h"
#include "sales/TicketGrid.h"
#include "sales/salesTree.h"
#include "sales/salespad.h"

#include <QString>
#include <cstdint>
#include <memory>

class QGroupBox;
class QLabel;
class QSplitter;
class QToolBar;

class SALESPAD_API TInputSeansData : public TChildWindow {
    Q_OBJECT
public:
    explicit TInputSeansData(IHostApplication* app, QWidget* parent = nullptr);
    ~TInputSeansData() override;

    // The loader: reference tables and the tree's root level.
    void InitFirstData();

    // Tree loaders. The selection arguments select the new node whose identifier (or
    // day text) equals them; -1 or an empty text selects nothing (GetOrgList then selects
    // its first root node).
    void GetOrgList(std::int32_t SelectID);
    void GetHoldingOrgs(QTreeWidgetItem* Node, std::int32_t SelectID);
    void GetRoomList(QTreeWidgetItem* Node, std::int32_t SelectID);
    void GetDateList(QTreeWidgetItem* Node, const QString& SelectDate);
    void GetSeansList(QTreeWidgetItem* Node, std::int64_t SelectSeansID);

    // Adds one node as the last child of `parent` (a root node when null), with the text its
    // record gives it; for the actions that create holdings, cinemas, rooms and show days.
    sales::TOrgTreeItem* AddTreeNode(QTreeWidgetItem* parent, sales::TNodeRec rec, bool children);
    // The text a node shows for its record: the name, the day in the desktop's short date,
    // the seance's start "hh:nn".
    static QString NodeText(const sales::TNodeRec& rec);

    // Card setters.
    void SetCurrentHolding(QTreeWidgetItem* Node);
    void SetCurrentOrg(QTreeWidgetItem* Node);
    void SetCurrentRoom(QTreeWidgetItem* Node);
    void SetCurrentSeans(QTreeWidgetItem* Node);

    // The films of a non-stop seance appended to a list, inside a read already open.
    void GetNonStopFilms(zv::TNonStopList& List, std::int64_t SeansID);

    // The ticket grid's reset and loader. A layout file that cannot be read is shown and the
    // grid keeps its 2-row state; the loader then stops before its query.
    void ClearTicketGrid();
    void LoadTickets(std::int64_t SeansID);
    // Reads the ticket types and sections anew.
    void LoadTicketTypes();
    void LoadSections();

    // The unsaved-sales mark of the ticket grid.
    bool ticketsModified() const;
    void setTicketsModified(bool value);
    // Asks before unsaved sales are dropped; true to go on (the mark is then cleared).
    bool MayDiscardSales();
    static QString UnsavedQuestion();

    TSalesPadDM& DM() const { return *FDM; }
    sales::TOrgTree* OrgTree() const { return FOrgTree; }
    zv::TRecordCard* HoldingGrid() const { return FHoldingGrid; }
    zv::TRecordCard* OrgGrid() const { return FOrgGrid; }
    zv::TRecordCard* RoomGrid() const { return FRoomGrid; }
    zv::TRecordCard* SeansGrid() const { return FSeansGrid; }
    QGroupBox* TicketsBox() const { return FTicketsBox; }
    sales::TGrid* TGrid() const { return FTGrid; }
    QToolBar* toolBar() const { return FToolBar; }
    QString settingsFile() const;

    QList<MergedMenu> mergedMenus() const override { return FMenus; }

    // Counts of the loaders' reads, for tests of the lazy loading.
    int loadCount() const { return FLoadCount; }

protected:
    QString unsavedQuestion() const override { return UnsavedQuestion(); }
    bool hasUnsavedChanges() const override { return ticketsModified(); }
    void clearUnsavedChanges() override { setTicketsModified(false); }
    void beforeClose() override;

private:
    void OrgTreeExpanding(QTreeWidgetItem* Node);
    void OrgTreeCollapsing(QTreeWidgetItem* Node);
    // The question before the operator collapses Node; a node that does not hold the
    // selection leaves the grid, and so its unsaved mark, as they are.
    bool MayCollapse(QTreeWidgetItem* Node);
    void OrgTreeChange(QTreeWidgetItem* Node);
    // Shows a node on the cards as its (depth, kind) says.
    void ShowNodeOnCards(QTreeWidgetItem* Node);
    // A setter's reset of the grid (deferred while the cards are being filled).
    void resetGridBelowCards();
    // Empties the cards below `card` and resets the grid.
    void emptyCardsBelow(const zv::TRecordCard* card);
    // The holding and cinema setters.
    void setOrgCard(zv::TRecordCard* card, QTreeWidgetItem* Node);

    // Deletes a node's children without asking (their records go with them).
    void deleteChildren(QTreeWidgetItem* Node);
    class TNodeBatch;
    sales::TOrgTreeItem* makeNode(sales::TNodeRec rec, const QString& text, bool children);
    void insertNodes(QTreeWidgetItem* parent, const QList<QTreeWidgetItem*>& items, QTreeWidgetItem* selected);
    void selectQuietly(QTreeWidgetItem* Node);
    zv::TDatabase& db() const;
    zv::TTransaction& read() const;

    std::unique_ptr<TSalesPadDM> FDM;
    QList<MergedMenu> FMenus;
    QToolBar* FToolBar = nullptr;
    QSplitter* FSplitter = nullptr;
    sales::TOrgTree* FOrgTree = nullptr;
    QList<QIcon> FTreeImage;
    zv::TRecordCard* FHoldingGrid = nullptr;
    zv::TRecordCard* FOrgGrid = nullptr;
    zv::TRecordCard* FRoomGrid = nullptr;
    zv::TRecordCard* FSeansGrid = nullptr;
    QGroupBox* FTicketsBox = nullptr;
    sales::TGrid* FTGrid = nullptr;
    // While the cards are filled from the top down, the grid is reset once at the end.
    int FDeferGridReset = 0;
    bool FReexpanding = false;
    int FLoadCount = 0;
};

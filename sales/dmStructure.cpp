// The structure actions of the sales-input window's data module: holdings and cinemas,
// holding membership, rooms, seances and show days. Each change is one statement in the
// write transaction; the tree and the cards are then brought in line in place.
#include "sales/dmSalesPad.h"

#include "common/dialogs.h"
#include "sales/frmHList.h"
#include "sales/frmHolding.h"
#include "sales/frmNewSeans.h"
#include "sales/frmOrg.h"
#include "sales/frmRoom.h"
#include "sales/frmSalesPad.h"
#include "sales/salesEditData.h"
#include "sales/salesTargets.h"

#include <QAction>
#include <QSet>
#include <functional>
#include <stdexcept>

using namespace sales;

namespace {

QString u8(const char* s)
{
    return QString::fromUtf8(s);
}

// A change the database refused: it has been rolled back; the operator reads why.
void ShowRefusal(QWidget* w, const std::exception& e)
{
    zv::MessageBox::plain(w, zv::OperatorMessage(e));
}

// The window's connection and transactions; a window without them changes nothing.
template <class T> T& Connected(T* p)
{
    if (!p)
        throw std::runtime_error(u8("Нет соединения с базой данных").toStdString());
    return *p;
}

zv::TDatabase& Db(TInputSeansData* w)
{
    return Connected(w->FDB());
}

zv::TTransaction& Read(TInputSeansData* w)
{
    return Connected(w->trRead());
}

zv::TTransaction& Write(TInputSeansData* w)
{
    return Connected(w->trWrite());
}

TNodePlace PlaceOfItem(QTreeWidgetItem* item)
{
    TOrgTreeItem* node = NodeItem(item);
    return node ? PlaceOf(NodeDepth(item), node->kind()) : TNodePlace{};
}

// The node at `depth` on the way from the root to `item`.
TOrgTreeItem* AtDepth(QTreeWidgetItem* item, int depth)
{
    return NodeItem(Ancestor(item, NodeDepth(item) - depth));
}

TOrgValues ValuesOf(const zv::TOrgRec& rec)
{
    TOrgValues v;
    v.OGRN = rec.OGRN;
    v.Cod = rec.Cod;
    v.Mail = rec.Mail;
    v.Password = rec.Password;
    v.OrgName = rec.OrgName;
    v.Address = rec.Address;
    v.ParentID = rec.ParentID;
    return v;
}

// The first child whose organisation, room or seance has the identifier.
TOrgTreeItem* ChildWithID(QTreeWidgetItem* parent, std::int64_t id)
{
    for (int i = 0; parent && i < parent->childCount(); ++i) {
        TOrgTreeItem* c = NodeItem(parent->child(i));
        if (!c)
            continue;
        if ((c->org() && c->org()->OrgID == id) || (c->room() && c->room()->RoomID == id) ||
            (c->seans() && c->seans()->SeansID == id))
            return c;
    }
    return nullptr;
}

// A new node as the last child of `parent` (of the root level when null), with the image of
// its kind; the tree owns it and its record from then on.
TOrgTreeItem* AppendNode(sales::TOrgTree* tree, QTreeWidgetItem* parent, TNodeRec rec,
                         const QString& text, bool children)
{
    const int kind = rec.LevelType;
    auto* item = new TOrgTreeItem(std::move(rec));
    item->setText(0, text);
    const QList<QIcon> images = TreeImages();
    if (kind >= 0 && kind < images.size())
        item->setIcon(0, images.at(kind));
    item->setChildIndicatorPolicy(children ? QTreeWidgetItem::ShowIndicator
                                           : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    if (parent)
        parent->addChild(item);
    else
        tree->addTopLevelItem(item);
    return item;
}

// Moves the selection onto a node an action made. The move reloads the ticket grid, so
// unsaved sales are not dropped without the question; on No the selection stays.
void SelectNew(TInputSeansData* w, QTreeWidgetItem* item)
{
    if (w->MayDiscardSales())
        w->OrgTree()->setCurrentItem(item);
}

void CollectSubtree(QTreeWidgetItem* item, QSet<QTreeWidgetItem*>& into)
{
    into.insert(item);
    for (int i = 0; i < item->childCount(); ++i)
        CollectSubtree(item->child(i), into);
}

} // namespace

// ---- which node an action works on ----

// Runs `body` on the node the action targets, or answers the selection with the message.
template <class F>
static void OnTarget(TInputSeansData* w, TStructAction action, F&& body)
{
    QTreeWidgetItem* s = w->OrgTree()->currentItem();
    TNodePlace place;
    QString cinemaName;
    if (s) {
        place = PlaceOfItem(s);
        if (place.valid && place.cinemaDepth >= 0)
            if (TOrgTreeItem* c = AtDepth(s, place.cinemaDepth); c && c->org())
                cinemaName = c->org()->OrgName;
    }
    const TActionTarget t = TargetOf(action, s ? &place : nullptr, cinemaName);
    if (t.outcome == TActionTarget::Message) {
        zv::MessageBox::error(w, t.message);
        if (t.focusTree)
            w->OrgTree()->setFocus();
    } else if (t.outcome == TActionTarget::Act) {
        body(AtDepth(s, t.depth));
    }
}

// The body of an action that works on a node found from the selection.
template <class R>
static void RunOnTarget(IHostApplication* app, TInputSeansData* w, TStructAction action, R&& routine)
{
    Guarded(app, [&] {
        if (w)
            OnTarget(w, action, routine);
    });
}

// ---- holdings and cinemas ----

void TSalesPadDM::actnNewHoldingExecute()
{
    Guarded(FOwner->application(), [&] {
        TInputSeansData* w = activeInput();
        if (!w)
            return;
        THolding dlg(FOwner->application()->mainWindow());
        if (dlg.exec() != QDialog::Accepted)
            return;
        std::int32_t id = 0;
        try {
            id = InsertOrg(Db(w), Write(w), dlg.Values, QStringLiteral("h"), -1);
        } catch (const zv::TFbError& e) {
            ShowRefusal(w, e);
            return;
        }
        zv::TOrgRec rec = OrgRecOf(id, dlg.Values, QStringLiteral("h"), -1);
        const QString text = rec.OrgName;
        TOrgTreeItem* item = AppendNode(w->OrgTree(), nullptr, {nkHolding, std::move(rec)}, text, false);
        SelectNew(w, item);
    });
}

void TSalesPadDM::actnNewOrgExecute()
{
    Guarded(FOwner->application(), [&] {
        TInputSeansData* w = activeInput();
        if (!w)
            return;
        TOrg dlg(FOwner->application()->mainWindow());
        dlg.FDB = w->FDB();
        dlg.trRead = w->trRead();
        if (dlg.exec() != QDialog::Accepted)
            return;
        const std::int32_t parent = dlg.Values.ParentID;
        std::int32_t id = 0;
        try {
            id = InsertOrg(Db(w), Write(w), dlg.Values, QStringLiteral("k"), parent);
        } catch (const zv::TFbError& e) {
            ShowRefusal(w, e);
            return;
        }
        zv::TOrgRec rec = OrgRecOf(id, dlg.Values, QStringLiteral("k"), parent);
        const QString text = rec.OrgName;
        QTreeWidgetItem* under = nullptr;
        if (parent != -1) {
            for (int i = 0; i < w->OrgTree()->topLevelItemCount() && !under; ++i) {
                TOrgTreeItem* root = NodeItem(w->OrgTree()->topLevelItem(i));
                if (root && root->org() && root->org()->OrgID == parent)
                    under = root;
            }
            // A holding the tree does not show yet gets its cinema at the next load.
            if (!under)
                return;
            // A collapsed holding loads its cinemas, the new one among them, as it expands.
            if (!under->isExpanded()) {
                under->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
                w->OrgTree()->expandItem(under);
                if (TOrgTreeItem* loaded = ChildWithID(under, id)) {
                    SelectNew(w, loaded);
                    return;
                }
            }
        }
        TOrgTreeItem* item = AppendNode(w->OrgTree(), under, {nkCinema, std::move(rec)}, text, true);
        SelectNew(w, item);
    });
}

void TSalesPadDM::actnEditHoldingExecute()
{
    RunOnTarget(FOwner->application(), activeInput(), TStructAction::EditHolding,
                [this](QTreeWidgetItem* n) { EditHolding(n); });
}

void TSalesPadDM::actnDelHoldingExecute()
{
    RunOnTarget(FOwner->application(), activeInput(), TStructAction::DelHolding,
                [this](QTreeWidgetItem* n) { DelHolding(n); });
}

void TSalesPadDM::actnEditOrgExecute()
{
    RunOnTarget(FOwner->application(), activeInput(), TStructAction::EditOrg,
                [this](QTreeWidgetItem* n) { EditOrg(n); });
}

void TSalesPadDM::actnDelOrgExecute()
{
    RunOnTarget(FOwner->application(), activeInput(), TStructAction::DelOrg,
                [this](QTreeWidgetItem* n) { DelOrg(n); });
}

// Edits a holding or a cinema: the dialog, UPDATE_ORG, then the record, the node's text and
// the card that shows the organisation.
static void EditOrganisation(TInputSeansData* w, QTreeWidgetItem* Node, bool holding)
{
    TOrgTreeItem* item = NodeItem(Node);
    if (!item || !item->org())
        return;
    zv::TOrgRec& rec = *item->org();
    std::unique_ptr<QDialog> owner;
    // The dialog starts from the stored texts: the record's cut copies would cut them.
    TOrgValues start = ReadOrgValues(Db(w), Read(w), rec.OrgID).value_or(ValuesOf(rec));
    start.ParentID = rec.ParentID;
    TOrgValues values;
    QWidget* main = w->application()->mainWindow();
    if (holding) {
        auto* dlg = new THolding(main);
        owner.reset(dlg);
        dlg->setWindowTitle(u8("Редактирование данных киносети"));
        dlg->Mode = 1;
        dlg->Values = start;
        if (dlg->exec() != QDialog::Accepted)
            return;
        values = dlg->Values;
    } else {
        auto* dlg = new TOrg(main);
        owner.reset(dlg);
        dlg->setWindowTitle(u8("Редактирование данных кинотеатра"));
        dlg->Mode = 1;
        dlg->FDB = w->FDB();
        dlg->trRead = w->trRead();
        dlg->Values = start;
        if (dlg->exec() != QDialog::Accepted)
            return;
        values = dlg->Values;
    }
    try {
        UpdateOrg(Db(w), Write(w), rec.OrgID, values);
    } catch (const zv::TFbError& e) {
        ShowRefusal(w, e);
        return;
    }
    WriteOrgValues(rec, values);
    Node->setText(0, values.OrgName);
    zv::TRecordCard* card = holding ? w->HoldingGrid() : w->OrgGrid();
    if (zv::TOrgRec* shown = card->org(); shown && shown->OrgID == rec.OrgID) {
        WriteOrgValues(*shown, values);
        card->refresh();
    }
}

void TSalesPadDM::EditHolding(QTreeWidgetItem* Node)
{
    if (TInputSeansData* w = activeInput())
        EditOrganisation(w, Node, true);
}

void TSalesPadDM::EditOrg(QTreeWidgetItem* Node)
{
    if (TInputSeansData* w = activeInput())
        EditOrganisation(w, Node, false);
}

// Deletes a node with everything below it. A selection inside it moves first, without
// asking, as the platform's tree moves it: to the next sibling, else the previous one, else
// the parent; the cards follow it.
static void DeleteNode(TInputSeansData* w, QTreeWidgetItem* Node)
{
    sales::TOrgTree* tree = w->OrgTree();
    TAskingSelectionModel::TQuiet quiet(tree->askingModel());
    bool inside = false;
    for (QTreeWidgetItem* p = tree->currentItem(); p && !inside; p = p->parent())
        inside = p == Node;
    if (inside) {
        QTreeWidgetItem* parent = Node->parent();
        const int row = parent ? parent->indexOfChild(Node) : tree->indexOfTopLevelItem(Node);
        const int count = parent ? parent->childCount() : tree->topLevelItemCount();
        auto at = [&](int i) { return parent ? parent->child(i) : tree->topLevelItem(i); };
        QTreeWidgetItem* next = row + 1 < count ? at(row + 1) : row > 0 ? at(row - 1) : parent;
        tree->setCurrentItem(next);
    }
    delete Node;
}

static void DeleteOrganisation(TInputSeansData* w, QTreeWidgetItem* Node, bool holding)
{
    TOrgTreeItem* item = NodeItem(Node);
    if (!item || !item->org())
        return;
    const zv::TOrgRec rec = *item->org();
    const QString question =
        holding ? u8("ВНИМАНИЕ!!!\r\nБудет удалена информация о киносети ") + rec.OrgName +
                      u8(",\r\nее кинотеатрах, кинозалах, сеансах, \r\nпроданных билетах и "
                         "результатах обработки XML файлов")
                : u8("ВНИМАНИЕ!!!\r\nБудет удалена информация о кинотеатре ") + rec.OrgName +
                      u8(",\r\nего кинозалах, сеансах, проданных билетах и результатах обработки "
                         "XML файлов");
    if (!zv::MessageBox::question(w, question))
        return;
    try {
        DeleteOrg(Db(w), Write(w), rec.OrgID);
    } catch (const zv::TFbError& e) {
        ShowRefusal(w, e);
        return;
    }
    DeleteNode(w, Node);
    // The card no longer shows what is gone (it shows the new selection's, if any).
    zv::TRecordCard* card = holding ? w->HoldingGrid() : w->OrgGrid();
    if (const zv::TOrgRec* shown = card->org(); shown && shown->OrgID == rec.OrgID)
        card->clear();
}

void TSalesPadDM::DelHolding(QTreeWidgetItem* Node)
{
    if (TInputSeansData* w = activeInput())
        DeleteOrganisation(w, Node, true);
}

void TSalesPadDM::DelOrg(QTreeWidgetItem* Node)
{
    if (TInputSeansData* w = activeInput())
        DeleteOrganisation(w, Node, false);
}

// ---- holding membership ----

void TSalesPadDM::actnInclToHoldingExecute()
{
    RunOnTarget(FOwner->application(), activeInput(), TStructAction::InclToHolding,
                [this](QTreeWidgetItem* n) { IncludeOrg(n); });
}

void TSalesPadDM::actnExclFromHoldingExecute()
{
    RunOnTarget(FOwner->application(), activeInput(), TStructAction::ExclFromHolding,
                [this](QTreeWidgetItem* n) { ExcludeOrg(n); });
}

void TSalesPadDM::IncludeOrg(QTreeWidgetItem* Node)
{
    TInputSeansData* w = activeInput();
    TOrgTreeItem* item = NodeItem(Node);
    if (!w || !item || !item->org())
        return;
    const zv::TOrgRec rec = *item->org();
    if (rec.ParentID != -1) {
        zv::MessageBox::error(w, u8("Кинотеатр \r\n") + rec.OrgName + u8("\r\nуже принадлежит киносети"));
        return;
    }
    THList dlg(FOwner->application()->mainWindow());
    dlg.FDB = w->FDB();
    dlg.trRead = w->trRead();
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The root level is read anew: unsaved sales would go.
    if (!w->MayDiscardSales())
        return;
    try {
        IncludeToHolding(Db(w), Write(w), rec.OrgID, dlg.Result);
        w->GetOrgList(-1);
    } catch (const zv::TFbError& e) {
        ShowRefusal(w, e);
    }
}

void TSalesPadDM::ExcludeOrg(QTreeWidgetItem* Node)
{
    TInputSeansData* w = activeInput();
    TOrgTreeItem* item = NodeItem(Node);
    if (!w || !item || !item->org())
        return;
    if (!w->MayDiscardSales())
        return;
    try {
        ExcludeFromHolding(Db(w), Write(w), item->org()->OrgID);
        w->GetOrgList(-1);
    } catch (const zv::TFbError& e) {
        ShowRefusal(w, e);
    }
}

// ---- rooms ----

void TSalesPadDM::actnAddRoomExecute()
{
    RunOnTarget(FOwner->application(), activeInput(), TStructAction::AddRoom,
                [this](QTreeWidgetItem* n) { AddRoom(n); });
}

void TSalesPadDM::actnEditRoomExecute()
{
    RunOnTarget(FOwner->application(), activeInput(), TStructAction::EditRoom,
                [this](QTreeWidgetItem* n) { EditRoom(n); });
}

void TSalesPadDM::actnDelRoomExecute()
{
    RunOnTarget(FOwner->application(), activeInput(), TStructAction::DelRoom,
                [this](QTreeWidgetItem* n) { DelRoom(n); });
}

void TSalesPadDM::AddRoom(QTreeWidgetItem* Node)
{
    TInputSeansData* w = activeInput();
    TOrgTreeItem* cinema = NodeItem(Node);
    if (!w || !cinema || !cinema->org())
        return;
    TRoom dlg(FOwner->application()->mainWindow());
    dlg.OrgName = cinema->org()->OrgName;
    if (dlg.exec() != QDialog::Accepted)
        return;
    std::int32_t id = 0;
    try {
        id = InsertRoom(Db(w), Write(w), cinema->org()->OrgID, dlg.Values);
    } catch (const zv::TFbError& e) {
        ShowRefusal(w, e);
        return;
    }
    // A collapsed cinema loads its rooms, the new one among them, as it expands.
    if (!Node->isExpanded()) {
        Node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        w->OrgTree()->expandItem(Node);
        if (TOrgTreeItem* loaded = ChildWithID(Node, id)) {
            SelectNew(w, loaded);
            return;
        }
    }
    zv::TRoomRec rec = RoomRecOf(id, dlg.Values);
    const QString text = rec.RoomName;
    TOrgTreeItem* item = AppendNode(w->OrgTree(), Node, {nkRoom, std::move(rec)}, text, false);
    SelectNew(w, item);
}

void TSalesPadDM::EditRoom(QTreeWidgetItem* Node)
{
    TInputSeansData* w = activeInput();
    TOrgTreeItem* item = NodeItem(Node);
    TOrgTreeItem* cinema = NodeItem(Node ? Node->parent() : nullptr);
    if (!w || !item || !item->room())
        return;
    zv::TRoomRec& rec = *item->room();
    TRoom dlg(FOwner->application()->mainWindow());
    dlg.setWindowTitle(u8("Редактирование данных кинозала"));
    dlg.Mode = 1;
    dlg.OrgName = cinema && cinema->org() ? cinema->org()->OrgName : QString();
    // From the stored name: the record's cut copy would cut it.
    dlg.Values = ReadRoomValues(Db(w), Read(w), rec.RoomID)
                     .value_or(TRoomValues{rec.RoomName, static_cast<std::int16_t>(rec.LineX),
                                           static_cast<std::int16_t>(rec.LineY)});
    if (dlg.exec() != QDialog::Accepted)
        return;
    try {
        UpdateRoom(Db(w), Write(w), rec.RoomID, dlg.Values,
                   cinema && cinema->org() ? cinema->org()->OrgID : -1);
    } catch (const zv::TFbError& e) {
        ShowRefusal(w, e);
        return;
    }
    rec = RoomRecOf(rec.RoomID, dlg.Values);
    Node->setText(0, dlg.Values.RoomName);
    if (zv::TRoomRec* shown = w->RoomGrid()->room(); shown && shown->RoomID == rec.RoomID) {
        *shown = rec;
        w->RoomGrid()->refresh();
    }
}

void TSalesPadDM::DelRoom(QTreeWidgetItem* Node)
{
    TInputSeansData* w = activeInput();
    TOrgTreeItem* item = NodeItem(Node);
    if (!w || !item || !item->room())
        return;
    const zv::TRoomRec rec = *item->room();
    if (!zv::MessageBox::question(w, u8("ВНИМАНИЕ!!!\r\nБудет удалена информация о кинозале ") +
                                         rec.RoomName +
                                         u8("\r\nего сеансах, проданных билетах и результатах "
                                            "обработки XML файлов")))
        return;
    try {
        DeleteRoom(Db(w), Write(w), rec.RoomID);
    } catch (const zv::TFbError& e) {
        ShowRefusal(w, e);
        return;
    }
    DeleteNode(w, Node);
}

// ---- seances ----

void TSalesPadDM::actnNewSeansExecute()
{
    Guarded(FOwner->application(), [&] {
        TInputSeansData* w = activeInput();
        if (!w)
            return;
        OnTarget(w, TStructAction::NewSeans, [&](QTreeWidgetItem* roomNode) {
            QTreeWidgetItem* s = w->OrgTree()->currentItem();
            TOrgTreeItem* room = NodeItem(roomNode);
            TOrgTreeItem* cinema = NodeItem(roomNode->parent());
            if (!room || !room->room())
                return;
            // From a room the picker starts now; from a day or a seance at that day.
            zv::TDateTime start = zv::NowDateTime();
            TOrgTreeItem* selected = NodeItem(s);
            if (selected && selected->day())
                start = selected->day()->SeansDate;
            else if (TOrgTreeItem* day = NodeItem(s->parent()); selected && selected->seans() && day && day->day())
                start = day->day()->SeansDate;

            TNewSeans dlg(FOwner->application()->mainWindow());
            dlg.OrgName = cinema && cinema->org() ? cinema->org()->OrgName : QString();
            dlg.RoomName = room->room()->RoomName;
            dlg.SeansDate = start;
            if (dlg.exec() != QDialog::Accepted)
                return;
            TNewSeansValues values;
            values.SeansDate = dlg.SeansDate;
            values.SeansKind = dlg.SeansKind;
            values.FilmName = dlg.FilmName;
            values.UDNumber = dlg.UDNumber;
            values.ListFilms = dlg.ListFilms;
            values.ListUDs = dlg.ListUDs;
            std::int64_t id = 0;
            try {
                id = InsertSeans(Db(w), Write(w), room->room()->RoomID, values);
            } catch (const zv::TFbError& e) {
                ShowRefusal(w, e);
                return;
            }
            // Stored; showing it moves the selection, which drops unsaved sales.
            if (!w->MayDiscardSales())
                return;
            SelectSeans(FindOrCreateDay(roomNode, values.SeansDate), id);
        });
    });
}

QTreeWidgetItem* TSalesPadDM::FindOrCreateDay(QTreeWidgetItem* RoomNode, zv::TDateTime ADate)
{
    TInputSeansData* w = activeInput();
    TOrgTreeItem* room = NodeItem(RoomNode);
    if (!w || !room || !room->room())
        return nullptr;
    sales::TOrgTree* tree = w->OrgTree();
    RoomNode->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    if (!RoomNode->isExpanded())
        tree->expandItem(RoomNode);
    const QString day = zv::DateText(ADate);
    for (int i = 0; i < RoomNode->childCount(); ++i) {
        TOrgTreeItem* c = NodeItem(RoomNode->child(i));
        if (!c || !c->day() || zv::DateText(c->day()->SeansDate) != day)
            continue;
        if (!c->isExpanded()) {
            tree->expandItem(c);
        } else {
            // An open day is read again so that the new seance shows under it. Unsaved sales
            // of a seance of that day are not dropped without asking.
            bool selectionBelow = false;
            for (QTreeWidgetItem* p = tree->currentItem(); p; p = p->parent())
                selectionBelow = selectionBelow || p->parent() == c;
            if (selectionBelow && !w->MayDiscardSales())
                return nullptr;
            w->GetSeansList(c, -1);
        }
        return c;
    }
    zv::TDateRec rec;
    rec.RoomID = room->room()->RoomID;
    rec.SeansDate = ADate;
    TOrgTreeItem* item = AppendNode(tree, RoomNode, {nkDay, rec}, zv::ShortDateText(ADate), true);
    tree->expandItem(item);
    return item;
}

void TSalesPadDM::SelectSeans(QTreeWidgetItem* DayNode, std::int64_t SeansID)
{
    TInputSeansData* w = activeInput();
    if (!w || !DayNode)
        return;
    if (TOrgTreeItem* s = ChildWithID(DayNode, SeansID); s && s->seans())
        w->OrgTree()->setCurrentItem(s);
}

// The nodes selected, in the order they were selected; a single node is the current one.
static QList<QTreeWidgetItem*> SelectedNodes(sales::TOrgTree* tree)
{
    QList<QTreeWidgetItem*> nodes = tree->selectedItems();
    if (nodes.size() < 2) {
        nodes.clear();
        if (QTreeWidgetItem* c = tree->currentItem())
            nodes.append(c);
    }
    return nodes;
}

// A seance deletion: how a node is judged, the questions, and the rows it deletes.
struct TSeansDeletion {
    TActionTarget (*target)(const TNodePlace* place, bool single);
    QString questionOne;
    QString questionSeveral;
    // Deletes the node's rows; a refusal of the database raises.
    std::function<void(TOrgTreeItem*)> deleteRows;
    // A day left without seances goes too.
    bool dropEmptyParent;
};

// One question (for one node after its place is checked, for several whatever they are),
// then every node from the last selected to the first, each in a transaction of its own. A
// node an earlier deletion took with it is passed over; a refusal ends the walk.
static void DeleteSelectedNodes(TInputSeansData* w, const TSeansDeletion& d)
{
    const QList<QTreeWidgetItem*> nodes = SelectedNodes(w->OrgTree());
    const bool single = nodes.size() < 2;
    if (single) {
        const TNodePlace place = nodes.isEmpty() ? TNodePlace{} : PlaceOfItem(nodes.first());
        const TActionTarget t = d.target(nodes.isEmpty() ? nullptr : &place, true);
        if (t.outcome == TActionTarget::Message)
            zv::MessageBox::error(w, t.message);
        if (t.outcome != TActionTarget::Act || !zv::MessageBox::question(w, d.questionOne))
            return;
    } else if (!zv::MessageBox::question(w, d.questionSeveral)) {
        return;
    }
    QSet<QTreeWidgetItem*> gone;
    for (auto it = nodes.crbegin(); it != nodes.crend(); ++it) {
        // A termination signal while a box was open closed the window and emptied its tree:
        // the program ends, nothing more is deleted.
        if (zv::Terminating())
            return;
        QTreeWidgetItem* n = *it;
        if (gone.contains(n))
            continue;
        const TNodePlace place = PlaceOfItem(n);
        const TActionTarget t = d.target(&place, single);
        if (t.outcome == TActionTarget::Message && !single)
            zv::MessageBox::error(w, t.message);
        if (t.outcome != TActionTarget::Act)
            continue;
        try {
            d.deleteRows(NodeItem(n));
        } catch (const zv::TFbError& e) {
            ShowRefusal(w, e);
            return;
        }
        QTreeWidgetItem* parent = n->parent();
        CollectSubtree(n, gone);
        DeleteNode(w, n);
        if (d.dropEmptyParent && parent && parent->childCount() == 0) {
            CollectSubtree(parent, gone);
            DeleteNode(w, parent);
        }
    }
}

void TSalesPadDM::actnDelSeansExecute()
{
    Guarded(FOwner->application(), [&] {
        TInputSeansData* w = activeInput();
        if (!w)
            return;
        DeleteSelectedNodes(
            w, {&DelSeansTarget,
                u8("ВНИМАНИЕ!!!\r\nБудет удален текущий сеанс,\r\nбилеты, проданные на этот сеанс, "
                   "XML файл, связанный с текущим сеансом,\r\nрезультаты обработки XML файла\r\n"
                   "Продолжить?"),
                u8("ВНИМЕНИЕ!!!\r\nБудут удалены выделенные сеансы и билеты,\r\nпроданные на эти "
                   "сеансы. А также XML файлы, связанные с этими сеансами\r\nи результаты обработки "
                   "XML файлов\r\nПродолжить?"),
                [w](TOrgTreeItem* n) { DeleteSeans(Db(w), Write(w), n->seans()->SeansID); }, true});
    });
}

void TSalesPadDM::actnDelSeansesPerDayExecute()
{
    Guarded(FOwner->application(), [&] {
        TInputSeansData* w = activeInput();
        if (!w)
            return;
        DeleteSelectedNodes(
            w, {[](const TNodePlace* place, bool) { return DelDayTarget(place); },
                u8("ВНИМАНИЕ!!!\r\nБудут удалены сеансы за выбранный день,\r\nбилеты, проданные на "
                   "эти сеансы, XML файлы, связанные с этими сеансами,\r\nрезультаты обработки XML "
                   "файлов\r\nПродолжить?"),
                u8("ВНИМЕНИЕ!!!\r\nБудут удалены сеансы за выбранные дни, билеты,\r\nпроданные на "
                   "эти сеансы. А также XML файлы, связанные с этими сеансами\r\nи результаты "
                   "обработки XML файлов\r\nПродолжить?"),
                [w](TOrgTreeItem* n) {
                    DeleteSeansesPerDay(Db(w), Write(w), n->day()->RoomID, n->day()->SeansDate);
                },
                false});
    });
}

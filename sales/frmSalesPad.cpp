/*
 * Builds and drives the ticket-sales child window. A toolbar holds the data module's menus, the
 * tree sits on the left, and four record cards above the ticket grid sit on the right. Tree levels
 * load lazily: expanding a node runs the loader that ExpandLoadFor picks, and that loader inserts
 * its nodes in one go through a TNodeBatch; collapsing a node deletes its children. A selection
 * change goes through ShowNodeOnCards to the card setters from the top down, and FDeferGridReset
 * makes the grid reset happen only once. Unsaved sales are guarded by MayDiscardSales, which runs
 * before the selection moves and inside MayCollapse before a collapse.
 */
#include "sales/frmSalesPad.h"

#include "common/database.h"
#include "common/dialogs.h"
#include "common/settings.h"
#include "sales/salesData.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QResizeEvent>

using namespace sales;

namespace {

QString u8(const char* s)
{
    return QString::fromUtf8(s);
}

// Thrown by db() and read() when no connection or read transaction is set, so a loader stops
// before any query.
class TNoConnection : public std::runtime_error {
public:
    TNoConnection() : std::runtime_error("Database not connected") {}
};

QWidget* whitePanel(const char* name)
{
    auto* w = new QWidget;
    w->setObjectName(QString::fromLatin1(name));
    // Auto-filling the background is what makes the white Window colour of the palette actually
    // paint.
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, Qt::white);
    w->setPalette(pal);
    return w;
}

// A group box that its card fills below the title: the box is 18 pixels higher than the
// card's node, 16 of them above it.
class TCardBox : public QGroupBox {
public:
    using QGroupBox::QGroupBox;
    QWidget* card = nullptr;

protected:
    // After the group box handles its resize, the card is inset 2 pixels on each side. With
    // kCardBoxExtra at 18, a 70-high box places the card at y 16 with a height of 52.
    void resizeEvent(QResizeEvent* event) override
    {
        QGroupBox::resizeEvent(event);
        // card is null until cardBox links it, so resizes before that point leave nothing to
        // place.
        if (card)
            card->setGeometry(2, zv::kCardBoxExtra - 2, width() - 4, height() - zv::kCardBoxExtra);
    }
};

} // namespace

TInputSeansData::TInputSeansData(IHostApplication* app, QWidget* parent)
    : TChildWindow(app, parent), FDM(std::make_unique<TSalesPadDM>(this))
{
    setObjectName(QStringLiteral("InputSeansData"));
    setWindowTitle(u8("Ввод данных по сеансам о продаже билетов"));
    FTreeImage = TreeImages();

    auto* client = new QWidget;
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Toolbar: one drop-down per popup menu of the data module.
    FToolBar = new QToolBar(client);
    FToolBar->setObjectName(QStringLiteral("AdvToolBar1"));
    FToolBar->setFixedHeight(30);
    FToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const std::pair<const char*, QMenu*> buttons[] = {{"Киносети", FDM->ppHoldings},
                                                      {"Кинотеатры", FDM->ppOrg},
                                                      {"Кинозалы", FDM->ppRoom},
                                                      {"Сеансы", FDM->ppSeans},
                                                      {"Билеты", FDM->ppTickets}};
    bool first = true;
    for (const auto& [caption, menu] : buttons) {
        // A separator goes between buttons, never before the first one.
        if (!first)
            FToolBar->addSeparator();
        first = false;
        auto* b = new QToolButton(FToolBar);
        b->setText(u8(caption));
        b->setMenu(menu);
        // InstantPopup opens the menu on a plain click, since the buttons have no action of their
        // own.
        b->setPopupMode(QToolButton::InstantPopup);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        FToolBar->addWidget(b);
    }
    layout->addWidget(FToolBar);

    FSplitter = new QSplitter(Qt::Horizontal, client);
    FSplitter->setObjectName(QStringLiteral("AdvSplitter1"));
    FSplitter->setChildrenCollapsible(false);

    // Left: the tree under its caption.
    QWidget* left = whitePanel("AdvPanel1");
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    auto* caption = new QLabel(u8("Киносеть/Кинотеатр/кинозал/дата/сеансы"), left);
    caption->setObjectName(QStringLiteral("Label1"));
    caption->setAlignment(Qt::AlignCenter);
    caption->setFixedHeight(16);
    QFont cf = caption->font();
    cf.setPixelSize(13);
    caption->setFont(cf);
    leftLayout->addWidget(caption);
    FOrgTree = new TOrgTree(left);
    leftLayout->addWidget(FOrgTree);
    FSplitter->addWidget(left);

    // Right: the four cards above the tickets.
    QWidget* right = whitePanel("AdvPanel2");
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    // Each card gets a fixed-height TCardBox and its own context menu, raised at the click point
    // under Guarded so that an exception is handled there.
    auto cardBox = [&](const char* title, zv::TRecordCard::Kind kind, const char* name, int height, QMenu* popup) {
        auto* box = new TCardBox(u8(title), right);
        box->setFixedHeight(height);
        auto* card = new zv::TRecordCard(kind, QString::fromLatin1(name), box);
        box->card = card;
        card->setBox(box);
        card->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(card, &QWidget::customContextMenuRequested, this, [this, card, popup](const QPoint& pos) {
            Guarded(application(), [&] { popup->popup(card->mapToGlobal(pos)); });
        });
        rightLayout->addWidget(box);
        return card;
    };
    using Kind = zv::TRecordCard::Kind;
    FHoldingGrid = cardBox("Киносеть", Kind::Org, "HoldingGrid", 70, FDM->ppHoldings);
    FOrgGrid = cardBox("Кинотеатр", Kind::Org, "OrgGrid", 70, FDM->ppOrg);
    FRoomGrid = cardBox("Зал", Kind::Room, "RoomGrid", 54, FDM->ppRoom);
    FSeansGrid = cardBox("Сеанс", Kind::Seans, "SeansGrid", 86, FDM->ppSeans);
    FTicketsBox = new QGroupBox(u8("Билеты"), right);
    FTicketsBox->setObjectName(QStringLiteral("TicketsBox"));
    auto* tl = new QVBoxLayout(FTicketsBox);
    tl->setContentsMargins(2, 0, 2, 2);
    FTGrid = new sales::TGrid(FTicketsBox);
    FTGrid->setLayoutFile(TicketLayoutPath(app->exeName()));
    // The flag is read from the settings file each time the grid asks, not once at start-up.
    FTGrid->setUseBlankSource([this] { return UseBlank(settingsFile()); });
    FTGrid->setErrorDisplay([this](const std::exception& e) { application()->showException(e); });
    FTGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FTGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        Guarded(application(), [&] { FDM->ppTickets->popup(FTGrid->viewport()->mapToGlobal(pos)); });
    });
    tl->addWidget(FTGrid, 1);
    rightLayout->addWidget(FTicketsBox, 1);
    FSplitter->addWidget(right);
    // Only the right pane takes extra width; the initial sizes sum to 1011, the client width used
    // in resize.
    FSplitter->setStretchFactor(1, 1);
    FSplitter->setSizes({281, 730});
    layout->addWidget(FSplitter, 1);
    setWidget(client);
    resize(1011 + 8, 721 + 30);

    // Tree: the loaders on expansion, the question before the selection moves or a node
    // collapses, the cards after the selection moved.
    FOrgTree->askingModel()->mayMove = [this](const QModelIndex&) { return MayDiscardSales(); };
    FOrgTree->mayCollapse = [this](QTreeWidgetItem* n) { return MayCollapse(n); };
    // Every tree handler runs under Guarded, so an error in a loader is reported instead of
    // leaving the signal.
    connect(FOrgTree, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* n) { Guarded(application(), [&] { OrgTreeExpanding(n); }); });
    connect(FOrgTree, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem* n) { Guarded(application(), [&] { OrgTreeCollapsing(n); }); });
    connect(FOrgTree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* n) { Guarded(application(), [&] { OrgTreeChange(n); }); });
    FOrgTree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FOrgTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        Guarded(application(), [&] { FDM->ppOrgTree->popup(FOrgTree->viewport()->mapToGlobal(pos)); });
    });

    FMenus = FDM->BuildChildMenu(this);
    Guarded(application(), [&] {
        // The hide-reset state is restored from the settings before the grid is first put into its
        // cleared state.
        FDM->actnHideReset->setChecked(ReadHideReset(settingsFile()));
        ClearTicketGrid();
    });
}

TInputSeansData::~TInputSeansData()
{
    // Items go before the data module whose actions they may still reach.
    if (FOrgTree) {
        // The quiet model and blocked signals stop clear() from asking the question or reaching
        // ShowNodeOnCards while the window is being torn down.
        TAskingSelectionModel::TQuiet quiet(FOrgTree->askingModel());
        FOrgTree->blockSignals(true);
        FOrgTree->clear();
    }
}

QString TInputSeansData::UnsavedQuestion()
{
    return u8("ВНИМАНИЕ!!!\r\nДанные о продажах не сохранены. Продолжить?");
}

QString TInputSeansData::settingsFile() const
{
    return zv::SettingsFileName(application()->exeName());
}

zv::TDatabase& TInputSeansData::db() const
{
    if (!FFDB)
        throw TNoConnection();
    return *FFDB;
}

zv::TTransaction& TInputSeansData::read() const
{
    if (!FtrRead)
        throw TNoConnection();
    return *FtrRead;
}

bool TInputSeansData::MayDiscardSales()
{
    // With no unsaved sales, nothing is asked. A No answer keeps the mark, while Yes clears it so
    // that later checks in the same move stay silent.
    if (!ticketsModified())
        return true;
    if (!zv::MessageBox::question(this, UnsavedQuestion()))
        return false;
    setTicketsModified(false);
    return true;
}

void TInputSeansData::beforeClose()
{
    // Clearing under the quiet model keeps the closing tree from asking the unsaved question
    // again.
    TAskingSelectionModel::TQuiet quiet(FOrgTree->askingModel());
    FOrgTree->clear();
}

void TInputSeansData::InitFirstData()
{
    // The ticket types and sections are read before the root level, whose first node then becomes
    // selected.
    LoadTicketTypes();
    LoadSections();
    GetOrgList(-1);
}

void TInputSeansData::GetNonStopFilms(zv::TNonStopList& List, std::int64_t SeansID)
{
    zv::TNonStopList films = zv::ReadNonStopFilms(db(), read(), SeansID);
    // The films are appended, so entries already in List stay in front of them.
    List.insert(List.end(), films.begin(), films.end());
}

// ---- tree loaders ----

TOrgTreeItem* TInputSeansData::makeNode(TNodeRec rec, const QString& text, bool children)
{
    const int kind = rec.LevelType;
    auto* item = new TOrgTreeItem(std::move(rec));
    item->setText(0, text);
    // A LevelType outside the image list gives a node without an icon.
    if (kind >= 0 && kind < FTreeImage.size())
        item->setIcon(0, FTreeImage.at(kind));
    // ShowIndicator makes a node expandable before its children are loaded, which is what makes
    // expanding run the loader.
    item->setChildIndicatorPolicy(children ? QTreeWidgetItem::ShowIndicator
                                           : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    return item;
}

QString TInputSeansData::NodeText(const TNodeRec& rec)
{
    // Only these four record alternatives produce text; any other yields an empty string.
    if (const auto* org = std::get_if<zv::TOrgRec>(&rec.LevelData))
        return org->OrgName;
    if (const auto* room = std::get_if<zv::TRoomRec>(&rec.LevelData))
        return room->RoomName;
    if (const auto* day = std::get_if<zv::TDateRec>(&rec.LevelData))
        return zv::ShortDateText(day->SeansDate);
    if (const auto* seans = std::get_if<zv::TSeansRec>(&rec.LevelData))
        return zv::TimeText(seans->SeansTime);
    return {};
}

TOrgTreeItem* TInputSeansData::AddTreeNode(QTreeWidgetItem* parent, TNodeRec rec, bool children)
{
    const QString text = NodeText(rec);
    TOrgTreeItem* item = makeNode(std::move(rec), text, children);
    insertNodes(parent, {item}, nullptr);
    return item;
}

void TInputSeansData::insertNodes(QTreeWidgetItem* parent, const QList<QTreeWidgetItem*>& items,
                                  QTreeWidgetItem* selected)
{
    // In one go: the view takes the whole level at once.
    if (parent)
        parent->addChildren(items);
    else
        FOrgTree->addTopLevelItems(items);
    // The requested node is selected through the quiet model, so no unsaved question is asked.
    if (selected)
        selectQuietly(selected);
}

void TInputSeansData::selectQuietly(QTreeWidgetItem* Node)
{
    TAskingSelectionModel::TQuiet quiet(FOrgTree->askingModel());
    FOrgTree->setCurrentItem(Node);
}

void TInputSeansData::deleteChildren(QTreeWidgetItem* Node)
{
    // A childless or null node needs nothing, not even the quiet scope.
    if (!Node || Node->childCount() == 0)
        return;
    TAskingSelectionModel::TQuiet quiet(FOrgTree->askingModel());
    // The selection never stays on a node that goes.
    for (QTreeWidgetItem* c = FOrgTree->currentItem(); c; c = c->parent())
        if (c->parent() == Node) {
            FOrgTree->setCurrentItem(Node);
            break;
        }
    // The children leave the tree before they are deleted.
    const QList<QTreeWidgetItem*> children = Node->takeChildren();
    qDeleteAll(children);
}

// The nodes of one level as a loader reads them: put into the tree in one go when the read
// ends, also when an error ends it, so that what was read stays.
class TInputSeansData::TNodeBatch {
public:
    TNodeBatch(TInputSeansData* w, QTreeWidgetItem* parent) : FW(w), FParent(parent) {}
    // The destructor also runs while an exception unwinds from a reader, which is what keeps a
    // partly read level in the tree.
    ~TNodeBatch() { FW->insertNodes(FParent, FAdded, FSelected); }
    TNodeBatch(const TNodeBatch&) = delete;
    TNodeBatch& operator=(const TNodeBatch&) = delete;

    void add(TNodeRec rec, const QString& text, bool children, bool select)
    {
        FAdded.append(FW->makeNode(std::move(rec), text, children));
        if (select)
            FSelected = FAdded.last();
    }
    // An organisation: a holding or a cinema by its type.
    void addOrg(zv::TOrgRec&& org, bool children, std::int32_t SelectID)
    {
        // Only positive ids can match, so -1 or 0 selects nothing.
        const bool select = SelectID > 0 && org.OrgID == SelectID;
        const QString text = org.OrgName;
        // The node's kind comes from the record itself, so holdings and cinemas can share one
        // level.
        const int kind = org.isHolding() ? nkHolding : nkCinema;
        add({kind, std::move(org)}, text, children, select);
    }
    QTreeWidgetItem* selected() const { return FSelected; }

private:
    TInputSeansData* FW;
    QTreeWidgetItem* FParent;
    QList<QTreeWidgetItem*> FAdded;
    QTreeWidgetItem* FSelected = nullptr;
};

void TInputSeansData::GetOrgList(std::int32_t SelectID)
{
    // Counted on each call, also when the read then fails.
    ++FLoadCount;
    TAskingSelectionModel::TQuiet quiet(FOrgTree->askingModel());
    if (FOrgTree->topLevelItemCount() > 0)
        FOrgTree->clear();
    // With nothing asked for, the first root node is selected once the level is in.
    auto selectFirst = qScopeGuard([this] {
        if (!FOrgTree->currentItem() && FOrgTree->topLevelItemCount() > 0)
            FOrgTree->setCurrentItem(FOrgTree->topLevelItem(0));
    });
    TNodeBatch batch(this, nullptr);
    ReadOrgList(db(), read(), [&](zv::TOrgRec&& org, int child) { batch.addOrg(std::move(org), child != 0, SelectID); });
}

void TInputSeansData::GetHoldingOrgs(QTreeWidgetItem* Node, std::int32_t SelectID)
{
    TOrgTreeItem* holding = NodeItem(Node);
    // A node that carries no organisation is neither counted nor read.
    if (!holding || !holding->org())
        return;
    ++FLoadCount;
    deleteChildren(Node);
    TNodeBatch batch(this, Node);
    ReadHoldingOrgs(db(), read(), holding->org()->OrgID,
                    [&](zv::TOrgRec&& org, int child) { batch.addOrg(std::move(org), child > 0, SelectID); });
}

void TInputSeansData::GetRoomList(QTreeWidgetItem* Node, std::int32_t SelectID)
{
    TOrgTreeItem* cinema = NodeItem(Node);
    if (!cinema || !cinema->org())
        return;
    ++FLoadCount;
    deleteChildren(Node);
    TNodeBatch batch(this, Node);
    ReadRoomList(db(), read(), cinema->org()->OrgID, [&](zv::TRoomRec&& room, int seanses) {
        const bool select = SelectID > 0 && room.RoomID == SelectID;
        const QString text = room.RoomName;
        batch.add({nkRoom, std::move(room)}, text, seanses != 0, select);
    });
}

void TInputSeansData::GetDateList(QTreeWidgetItem* Node, const QString& SelectDate)
{
    TOrgTreeItem* room = NodeItem(Node);
    if (!room || !room->room())
        return;
    ++FLoadCount;
    deleteChildren(Node);
    TNodeBatch batch(this, Node);
    // The format is fetched once per level. SelectDate must be in this same short-date format to
    // match a node's text.
    const QString format = zv::ShortDateFormat();
    ReadDateList(db(), read(), room->room()->RoomID, [&](zv::TDateRec&& day) {
        const QString text = zv::ShortDateText(day.SeansDate, format);
        // Every day node is expandable, and its seances load when it is expanded.
        batch.add({nkDay, std::move(day)}, text, true, !SelectDate.isEmpty() && text == SelectDate);
    });
}

void TInputSeansData::GetSeansList(QTreeWidgetItem* Node, std::int64_t SelectSeansID)
{
    TOrgTreeItem* dayItem = NodeItem(Node);
    if (!dayItem || !dayItem->day())
        return;
    ++FLoadCount;
    deleteChildren(Node);
    const zv::TDateRec day = *dayItem->day();
    TNodeBatch batch(this, Node);
    const QString separator = zv::TimeSeparator();
    ReadSeansList(db(), read(), day, [&](zv::TSeansRec&& s) {
        const bool select = SelectSeansID > 0 && s.SeansID == SelectSeansID;
        const QString text = zv::TimeText(s.SeansTime, separator);
        // Seance nodes get no indicator; their tickets load when they are selected.
        batch.add({nkSeans, std::move(s)}, text, false, select);
    });
}

// ---- tree handlers ----

void TInputSeansData::OrgTreeExpanding(QTreeWidgetItem* Node)
{
    // The expandItem call in OrgTreeCollapsing emits itemExpanded; this guard keeps that call from
    // reloading the level.
    if (FReexpanding)
        return;
    TOrgTreeItem* item = NodeItem(Node);
    if (!item)
        return;
    // ExpandLoadFor picks the loader from the node's depth and kind. The loaders are passed no
    // selection, so the current node is kept.
    switch (ExpandLoadFor(NodeDepth(Node), item->kind())) {
    case TExpandLoad::HoldingOrgs:
        GetHoldingOrgs(Node, -1);
        break;
    case TExpandLoad::RoomList:
        GetRoomList(Node, -1);
        break;
    case TExpandLoad::DateList:
        GetDateList(Node, QString());
        break;
    case TExpandLoad::SeansList:
        GetSeansList(Node, -1);
        break;
    case TExpandLoad::Tickets:
        if (item->seans())
            LoadTickets(item->seans()->SeansID);
        break;
    case TExpandLoad::None:
        break;
    }
}

void TInputSeansData::OrgTreeCollapsing(QTreeWidgetItem* Node)
{
    if (FReexpanding)
        return;
    // A collapse by the operator that did not pass the question (the tree asks first for the
    // ways it knows) is undone when the answer is No; collapses the code makes never ask.
    if (FOrgTree->operatorAction() && !FOrgTree->collapseAgreed() && !MayCollapse(Node)) {
        FReexpanding = true;
        FOrgTree->expandItem(Node);
        FReexpanding = false;
        return;
    }
    // The cards follow the selection only: when it was below the node it moves onto the
    // node (deleteChildren does that), otherwise the cards stay.
    deleteChildren(Node);
    // The indicator comes back so that a later expand reloads the level.
    Node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
}

bool TInputSeansData::MayCollapse(QTreeWidgetItem* Node)
{
    // The mark is read before MayDiscardSales can clear it. When the selection is not below Node,
    // the grid keeps its rows, so the mark is set again. For example, with unsaved rows in room A,
    // collapsing room B after a Yes leaves the mark on.
    const bool unsaved = ticketsModified();
    if (!MayDiscardSales())
        return false;
    bool holdsSelection = false;
    for (QTreeWidgetItem* p = FOrgTree->currentItem(); p && !holdsSelection; p = p->parent())
        holdsSelection = p->parent() == Node;
    if (unsaved && !holdsSelection)
        setTicketsModified(true); // the unsaved rows stay on screen
    return true;
}

void TInputSeansData::OrgTreeChange(QTreeWidgetItem* Node)
{
    ShowNodeOnCards(Node);
}

void TInputSeansData::ShowNodeOnCards(QTreeWidgetItem* Node)
{
    // A null current node, as after the tree is cleared, empties every card and the grid.
    if (!Node) {
        FHoldingGrid->clear();
        FOrgGrid->clear();
        FRoomGrid->clear();
        FSeansGrid->clear();
        ClearTicketGrid();
        return;
    }
    TOrgTreeItem* item = NodeItem(Node);
    if (!item)
        return;
    const int depth = NodeDepth(Node);
    // An unknown depth and kind pair leaves the cards as they were.
    if (!IsKnownPair(depth, item->kind()))
        return;
    const TCardPlan plan = CardPlanFor(depth, item->kind());
    // From the top card down; each setter empties the cards below its own. The grid is reset
    // (or loaded) once, at the end.
    {
        // The counter is lowered by the scope guard, also when a setter throws. A negative plan
        // entry empties that card instead of setting it.
        ++FDeferGridReset;
        auto undefer = qScopeGuard([this] { --FDeferGridReset; });
        if (plan.holding >= 0)
            SetCurrentHolding(Ancestor(Node, plan.holding));
        else
            FHoldingGrid->clear();
        if (plan.org >= 0)
            SetCurrentOrg(Ancestor(Node, plan.org));
        else
            FOrgGrid->clear();
        if (plan.room >= 0)
            SetCurrentRoom(Ancestor(Node, plan.room));
        else
            FRoomGrid->clear();
    }
    // The seance setter runs after the deferral ends, because it loads the tickets itself.
    // Otherwise a single ClearTicketGrid call resets the grid; for a room node the three setters
    // skip their resets and this call does it once.
    if (plan.seans >= 0) {
        SetCurrentSeans(Node);
    } else {
        FSeansGrid->clear();
        ClearTicketGrid();
    }
}

void TInputSeansData::resetGridBelowCards()
{
    // A setter called outside ShowNodeOnCards, with the counter at 0, resets the grid at once.
    if (FDeferGridReset == 0)
        ClearTicketGrid();
}

// ---- cards ----

void TInputSeansData::emptyCardsBelow(const zv::TRecordCard* card)
{
    bool below = false;
    // The cards are walked from the top down, and only those after `card` are cleared. Passing
    // FOrgGrid clears the room and seance cards and keeps the holding and cinema cards.
    for (zv::TRecordCard* c : {FHoldingGrid, FOrgGrid, FRoomGrid, FSeansGrid}) {
        if (below)
            c->clear();
        below = below || c == card;
    }
    resetGridBelowCards();
}

void TInputSeansData::setOrgCard(zv::TRecordCard* card, QTreeWidgetItem* Node)
{
    // The card is emptied first; a node that carries no organisation leaves it empty.
    card->clear();
    TOrgTreeItem* item = NodeItem(Node);
    if (!item || !item->org())
        return; // the cards below stay as they are
    card->setOrg(*item->org());
    emptyCardsBelow(card);
}

void TInputSeansData::SetCurrentHolding(QTreeWidgetItem* Node)
{
    setOrgCard(FHoldingGrid, Node);
}

void TInputSeansData::SetCurrentOrg(QTreeWidgetItem* Node)
{
    setOrgCard(FOrgGrid, Node);
}

void TInputSeansData::SetCurrentRoom(QTreeWidgetItem* Node)
{
    FRoomGrid->clear();
    TOrgTreeItem* item = NodeItem(Node);
    if (!item || !item->room())
        return;
    FRoomGrid->setRoom(*item->room());
    emptyCardsBelow(FRoomGrid);
}

void TInputSeansData::SetCurrentSeans(QTreeWidgetItem* Node)
{
    FSeansGrid->clear();
    TOrgTreeItem* item = NodeItem(Node);
    if (!item || !item->seans())
        return;
    FSeansGrid->setSeans(*item->seans()); // sizes the box by the film count
    LoadTickets(item->seans()->SeansID);
}

// ---- tickets ----

bool TInputSeansData::ticketsModified() const
{
    return FTGrid->Modified();
}

void TInputSeansData::setTicketsModified(bool value)
{
    FTGrid->setModified(value);
}

void TInputSeansData::ClearTicketGrid()
{
    try {
        // Only layout errors are caught here; any other exception reaches the caller.
        FTGrid->ClearTicketGrid();
    } catch (const ETicketLayoutError& e) {
        // The grid is back in its 2-row state all the same; the cards go on.
        application()->showException(e);
    }
}

void TInputSeansData::LoadTickets(std::int64_t SeansID)
{
    // The spin editors' bounds: the room the seance belongs to.
    const zv::TRoomRec* room = FRoomGrid->room();
    // The grid is handed the window's current connection on every load.
    FTGrid->setDatabase(FFDB, FtrRead);
    // When no room is on its card, the bounds default to 1 by 1; the hide-reset flag comes from
    // its action.
    FTGrid->LoadTickets(SeansID, room ? room->LineX : 1, room ? room->LineY : 1, FDM->actnHideReset->isChecked());
}

void TInputSeansData::LoadTicketTypes()
{
    FTGrid->setDatabase(FFDB, FtrRead);
    FTGrid->LoadTicketTypes();
}

void TInputSeansData::LoadSections()
{
    FTGrid->setDatabase(FFDB, FtrRead);
    FTGrid->LoadSections();
}

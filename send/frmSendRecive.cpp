/*
 * Builds the XML window: a tree of holdings, cinemas, rooms and dates on the left, and on the
 * right three record cards, the session list, the document list with its filter radio group, and a
 * progress meter. The tree fills lazily: InitFirstData reads the top level, each expansion reads a
 * node's children and each collapse drops them. Selecting a node fills the cards for the node and
 * its ancestors, then runLoaders loads sessions and documents for the node's scope, picking the
 * loader family from the data module's checked filter action. The radio group mirrors those
 * actions: choosing an item runs the matching handler in TSendDM, and rgShowRun puts the group
 * back when that fails. The filter read from settings in the constructor is applied at the first
 * activation.
 */
#include "send/frmSendRecive.h"

#include "common/dialogs.h"
#include "common/settings.h"
#include "common/cards.h"
#include "send/sendFormat.h"
#include "send/sendGuard.h"
#include "send/sendModels.h"

#include <QAction>
#include <QButtonGroup>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMdiArea>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QRadioButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

using postpad::TListScope;
using postpad::TNodeKind;
using postpad::TXmlFilter;

namespace {

// The tree's look: a selected node is navy and bold while the tree has the focus; the
// focused selection is cream with a maroon border.
class TRecTreeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const bool selected = opt.state & QStyle::State_Selected;
        // The widget's focus is the tree's, which differs from the item's HasFocus state used for
        // the border.
        const bool focused = opt.widget && opt.widget->hasFocus();
        if (selected) {
            painter->save();
            painter->fillRect(opt.rect, QColor(255, 251, 240));
            if (opt.state & QStyle::State_HasFocus) {
                painter->setPen(QColor(128, 0, 0));
                painter->drawRect(opt.rect.adjusted(0, 0, -1, -1));
            }
            painter->restore();
            // Clearing both flags stops the base class from painting the style's highlight over
            // the custom fill.
            opt.state &= ~QStyle::State_Selected;
            opt.state &= ~QStyle::State_HasFocus;
        }
        opt.palette.setColor(QPalette::Text, selected && focused ? QColor(0, 0, 128) : QColor(0, 0, 0));
        opt.font.setBold(selected && focused);
        QStyledItemDelegate::paint(painter, opt, index);
    }
};

// Report-mode rows with horizontal and vertical grid lines.
class TGridLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        // The lines are drawn after the cell so they stay on top; each cell draws only its right
        // and bottom edges, and its neighbours supply the rest.
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(QColor(208, 208, 208));
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }
};

QWidget* panel(const char* name, QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QGroupBox* groupBox(const char* name, const char* caption, QWidget* parent)
{
    auto* g = new QGroupBox(QString::fromUtf8(caption), parent);
    g->setObjectName(QString::fromLatin1(name));
    return g;
}

// A report-mode list: flat rows, full-row selection, several rows, grid lines, no sorting.
QTreeView* listView(const char* name, QAbstractItemModel* model, QWidget* parent)
{
    auto* v = new QTreeView(parent);
    v->setObjectName(QString::fromLatin1(name));
    v->setModel(model);
    v->setRootIsDecorated(false);
    v->setItemsExpandable(false);
    v->setUniformRowHeights(false);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::ExtendedSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setSortingEnabled(false);
    v->setAllColumnsShowFocus(true);
    v->setWordWrap(false);
    v->setItemDelegate(new TGridLineDelegate(v));
    // Needed for customContextMenuRequested, which the window connects to the data module's
    // popups.
    v->setContextMenuPolicy(Qt::CustomContextMenu);
    QHeaderView* h = v->header();
    h->setStretchLastSection(false);
    h->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter) | Qt::Alignment(Qt::TextWordWrap));
    h->setSectionsMovable(false);
    return v;
}

struct TColumn {
    int width;
    bool fixed;
};

// The position in the list is the column index: {{28, true}, ...} makes column 0 fixed at 28
// pixels; a non-fixed column can be resized by hand.
void setColumns(QTreeView* v, std::initializer_list<TColumn> columns)
{
    int i = 0;
    for (const TColumn& c : columns) {
        v->header()->resizeSection(i, c.width);
        v->header()->setSectionResizeMode(i, c.fixed ? QHeaderView::Fixed : QHeaderView::Interactive);
        ++i;
    }
}

// The row the change event is about: the current row when it is selected, else the first
// selected one; -1 when nothing became selected.
int changedRow(const QTreeView* view, const QItemSelection& selected)
{
    // A change that only deselects gives an empty `selected`, and the handlers then skip it.
    if (selected.isEmpty())
        return -1;
    const QModelIndex current = view->currentIndex();
    if (current.isValid() && view->selectionModel()->isSelected(current))
        return current.row();
    return selected.indexes().first().row();
}

} // namespace

// FDM is built in the initializer list, so buildLayout can already use its actions, menus and
// images.
TSendRecive::TSendRecive(IHostApplication* app, QWidget* parent)
    : TChildWindow(app, parent), FDM(std::make_unique<TSendDM>(this))
{
    setObjectName(QStringLiteral("SendRecive"));
    setWindowTitle(Caption());
    // Laid out for an 8-point font; Liberation Sans has Tahoma's metrics.
    setFont(QFont(QStringLiteral("Liberation Sans"), 8));
    buildLayout();

    // The filter the window was last left with.
    const postpad::TFilterKeys keys = postpad::ReadFilterKeys(settingsFile());
    // The keys may check several items or none; FormActivate settles this at the first activation.
    FDM->actnAllXML->setChecked(keys.All);
    FDM->actnOnlySendXML->setChecked(keys.Send);
    FDM->actnOnlyNotSendXML->setChecked(keys.NotSend);
    IsActivated = false;
}

TSendRecive::~TSendRecive() = default;

QString TSendRecive::Caption()
{
    return QString::fromUtf8("Формирование и отправка XML файлов по сеансам");
}

QString TSendRecive::settingsFile() const
{
    // The settings file name is derived from the executable's name.
    return zv::SettingsFileName(application()->exeName());
}

void TSendRecive::buildLayout()
{
    auto* client = new QWidget;
    client->setObjectName(QStringLiteral("SendReciveClient"));
    auto* outer = new QVBoxLayout(client);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Tool bar.
    QWidget* dock = panel("AdvDockPanel1", client);
    dock->setFixedHeight(30);
    auto* dockLayout = new QHBoxLayout(dock);
    dockLayout->setContentsMargins(0, 0, 0, 0);
    FToolBar = new QToolBar(dock);
    FToolBar->setObjectName(QStringLiteral("AdvToolBar1"));
    FToolBar->setIconSize(QSize(16, 16));
    auto* forge = new QToolButton(FToolBar);
    forge->setObjectName(QStringLiteral("AdvToolBarButton1"));
    forge->setDefaultAction(FDM->actnDocForge);
    forge->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FToolBar->addWidget(forge);
    auto* sendButton = new QToolButton(FToolBar);
    sendButton->setObjectName(QStringLiteral("AdvToolBarButton2"));
    sendButton->setText(QString::fromUtf8("Отправить"));
    sendButton->setIcon(FDM->ActionSend.value(0));
    sendButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The button has no default action: a click only opens ppSendButton, so a send is always
    // chosen from that menu.
    sendButton->setPopupMode(QToolButton::InstantPopup);
    sendButton->setMenu(FDM->ppSendButton);
    FToolBar->addWidget(sendButton);
    dockLayout->addWidget(FToolBar);
    outer->addWidget(dock);

    // Left: the tree; right: cards and lists.
    auto* split = new QSplitter(Qt::Horizontal, client);
    split->setObjectName(QStringLiteral("AdvSplitter1"));
    split->setChildrenCollapsible(false);
    outer->addWidget(split, 1);

    QWidget* left = panel("AdvPanel1", split);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    FTreeRows = new postpad::TRecTreeModel(this);
    FTreeRows->setImages(FDM->TreeImage);
    FRecTree = new QTreeView(left);
    FRecTree->setObjectName(QStringLiteral("RecTree"));
    FRecTree->setModel(FTreeRows);
    FRecTree->setItemDelegate(new TRecTreeDelegate(FRecTree));
    FRecTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FRecTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FRecTree->setExpandsOnDoubleClick(true);
    FRecTree->setUniformRowHeights(false);
    FRecTree->setRootIsDecorated(true);
    FRecTree->header()->setFixedHeight(20);
    FRecTree->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    leftLayout->addWidget(FRecTree);
    left->setMinimumWidth(100);

    QWidget* right = panel("AdvPanel2", split);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    // The two panes add up to 1150, the window width set at the end of this method.
    split->setSizes({217, 933});

    // The cards: the shared painting, with "КОД:" for the organisation code.
    auto card = [&](const char* box, const char* caption, const char* name, zv::TRecordCard::Kind kind,
                    int boxHeight) {
        QGroupBox* g = groupBox(box, caption, right);
        g->setFixedHeight(boxHeight);
        auto* l = new QVBoxLayout(g);
        l->setContentsMargins(1, 0, 1, 0);
        auto* c = new zv::TRecordCard(kind, QString::fromLatin1(name), g);
        c->setCodeLabel(QString::fromUtf8("КОД:"));
        c->setBox(g);
        l->addWidget(c);
        // The box is sized for its card's node under this style's title and frame.
        c->setMinimumHeight(c->nodeHeight());
        // The box keeps the given height unless its size hint needs more, for example when the
        // card's node is taller than 70 pixels allows.
        g->setFixedHeight(qMax(boxHeight, g->minimumSizeHint().height()));
        rightLayout->addWidget(g);
        return c;
    };
    FHoldingGrid = card("AdvGroupBox1", "Киносеть", "HoldingGrid", zv::TRecordCard::Kind::Org, 70);
    FOrgGrid = card("AdvGroupBox3", "Кинотеатр", "OrgGrid", zv::TRecordCard::Kind::Org, 70);
    FRoomGrid = card("AdvGroupBox4", "Зал", "RoomGrid", zv::TRecordCard::Kind::Room, 54);

    FSeansBox = groupBox("AdvGroupBox2", "Сеансы", right);
    rightLayout->addWidget(FSeansBox, 1);
    auto* seansLayout = new QVBoxLayout(FSeansBox);
    seansLayout->setContentsMargins(2, 2, 2, 2);
    FListSplitter = new QSplitter(Qt::Vertical, FSeansBox);
    FListSplitter->setObjectName(QStringLiteral("AdvSplitter2"));
    FListSplitter->setHandleWidth(3);
    FListSplitter->setChildrenCollapsible(false);
    seansLayout->addWidget(FListSplitter);

    FSeansPanel = panel("AdvPanel3", FListSplitter);
    auto* seansPanelLayout = new QVBoxLayout(FSeansPanel);
    seansPanelLayout->setContentsMargins(0, 0, 0, 0);
    FSeansRows = new postpad::TSeansListModel(this);
    FSeansGrid = listView("SeansGrid", FSeansRows, FSeansPanel);
    FSeansGrid->header()->setFixedHeight(35);
    // Seven columns; column 1 is then switched from Interactive to Stretch and takes the spare
    // width.
    setColumns(FSeansGrid, {{28, true}, {431, false}, {130, true}, {110, false}, {60, true}, {75, true}, {90, true}});
    FSeansGrid->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    FSeansGrid->header()->setMinimumSectionSize(28);
    seansPanelLayout->addWidget(FSeansGrid);

    QWidget* docs = panel("AdvPanel4", FListSplitter);
    auto* docsLayout = new QVBoxLayout(docs);
    docsLayout->setContentsMargins(0, 0, 0, 0);
    docsLayout->setSpacing(0);
    FrgShow = groupBox("rgShow", "Показывать...", docs);
    FrgShow->setFixedHeight(40);
    auto* rgLayout = new QHBoxLayout(FrgShow);
    rgLayout->setContentsMargins(6, 0, 6, 0);
    FrgShowItems = new QButtonGroup(FrgShow);
    // Button ids 0, 1 and 2 follow the filter actions' order (All, Send, NotSend) and
    // rgShowClick's cases.
    FrgShowItems->setExclusive(true);
    const char* items[] = {"все XML-файлы", "только отправленные", "только неотправленные"};
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton(QString::fromUtf8(items[i]), FrgShow);
        r->setObjectName(QStringLiteral("rgShowItem%1").arg(i));
        FrgShowItems->addButton(r, i);
        rgLayout->addWidget(r, 1);
        // Selected from code or by a click, an item runs its filter; a click on the item
        // already selected runs it again (no toggle then).
        connect(r, &QAbstractButton::toggled, this, [this, i](bool on) {
            if (on)
                rgShowRun(i);
        });
        // For an unchecked item, pressed stores false, toggled runs the filter and clicked does
        // nothing, so a click never runs it twice.
        connect(r, &QAbstractButton::pressed, this, [this, r] { FrgShowWasChecked = r->isChecked(); });
        connect(r, &QAbstractButton::clicked, this, [this, i] {
            if (FrgShowWasChecked)
                rgShowRun(i);
            FrgShowWasChecked = false;
        });
    }
    docsLayout->addWidget(FrgShow);

    FSendRows = new postpad::TSendListModel(this);
    FSendGrid = listView("SendGrid", FSendRows, docs);
    FSendGrid->header()->setFixedHeight(20);
    // Eight columns, all but column 1 fixed.
    setColumns(FSendGrid, {{28, true}, {200, false}, {20, true}, {140, true}, {200, true}, {140, true}, {140, true}, {130, true}});
    FSendGrid->header()->setMinimumSectionSize(20);
    docsLayout->addWidget(FSendGrid, 1);

    FXmlMeter = new QProgressBar(docs);
    FXmlMeter->setObjectName(QStringLiteral("XmlMeter"));
    FXmlMeter->setFixedHeight(16);
    FXmlMeter->setTextVisible(false);
    // The 0..100 range matches the part*100 scaling in the data module's progress callback.
    FXmlMeter->setRange(0, 100);
    FXmlMeter->setValue(0);
    FXmlMeter->setStyleSheet(QStringLiteral("QProgressBar { border: none; background: palette(button); } "
                                            "QProgressBar::chunk { background: navy; }"));
    docsLayout->addWidget(FXmlMeter);

    setWidget(client);
    resize(1150, 599);

    // Events.
    connect(FRecTree, &QTreeView::expanded, this,
            [this](const QModelIndex& i) { postpad::Guarded(application(), [&] { RecTreeExpanding(i); }); });
    // Children are freed on collapse and read afresh at the next expansion.
    connect(FRecTree, &QTreeView::collapsed, this,
            [this](const QModelIndex& i) { postpad::Guarded(application(), [&] { FTreeRows->removeChildren(i); }); });
    // Uses the same choice as changedRow, the current index when it is selected and else the first
    // selected one; the row only tells whether anything was selected.
    connect(FRecTree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection&) {
                postpad::Guarded(application(), [&] {
                    const int row = changedRow(FRecTree, selected);
                    if (row < 0)
                        return;
                    const QModelIndex current = FRecTree->currentIndex();
                    RecTreeChange(current.isValid() && FRecTree->selectionModel()->isSelected(current)
                                      ? current
                                      : selected.indexes().first());
                });
            });
    // A session row selects that session's documents in the document list.
    connect(FSeansGrid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection&) {
                postpad::Guarded(application(), [&] {
                    const int row = changedRow(FSeansGrid, selected);
                    if (row >= 0)
                        SeansGridChange(row);
                });
            });
    connect(FSeansGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        postpad::Guarded(application(), [&] { FDM->ppSeans->popup(FSeansGrid->viewport()->mapToGlobal(pos)); });
    });
    connect(FSendGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        postpad::Guarded(application(), [&] { FDM->ppSendGrid->popup(FSendGrid->viewport()->mapToGlobal(pos)); });
    });
    // The lists' split follows the window's size; the splitter is resized after its box.
    FListSplitter->installEventFilter(this);
    // Activation: the MDI area's own (after it has made this window the one in front) and
    // the platform's.
    connect(this, &QMdiSubWindow::aboutToActivate, this,
            [this] { postpad::Guarded(application(), [&] { FormActivate(); }); }, Qt::QueuedConnection);
}

bool TSendRecive::event(QEvent* e)
{
    // This also calls FormActivate; the IsActivated flag turns every call after the first into a
    // no-op.
    if (e->type() == QEvent::WindowActivate)
        postpad::Guarded(application(), [&] { FormActivate(); });
    return TChildWindow::event(e);
}

bool TSendRecive::eventFilter(QObject* watched, QEvent* e)
{
    // Only the list splitter's resizes are handled; every event still goes on to the base filter.
    if (watched == FListSplitter && e->type() == QEvent::Resize)
        postpad::Guarded(application(), [&] { FormResize(); });
    return TChildWindow::eventFilter(watched, e);
}

void TSendRecive::FormResize()
{
    // The session pane gets half the session box less 3, and the document pane the rest less the
    // handle: box 400, splitter 390 and handle 3 give 197 and 190.
    const int seans = FSeansBox->height() / 2 - 3;
    const int total = FListSplitter->height();
    FListSplitter->setSizes({seans, qMax(0, total - seans - FListSplitter->handleWidth())});
}

void TSendRecive::FormActivate()
{
    if (IsActivated)
        return;
    // The first checked filter wins: selecting its item runs it, which unchecks the others.
    // When its keys cannot be written the filter stays as read, and one refusal is enough.
    QAction* filters[] = {FDM->actnAllXML, FDM->actnOnlySendXML, FDM->actnOnlyNotSendXML};
    for (int i = 0; i < 3; ++i)
        if (filters[i]->isChecked()) {
            // Checking the button emits toggled, which runs rgShowRun and through it the filter
            // action's handler. With no item checked nothing runs, and the window is still marked
            // as activated.
            FrgShowItems->button(i)->setChecked(true);
            break;
        }
    IsActivated = true;
}

void TSendRecive::rgShowRun(int item)
{
    postpad::Guarded(application(), [&] {
        QAction* filters[] = {FDM->actnAllXML, FDM->actnOnlySendXML, FDM->actnOnlyNotSendXML};
        // A snapshot of the three actions taken before the handler runs, later compared to tell
        // whether runFilter kept the filter.
        bool before[3];
        for (int i = 0; i < 3; ++i)
            before[i] = filters[i]->isChecked();
        try {
            rgShowClick(item);
            // Set only after a successful run, so it names the item whose filter was last applied.
            FrgShowApplied = item;
        } catch (...) {
            // A filter that could not be kept (its keys not written) leaves the group on the
            // item it showed; one that was kept but not listed moves it.
            bool kept = true;
            for (int i = 0; i < 3; ++i)
                kept = kept && filters[i]->isChecked() == before[i];
            if (!kept) {
                FrgShowApplied = item;
                throw;
            }
            // Quietly: a selection would run the filter again.
            const QList<QAbstractButton*> items = FrgShowItems->buttons();
            for (QAbstractButton* b : items)
                b->blockSignals(true);
            // A negative value means no item has been applied. An exclusive group refuses to
            // uncheck its checked button, so exclusivity is switched off for that moment.
            if (FrgShowApplied >= 0) {
                FrgShowItems->button(FrgShowApplied)->setChecked(true);
            } else if (QAbstractButton* on = FrgShowItems->checkedButton()) {
                FrgShowItems->setExclusive(false);
                on->setChecked(false);
                FrgShowItems->setExclusive(true);
            }
            for (QAbstractButton* b : items)
                b->blockSignals(false);
            throw;
        }
    });
}

void TSendRecive::rgShowClick(int item)
{
    switch (item) {
    case 0: FDM->actnAllXMLExecute(); break;
    case 1: FDM->actnOnlySendXMLExecute(); break;
    case 2: FDM->actnOnlyNotSendXMLExecute(); break;
    default: break;
    }
}

zv::TDatabase& TSendRecive::db() const
{
    // The window's own check needs only the database, unlike the data module's dbOf, which also
    // requires both transactions.
    if (!FDB())
        throw std::runtime_error("The window has no database connection");
    return *FDB();
}

zv::TTransaction& TSendRecive::readTr() const
{
    if (!trRead())
        throw std::runtime_error("The window has no database connection");
    return *trRead();
}

// ---- tree ----

void TSendRecive::InitFirstData()
{
    // -1 matches no node, so the first top-level node is selected.
    GetOrgList(-1);
}

void TSendRecive::GetOrgList(std::int32_t SelectID)
{
    if (FTreeRows->rowCount() > 0)
        FTreeRows->clear();
    // The node to select is selected once the read is over: selecting loads the lists.
    QPersistentModelIndex chosen;
    postpad::ReadOrgList(db(), readTr(), [&](postpad::TTreeRow&& row) {
        const std::int32_t id = row.id;
        const QModelIndex node = FTreeRows->append({}, std::move(row));
        // Only a positive SelectID can match; 0 and -1 never do.
        if (SelectID > 0 && SelectID == id)
            chosen = node;
    });
    if (!chosen.isValid() && FTreeRows->rowCount() > 0)
        chosen = FTreeRows->index(0, 0);
    if (chosen.isValid())
        FRecTree->selectionModel()->setCurrentIndex(chosen, QItemSelectionModel::ClearAndSelect);
}

void TSendRecive::GetHoldingOrgs(const QModelIndex& Node, std::int32_t HoldingID, std::int32_t SelectID)
{
    const postpad::TTreeRec* rec = FTreeRows->rec(Node);
    if (!rec)
        return;
    // Children sit one level below their parent; the old children are removed first, so a second
    // expansion does not add them twice. The parent is held as a persistent index so it stays
    // valid while rows are inserted.
    const std::int32_t level = rec->Level + 1;
    FTreeRows->removeChildren(Node);
    const QPersistentModelIndex parent(Node);
    QPersistentModelIndex chosen;
    postpad::ReadHoldingOrgs(db(), readTr(), level, HoldingID, [&](postpad::TTreeRow&& row) {
        const std::int32_t id = row.id;
        const QModelIndex node = FTreeRows->append(parent, std::move(row));
        if (SelectID > 0 && SelectID == id)
            chosen = node;
    });
    // Unlike GetOrgList there is no fallback: with no match nothing is selected.
    if (chosen.isValid())
        FRecTree->selectionModel()->setCurrentIndex(chosen, QItemSelectionModel::ClearAndSelect);
}

void TSendRecive::GetRoomList(const QModelIndex& Node, std::int32_t OrgID, std::int32_t SelectID)
{
    const postpad::TTreeRec* rec = FTreeRows->rec(Node);
    if (!rec)
        return;
    const std::int32_t level = rec->Level + 1;
    FTreeRows->removeChildren(Node);
    const QPersistentModelIndex parent(Node);
    postpad::ReadRoomList(db(), readTr(), level, OrgID, [&](postpad::TTreeRow&& row) {
        const std::int32_t id = row.id;
        const QModelIndex node = FTreeRows->append(parent, std::move(row));
        if (SelectID > 0 && SelectID == id) // focused, not selected
            FRecTree->selectionModel()->setCurrentIndex(node, QItemSelectionModel::NoUpdate);
    });
}

void TSendRecive::GetDateList(const QModelIndex& Node)
{
    const postpad::TTreeRec* rec = FTreeRows->rec(Node);
    // Only a node carrying a room record has dates to read.
    if (!rec || !rec->room())
        return;
    const std::int32_t level = rec->Level + 1;
    const std::int32_t roomID = rec->room()->RoomID;
    FTreeRows->removeChildren(Node);
    const QPersistentModelIndex parent(Node);
    postpad::ReadDateList(db(), readTr(), level, roomID,
                       [&](postpad::TTreeRow&& row) { FTreeRows->append(parent, std::move(row)); });
}

void TSendRecive::RecTreeExpanding(const QModelIndex& Node)
{
    const postpad::TTreeRec* rec = FTreeRows->rec(Node);
    if (!rec)
        return;
    // Day nodes and nodes of kind None have no children to read.
    switch (postpad::KindOf(rec->Level, rec->LevelType)) {
    case TNodeKind::Holding:
        if (rec->org())
            GetHoldingOrgs(Node, rec->org()->OrgID, -1);
        break;
    case TNodeKind::FreeCinema:
    case TNodeKind::HoldingCinema:
        if (rec->org())
            GetRoomList(Node, rec->org()->OrgID, -1);
        break;
    case TNodeKind::FreeRoom:
    case TNodeKind::HoldingRoom: GetDateList(Node); break;
    default: break;
    }
}

// ---- cards ----

void TSendRecive::SetCurrentHolding(const QModelIndex& Node)
{
    // Each card is cleared first, so an invalid index or a record without an organisation leaves
    // it empty. Setting the holding also clears the org and room cards, and setting the org clears
    // the room card.
    FHoldingGrid->clear();
    const postpad::TTreeRec* rec = FTreeRows->rec(Node);
    if (!rec || !rec->org())
        return;
    FHoldingGrid->setOrg(*rec->org());
    FOrgGrid->clear();
    FRoomGrid->clear();
}

void TSendRecive::SetCurrentOrg(const QModelIndex& Node)
{
    FOrgGrid->clear();
    const postpad::TTreeRec* rec = FTreeRows->rec(Node);
    if (!rec || !rec->org())
        return;
    FOrgGrid->setOrg(*rec->org());
    FRoomGrid->clear();
}

void TSendRecive::SetCurrentRoom(const QModelIndex& Node)
{
    FRoomGrid->clear();
    const postpad::TTreeRec* rec = FTreeRows->rec(Node);
    if (!rec || !rec->room())
        return;
    FRoomGrid->setRoom(*rec->room());
    // Setting a room also empties the session list.
    FSeansRows->clear();
}

// ---- lists ----

void TSendRecive::RecTreeChange(const QModelIndex& Node)
{
    const postpad::TTreeRec* rec = FTreeRows->rec(Node);
    if (!rec)
        return;
    // Parent, grandparent and great-grandparent; each is invalid above the top level. A day under
    // a holding lies three levels below that holding.
    const QModelIndex up1 = Node.parent();
    const QModelIndex up2 = up1.parent();
    const QModelIndex up3 = up2.parent();
    switch (postpad::KindOf(rec->Level, rec->LevelType)) {
    case TNodeKind::Holding: SetCurrentHolding(Node); break;
    case TNodeKind::FreeCinema:
        SetCurrentHolding({});
        SetCurrentOrg(Node);
        break;
    case TNodeKind::HoldingCinema:
        SetCurrentHolding(up1);
        SetCurrentOrg(Node);
        break;
    case TNodeKind::FreeRoom:
        SetCurrentHolding({});
        SetCurrentOrg(up1);
        SetCurrentRoom(Node);
        break;
    case TNodeKind::HoldingRoom:
        SetCurrentHolding(up2);
        SetCurrentOrg(up1);
        SetCurrentRoom(Node);
        break;
    case TNodeKind::FreeDay:
        SetCurrentHolding({});
        SetCurrentOrg(up2);
        SetCurrentRoom(up1);
        break;
    case TNodeKind::HoldingDay:
        SetCurrentHolding(up3);
        SetCurrentOrg(up2);
        SetCurrentRoom(up1);
        break;
    // With no known kind the lists keep what they showed before.
    case TNodeKind::None: return;
    }
    // ScopeOfNode turns the node's chain into a scope whose argCount (1, 2, 3 or 5) picks the
    // loader pair below.
    runLoaders(postpad::ScopeOfNode(FTreeRows->chain(Node)));
}

void TSendRecive::runLoaders(const TListScope& s)
{
    // The document loader of the node's level from the family of the checked filter.
    const TXmlFilter filter = FDM->filter();
    // The family index follows the order of each `docs` array: All, Send, NotSend.
    const int family = filter == TXmlFilter::All ? 0 : filter == TXmlFilter::Send ? 1 : 2;
    switch (s.argCount) {
    case 1: {
        using F = void (TSendRecive::*)(std::int32_t);
        static constexpr F docs[] = {&TSendRecive::GetAllXmlOnHolding, &TSendRecive::GetSendXmlOnHolding,
                                     &TSendRecive::GetNotSendXmlOnHolding};
        // In each case the session list is loaded before the document list.
        GetSeansListOnHolding(s.HoldingID);
        (this->*docs[family])(s.HoldingID);
        break;
    }
    case 2: {
        using F = void (TSendRecive::*)(std::int32_t, std::int32_t);
        static constexpr F docs[] = {&TSendRecive::GetAllXmlOnOrg, &TSendRecive::GetSendXmlOnOrg,
                                     &TSendRecive::GetNotSendXmlOnOrg};
        GetSeansListOnOrg(s.HoldingID, s.OrgID);
        (this->*docs[family])(s.HoldingID, s.OrgID);
        break;
    }
    case 3: {
        using F = void (TSendRecive::*)(std::int32_t, std::int32_t, std::int32_t);
        static constexpr F docs[] = {&TSendRecive::GetAllXmlOnRoom, &TSendRecive::GetSendXmlOnRoom,
                                     &TSendRecive::GetNotSendXmlOnRoom};
        GetSeansListOnRoom(s.HoldingID, s.OrgID, s.RoomID);
        (this->*docs[family])(s.HoldingID, s.OrgID, s.RoomID);
        break;
    }
    case 5: {
        using F = void (TSendRecive::*)(std::int32_t, std::int32_t, std::int32_t, double, double);
        static constexpr F docs[] = {&TSendRecive::GetAllXmlOnDate, &TSendRecive::GetSendXmlOnDate,
                                     &TSendRecive::GetNotSendXmlOnDate};
        GetSeansListOnDate(s.HoldingID, s.OrgID, s.RoomID, s.DateFrom, s.DateTo);
        (this->*docs[family])(s.HoldingID, s.OrgID, s.RoomID, s.DateFrom, s.DateTo);
        break;
    }
    // Any other argCount loads neither list.
    default: break;
    }
}

void TSendRecive::loadSeans(const TListScope& scope)
{
    if (FSeansRows->rowCount() > 0)
        FSeansRows->clear();
    // The SQL is kept on the window after the read.
    FLastSeansSQL = postpad::SeansListSQL(scope);
    postpad::ReadSeansList(db(), readTr(), FLastSeansSQL,
                        [&](zv::TSeansRec&& rec) { FSeansRows->append(std::move(rec), true); });
}

void TSendRecive::loadXml(TXmlFilter filter, const TListScope& scope)
{
    if (FSendRows->rowCount() > 0)
        FSendRows->clear();
    // The document SQL depends on both the filter and the scope.
    FLastXmlSQL = postpad::XmlListSQL(filter, scope);
    postpad::ReadXmlList(db(), readTr(), FLastXmlSQL,
                      [&](postpad::TSendRec&& rec) { FSendRows->appendDocument(std::move(rec)); });
}

namespace {
TListScope scope1(std::int32_t h)
{
    // Levels below the scope stay zero; only scope5 carries the two dates.
    return TListScope{1, h, 0, 0, 0, 0};
}
TListScope scope2(std::int32_t h, std::int32_t o)
{
    return TListScope{2, h, o, 0, 0, 0};
}
TListScope scope3(std::int32_t h, std::int32_t o, std::int32_t r)
{
    return TListScope{3, h, o, r, 0, 0};
}
TListScope scope5(std::int32_t h, std::int32_t o, std::int32_t r, double d1, double d2)
{
    return TListScope{5, h, o, r, d1, d2};
}
} // namespace

void TSendRecive::GetSeansListOnHolding(std::int32_t h) { loadSeans(scope1(h)); }
void TSendRecive::GetSeansListOnOrg(std::int32_t h, std::int32_t o) { loadSeans(scope2(h, o)); }
void TSendRecive::GetSeansListOnRoom(std::int32_t h, std::int32_t o, std::int32_t r) { loadSeans(scope3(h, o, r)); }
void TSendRecive::GetSeansListOnDate(std::int32_t h, std::int32_t o, std::int32_t r, double d1, double d2)
{
    loadSeans(scope5(h, o, r, d1, d2));
}
void TSendRecive::GetAllXmlOnHolding(std::int32_t h) { loadXml(TXmlFilter::All, scope1(h)); }
void TSendRecive::GetAllXmlOnOrg(std::int32_t h, std::int32_t o) { loadXml(TXmlFilter::All, scope2(h, o)); }
void TSendRecive::GetAllXmlOnRoom(std::int32_t h, std::int32_t o, std::int32_t r)
{
    loadXml(TXmlFilter::All, scope3(h, o, r));
}
void TSendRecive::GetAllXmlOnDate(std::int32_t h, std::int32_t o, std::int32_t r, double d1, double d2)
{
    loadXml(TXmlFilter::All, scope5(h, o, r, d1, d2));
}
void TSendRecive::GetSendXmlOnHolding(std::int32_t h) { loadXml(TXmlFilter::Send, scope1(h)); }
void TSendRecive::GetSendXmlOnOrg(std::int32_t h, std::int32_t o) { loadXml(TXmlFilter::Send, scope2(h, o)); }
void TSendRecive::GetSendXmlOnRoom(std::int32_t h, std::int32_t o, std::int32_t r)
{
    loadXml(TXmlFilter::Send, scope3(h, o, r));
}
void TSendRecive::GetSendXmlOnDate(std::int32_t h, std::int32_t o, std::int32_t r, double d1, double d2)
{
    loadXml(TXmlFilter::Send, scope5(h, o, r, d1, d2));
}
void TSendRecive::GetNotSendXmlOnHolding(std::int32_t h) { loadXml(TXmlFilter::NotSend, scope1(h)); }
void TSendRecive::GetNotSendXmlOnOrg(std::int32_t h, std::int32_t o) { loadXml(TXmlFilter::NotSend, scope2(h, o)); }
void TSendRecive::GetNotSendXmlOnRoom(std::int32_t h, std::int32_t o, std::int32_t r)
{
    loadXml(TXmlFilter::NotSend, scope3(h, o, r));
}
void TSendRecive::GetNotSendXmlOnDate(std::int32_t h, std::int32_t o, std::int32_t r, double d1, double d2)
{
    loadXml(TXmlFilter::NotSend, scope5(h, o, r, d1, d2));
}

void TSendRecive::SeansGridChange(int row)
{
    // A stale or negative row is ignored.
    if (row < 0 || row >= FSeansRows->rowCount())
        return;
    const std::int64_t seans = FSeansRows->rec(row).SeansID;
    QItemSelection docs;
    for (int i = 0; i < FSendRows->rowCount(); ++i)
        if (FSendRows->rec(i).SeansID == seans)
            docs.select(FSendRows->index(i, 0), FSendRows->index(i, FSendRows->columnCount() - 1));
    // ClearAndSelect replaces the previous selection, so a session with no documents leaves
    // nothing selected.
    FSendGrid->selectionModel()->select(docs, QItemSelectionModel::ClearAndSelect);
}

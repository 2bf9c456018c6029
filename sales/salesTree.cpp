#include "sales/salesTree.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace sales {

TOrgTreeItem::TOrgTreeItem(TNodeRec rec) : QTreeWidgetItem(QTreeWidgetItem::UserType), Node(std::move(rec)) {}

TOrgTreeItem* NodeItem(QTreeWidgetItem* item)
{
    if (!item || item->type() != QTreeWidgetItem::UserType)
        return nullptr;
    return static_cast<TOrgTreeItem*>(item);
}

int NodeDepth(const QTreeWidgetItem* item)
{
    int depth = 0;
    for (const QTreeWidgetItem* p = item ? item->parent() : nullptr; p; p = p->parent())
        ++depth;
    return depth;
}

QTreeWidgetItem* Ancestor(QTreeWidgetItem* item, int up)
{
    for (; item && up > 0; --up)
        item = item->parent();
    return up == 0 ? item : nullptr;
}

TAskingSelectionModel::TAskingSelectionModel(QAbstractItemModel* model, QObject* parent)
    : QItemSelectionModel(model, parent)
{
}

void TAskingSelectionModel::setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command)
{
    if (FQuiet == 0) {
        if (FRefused)
            return;
        if (index != currentIndex() && mayMove && !mayMove(index)) {
            FRefused = true;
            return;
        }
    }
    QItemSelectionModel::setCurrentIndex(index, command);
}

void TAskingSelectionModel::select(const QModelIndex& index, QItemSelectionModel::SelectionFlags command)
{
    if (FQuiet == 0 && FRefused)
        return;
    QItemSelectionModel::select(index, command);
}

void TAskingSelectionModel::select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command)
{
    if (FQuiet == 0 && FRefused)
        return;
    QItemSelectionModel::select(selection, command);
}

void TOrgTreeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const bool selected = opt.state & QStyle::State_Selected;
    painter->fillRect(opt.rect, selected ? QColor(255, 251, 240) : QColor(255, 255, 255));
    opt.state &= ~QStyle::State_Selected;
    opt.state &= ~QStyle::State_HasFocus;
    opt.font.setBold(selected);
    const QColor text = selected ? QColor(0, 0, 128) : QColor(0, 0, 0);
    opt.palette.setColor(QPalette::Text, text);
    opt.palette.setColor(QPalette::WindowText, text);
    opt.backgroundBrush = Qt::NoBrush;
    const QWidget* w = opt.widget;
    QStyle* style = w ? w->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
}

TOrgTree::TOrgTree(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("OrgTree"));
    setHeaderHidden(true);
    setColumnCount(1);
    setIndentation(19);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setExpandsOnDoubleClick(false);
    setItemDelegate(new TOrgTreeDelegate(this));
    setUniformRowHeights(true);
    // The row's branch area takes the selected node's colours too.
    QPalette pal = palette();
    pal.setColor(QPalette::Highlight, QColor(255, 251, 240));
    pal.setColor(QPalette::HighlightedText, QColor(0, 0, 128));
    setPalette(pal);
    FSel = new TAskingSelectionModel(model(), this);
    QItemSelectionModel* old = selectionModel();
    setSelectionModel(FSel);
    delete old;
    // The tree widget tied its item signals to the model it made itself.
    connect(FSel, &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                emit currentItemChanged(itemFromIndex(current), itemFromIndex(previous));
            });
    connect(FSel, &QItemSelectionModel::selectionChanged, this, [this] { emit itemSelectionChanged(); });
}

QPoint TOrgTree::branchSignPos(QTreeWidgetItem* item) const
{
    const QRect r = visualItemRect(item);
    return QPoint(r.left() - indentation() / 2, r.center().y());
}

bool TOrgTree::onBranchSign(QTreeWidgetItem* item, const QPoint& pos) const
{
    if (!item)
        return false;
    const QRect r = visualItemRect(item);
    return pos.x() < r.left() && pos.x() >= r.left() - indentation();
}

bool TOrgTree::agreeToCollapse(QTreeWidgetItem* item)
{
    return !item || !item->isExpanded() || !mayCollapse || mayCollapse(item);
}

void TOrgTree::mousePressEvent(QMouseEvent* event)
{
    FSel->userEventStarts();
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && onBranchSign(item, event->position().toPoint()) && item->isExpanded()) {
        if (!agreeToCollapse(item)) {
            event->accept();
            return;
        }
        FAgreed = true;
        QTreeWidget::mousePressEvent(event);
        FAgreed = false;
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

void TOrgTree::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeWidget::mouseDoubleClickEvent(event);
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    if (!item || event->button() != Qt::LeftButton || onBranchSign(item, event->position().toPoint()))
        return;
    if (item != currentItem())
        return; // the move to it was refused
    if (item->isExpanded()) {
        if (!agreeToCollapse(item))
            return;
        FAgreed = true;
        collapseItem(item);
        FAgreed = false;
    } else if (item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator || item->childCount() > 0) {
        expandItem(item);
    }
}

void TOrgTree::keyPressEvent(QKeyEvent* event)
{
    FSel->userEventStarts();
    QTreeWidgetItem* item = currentItem();
    const bool collapses = item && item->isExpanded() &&
                           ((event->key() == Qt::Key_Left && !(event->modifiers() & Qt::ControlModifier)) ||
                            event->key() == Qt::Key_Minus);
    if (collapses) {
        if (!agreeToCollapse(item)) {
            event->accept();
            return;
        }
        FAgreed = true;
        QTreeWidget::keyPressEvent(event);
        FAgreed = false;
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

namespace {

QIcon kindIcon(int kind)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (kind) {
    case nkHolding: // a chain: three linked blocks
        p.setBrush(QColor(0, 0, 128));
        p.setPen(Qt::NoPen);
        p.drawRect(1, 9, 4, 6);
        p.drawRect(6, 5, 4, 10);
        p.drawRect(11, 1, 4, 14);
        break;
    case nkCinema: // a building
        p.setPen(QColor(96, 48, 0));
        p.setBrush(QColor(200, 120, 40));
        p.drawRect(2, 6, 12, 9);
        p.drawPolygon(QPolygon({QPoint(1, 6), QPoint(8, 1), QPoint(15, 6)}));
        break;
    case nkRoom: // a screen over seats
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 128, 0));
        p.drawRect(1, 1, 14, 5);
        p.setBrush(QColor(128, 128, 128));
        for (int x = 1; x < 15; x += 5)
            p.drawRect(x, 9, 4, 5);
        break;
    case nkDay: { // a calendar leaf
        p.setPen(QColor(128, 0, 0));
        p.setBrush(Qt::white);
        p.drawRect(1, 2, 13, 12);
        p.fillRect(2, 3, 12, 3, QColor(200, 0, 0));
        break;
    }
    default: { // a film frame
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 40, 40));
        p.drawRect(1, 3, 14, 10);
        p.setBrush(QColor(255, 220, 0));
        p.drawPolygon(QPolygon({QPoint(6, 5), QPoint(11, 8), QPoint(6, 11)}));
        break;
    }
    }
    return QIcon(pm);
}

} // namespace

QList<QIcon> TreeImages()
{
    QList<QIcon> icons;
    for (int k = nkHolding; k <= nkSeans; ++k)
        icons.append(kindIcon(k));
    return icons;
}

} // namespace sales

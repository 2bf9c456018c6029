// The organisation tree of the sales-input window: its node record, its items, and a tree
// view in which moving the selection and collapsing a node can be refused before they
// happen (the window asks about unsaved sales first).
#pragma once

#include "common/records.h"
#include "sales/salesData.h"
#include "sales/salespad.h"

#include <QItemSelectionModel>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <functional>
#include <variant>

namespace sales {

// The data of every tree node: its kind and its record.
struct TNodeRec {
    int LevelType = nkHolding;
    std::variant<zv::TOrgRec, zv::TRoomRec, zv::TDateRec, zv::TSeansRec> LevelData;
};

// A tree node; it owns its record, released with it.
class SALESPAD_API TOrgTreeItem : public QTreeWidgetItem {
public:
    explicit TOrgTreeItem(TNodeRec rec);

    TNodeRec Node;
    int kind() const { return Node.LevelType; }
    zv::TOrgRec* org() { return std::get_if<zv::TOrgRec>(&Node.LevelData); }
    zv::TRoomRec* room() { return std::get_if<zv::TRoomRec>(&Node.LevelData); }
    zv::TDateRec* day() { return std::get_if<zv::TDateRec>(&Node.LevelData); }
    zv::TSeansRec* seans() { return std::get_if<zv::TSeansRec>(&Node.LevelData); }
};

// The node record of an item (null for none or a foreign item).
SALESPAD_API TOrgTreeItem* NodeItem(QTreeWidgetItem* item);
// Depth of a node: 0 at the root.
SALESPAD_API int NodeDepth(const QTreeWidgetItem* item);
// The ancestor `up` levels above (0: the item itself); null when there is none.
SALESPAD_API QTreeWidgetItem* Ancestor(QTreeWidgetItem* item, int up);

// A selection model that asks before the current node moves. A refused move also refuses
// the selection changes of the same mouse or key event. Changes the code makes inside a
// TQuiet scope never ask.
class SALESPAD_API TAskingSelectionModel : public QItemSelectionModel {
    Q_OBJECT
public:
    explicit TAskingSelectionModel(QAbstractItemModel* model, QObject* parent = nullptr);

    // Returns false to keep the current node where it is.
    std::function<bool(const QModelIndex& to)> mayMove;

    void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override;
    void select(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override;
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override;

    // A new operator event starts: a refusal of the previous one no longer holds.
    void userEventStarts() { FRefused = false; }
    bool quiet() const { return FQuiet > 0; }

    class TQuiet {
    public:
        explicit TQuiet(TAskingSelectionModel* m) : FM(m) { ++FM->FQuiet; }
        ~TQuiet() { --FM->FQuiet; }
        TQuiet(const TQuiet&) = delete;
        TQuiet& operator=(const TQuiet&) = delete;

    private:
        TAskingSelectionModel* FM;
    };

private:
    int FQuiet = 0;
    bool FRefused = false;
};

// Selected nodes navy and bold on cream, every other node black on white.
class SALESPAD_API TOrgTreeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The tree view. The operator's collapse requests (branch sign, double click, Left or
// Minus key) go through `mayCollapse` first; a collapse that comes some other way while
// `mayCollapse` would refuse is undone by the window.
class SALESPAD_API TOrgTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit TOrgTree(QWidget* parent = nullptr);

    TAskingSelectionModel* askingModel() const { return FSel; }
    std::function<bool(QTreeWidgetItem* item)> mayCollapse;

    // The point of an item's branch sign, in viewport coordinates.
    QPoint branchSignPos(QTreeWidgetItem* item) const;
    // True while the operator's collapse request, already agreed, is carried out.
    bool collapseAgreed() const { return FAgreed; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool onBranchSign(QTreeWidgetItem* item, const QPoint& pos) const;
    // Asks before the operator collapses `item`; false: leave it expanded.
    bool agreeToCollapse(QTreeWidgetItem* item);

    TAskingSelectionModel* FSel;
    bool FAgreed = false;
};

// One image per node kind, at the index equal to the kind.
SALESPAD_API QList<QIcon> TreeImages();

} // namespace sales

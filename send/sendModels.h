// The row models of the XML window: the lazy tree of holdings, cinemas, rooms and show
// days, the seance list and the document list with their ticks.
#pragma once

#include "send/postpad.h"
#include "send/sendData.h"

#include <QAbstractItemModel>
#include <QAbstractTableModel>
#include <QIcon>
#include <QList>
#include <memory>
#include <vector>

namespace postpad {

// The tree `RecTree`: every node owns its TTreeRec. A node marked as having children shows
// an expand button before (and after) its children are read.
class POSTPAD_API TRecTreeModel : public QAbstractItemModel {
public:
    explicit TRecTreeModel(QObject* parent = nullptr);
    ~TRecTreeModel() override;

    void setImages(const QList<QIcon>& images) { FImages = images; }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void clear();
    // Appends a node under `parent` (a root node for an invalid index); returns its index.
    QModelIndex append(const QModelIndex& parent, TTreeRow&& row);
    // Frees the children of a node; its expand button stays.
    void removeChildren(const QModelIndex& parent);

    const TTreeRec* rec(const QModelIndex& index) const;
    // The node and its ancestors up to the root: [0] the node, [1] its parent, ...
    std::vector<const TTreeRec*> chain(const QModelIndex& index) const;

private:
    struct TNode;
    TNode* nodeOf(const QModelIndex& index) const;

    std::unique_ptr<TNode> FRoot;
    QList<QIcon> FImages;
};

// A flat list whose rows can be ticked. A row may show a check box or not; a row without a
// box can still be ticked (by the bulk tick actions): ticked and showing a box differ.
template <class Rec> class TCheckedRows : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(FRows.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const TRow& r = FRows[static_cast<std::size_t>(index.row())];
        if (role == Qt::CheckStateRole)
            return index.column() == 0 && r.box ? QVariant(r.checked ? Qt::Checked : Qt::Unchecked)
                                                : QVariant();
        return cell(r.rec, index.column(), role);
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::CheckStateRole || index.column() != 0 || !index.isValid() ||
            !FRows[static_cast<std::size_t>(index.row())].box)
            return false;
        setChecked(index.row(), value.toInt() == Qt::Checked);
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (index.column() == 0 && FRows[static_cast<std::size_t>(index.row())].box)
            f |= Qt::ItemIsUserCheckable;
        return f;
    }

    void clear()
    {
        beginResetModel();
        FRows.clear();
        endResetModel();
    }
    int append(Rec rec, bool box)
    {
        const int row = rowCount();
        beginInsertRows({}, row, row);
        FRows.push_back(TRow{std::move(rec), box, false});
        endInsertRows();
        return row;
    }
    void removeAt(int row)
    {
        beginRemoveRows({}, row, row);
        FRows.erase(FRows.begin() + row);
        endRemoveRows();
    }

    Rec& rec(int row) { return FRows[static_cast<std::size_t>(row)].rec; }
    const Rec& rec(int row) const { return FRows[static_cast<std::size_t>(row)].rec; }
    bool hasBox(int row) const { return FRows[static_cast<std::size_t>(row)].box; }
    bool isChecked(int row) const { return FRows[static_cast<std::size_t>(row)].checked; }
    void setChecked(int row, bool on)
    {
        FRows[static_cast<std::size_t>(row)].checked = on;
        rowChanged(row);
    }
    // The ticked rows in list order.
    std::vector<int> checkedRows() const
    {
        std::vector<int> rows;
        for (int i = 0; i < rowCount(); ++i)
            if (isChecked(i))
                rows.push_back(i);
        return rows;
    }
    // Repaints a row after its record changed.
    void rowChanged(int row) { emit dataChanged(index(row, 0), index(row, columnCount() - 1)); }

protected:
    virtual QVariant cell(const Rec& rec, int column, int role) const = 0;

private:
    struct TRow {
        Rec rec;
        bool box = true;
        bool checked = false;
    };
    std::vector<TRow> FRows;
};

// `SeansGrid`: one TSeansRec per row, each with a check box.
class POSTPAD_API TSeansListModel : public TCheckedRows<TSeansRec> {
public:
    using TCheckedRows::TCheckedRows;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

protected:
    QVariant cell(const TSeansRec& rec, int column, int role) const override;
};

// `SendGrid`: one TSendRec per row; a box only on a document never sent.
class POSTPAD_API TSendListModel : public TCheckedRows<TSendRec> {
public:
    using TCheckedRows::TCheckedRows;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Appends a document row; it shows a box exactly when its send date is the empty date.
    int appendDocument(TSendRec rec);

    // Black for a document never sent; else red with errors, green without.
    static QColor TextColor(const TSendRec& rec);

protected:
    QVariant cell(const TSendRec& rec, int column, int role) const override;
};

} // namespace postpad

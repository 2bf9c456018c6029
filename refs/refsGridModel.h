// The rows of an editable directory grid: texts per column, an integer key per row and the
// grid's modified mark. The grid always holds at least one row. No widget here.
#pragma once

#include "refs/refbook.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <vector>

namespace refs {

// Row keys: a stored row's id, or one of these.
constexpr int kNewRowKey = -1; // added by New, not stored yet
constexpr int kNoKey = 0;      // the empty row shown when nothing is stored

class REFBOOK_API TRefGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The key travels with the first column's cell under this role.
    static constexpr int KeyRole = Qt::UserRole + 1;

    TRefGridModel(const QStringList& headers, const QList<Qt::Alignment>& alignments,
                  QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    int key(int row) const;
    void setKey(int row, int key);
    QString text(int row, int column) const;
    // From code: does not touch the modified mark.
    void setText(int row, int column, const QString& text);

    // Adds an empty keyless row at the end; returns its index.
    int appendRow();
    // Grows the grid to at least n rows.
    void ensureRows(int n);
    // Removes a row; the only row is emptied (texts and key) instead. True when it was emptied.
    bool removeOrEmptyRow(int row);

    // True for a keyless row whose cells are all blank.
    bool isEmptyKeylessRow(int row) const;
    // The row New takes over: the grid's only row when it is keyless and blank; else -1.
    int reusableRow() const;

    bool modified() const { return FModified; }
    void setModified(bool value);

signals:
    void modifiedChanged(bool modified);

private:
    struct Row {
        int key = kNoKey;
        QStringList cells;
    };
    Row blankRow() const;

    QStringList FHeaders;
    QList<Qt::Alignment> FAlignments;
    std::vector<Row> FRows;
    bool FModified = false;
};

} // namespace refs

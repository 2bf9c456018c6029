#include "refs/refsGridModel.h"

namespace refs {

TRefGridModel::TRefGridModel(const QStringList& headers, const QList<Qt::Alignment>& alignments,
                             QObject* parent)
    : QAbstractTableModel(parent), FHeaders(headers), FAlignments(alignments)
{
    FRows.push_back(blankRow());
}

TRefGridModel::Row TRefGridModel::blankRow() const
{
    Row r;
    for (int i = 0; i < FHeaders.size(); ++i)
        r.cells << QString();
    return r;
}

int TRefGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TRefGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(FHeaders.size());
}

QVariant TRefGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const Row& r = FRows[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return r.cells.at(index.column());
    case Qt::TextAlignmentRole: {
        const Qt::Alignment h = index.column() < FAlignments.size() ? FAlignments.at(index.column())
                                                                    : Qt::AlignLeft;
        return QVariant::fromValue(Qt::Alignment(h | Qt::AlignVCenter));
    }
    case KeyRole:
        return index.column() == 0 ? QVariant(r.key) : QVariant();
    default:
        return {};
    }
}

bool TRefGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return false;
    if (role == KeyRole) {
        if (index.column() != 0)
            return false;
        setKey(index.row(), value.toInt());
        return true;
    }
    if (role != Qt::EditRole)
        return false;
    // An edit by the operator: the grid now holds unsaved changes. A name is one line:
    // line breaks pasted into it become spaces.
    QString text = value.toString();
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    setText(index.row(), index.column(), text);
    setModified(true);
    return true;
}

QVariant TRefGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < FHeaders.size() ? FHeaders.at(section) : QString();
    return QString(); // the fixed column is empty
}

Qt::ItemFlags TRefGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

int TRefGridModel::key(int row) const
{
    return row >= 0 && row < rowCount() ? FRows[static_cast<size_t>(row)].key : kNoKey;
}

void TRefGridModel::setKey(int row, int key)
{
    if (row < 0 || row >= rowCount())
        return;
    FRows[static_cast<size_t>(row)].key = key;
    emit dataChanged(index(row, 0), index(row, 0), {KeyRole});
}

QString TRefGridModel::text(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    return FRows[static_cast<size_t>(row)].cells.at(column);
}

void TRefGridModel::setText(int row, int column, const QString& text)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return;
    FRows[static_cast<size_t>(row)].cells[column] = text;
    emit dataChanged(index(row, column), index(row, column), {Qt::DisplayRole, Qt::EditRole});
}

int TRefGridModel::appendRow()
{
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    FRows.push_back(blankRow());
    endInsertRows();
    return row;
}

void TRefGridModel::ensureRows(int n)
{
    while (rowCount() < n)
        appendRow();
}

bool TRefGridModel::removeOrEmptyRow(int row)
{
    if (row < 0 || row >= rowCount())
        return false;
    if (rowCount() == 1) {
        FRows[0] = blankRow();
        emit dataChanged(index(0, 0), index(0, columnCount() - 1));
        return true;
    }
    beginRemoveRows(QModelIndex(), row, row);
    FRows.erase(FRows.begin() + row);
    endRemoveRows();
    return false;
}

bool TRefGridModel::isEmptyKeylessRow(int row) const
{
    if (row < 0 || row >= rowCount() || key(row) != kNoKey)
        return false;
    for (const QString& cell : FRows[static_cast<size_t>(row)].cells)
        if (!cell.trimmed().isEmpty())
            return false;
    return true;
}

int TRefGridModel::reusableRow() const
{
    return rowCount() == 1 && isEmptyKeylessRow(0) ? 0 : -1;
}

void TRefGridModel::setModified(bool value)
{
    if (FModified == value)
        return;
    FModified = value;
    emit modifiedChanged(value);
}

} // namespace refs

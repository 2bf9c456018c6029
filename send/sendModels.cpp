#include "send/sendModels.h"

#include "send/sendFormat.h"
#include "send/sendListFormat.h"

#include <QColor>

namespace postpad {

struct TRecTreeModel::TNode {
    TTreeRec rec;
    bool hasButton = false;
    TNode* parent = nullptr;
    std::vector<std::unique_ptr<TNode>> children;

    int row() const
    {
        if (!parent)
            return 0;
        for (std::size_t i = 0; i < parent->children.size(); ++i)
            if (parent->children[i].get() == this)
                return static_cast<int>(i);
        return 0;
    }
};

TRecTreeModel::TRecTreeModel(QObject* parent) : QAbstractItemModel(parent), FRoot(std::make_unique<TNode>()) {}

TRecTreeModel::~TRecTreeModel() = default;

TRecTreeModel::TNode* TRecTreeModel::nodeOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<TNode*>(index.internalPointer()) : FRoot.get();
}

QModelIndex TRecTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const TNode* p = nodeOf(parent);
    if (column != 0 || row < 0 || row >= static_cast<int>(p->children.size()))
        return {};
    return createIndex(row, column, p->children[static_cast<std::size_t>(row)].get());
}

QModelIndex TRecTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    TNode* p = nodeOf(child)->parent;
    if (!p || p == FRoot.get())
        return {};
    return createIndex(p->row(), 0, p);
}

int TRecTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    return static_cast<int>(nodeOf(parent)->children.size());
}

int TRecTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool TRecTreeModel::hasChildren(const QModelIndex& parent) const
{
    const TNode* n = nodeOf(parent);
    return !n->children.empty() || (parent.isValid() && n->hasButton);
}

QVariant TRecTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const TTreeRec& r = nodeOf(index)->rec;
    switch (role) {
    case Qt::DisplayRole: return r.LevelName;
    case Qt::DecorationRole:
        return r.LevelType >= 0 && r.LevelType < FImages.size() ? QVariant(FImages[r.LevelType]) : QVariant();
    default: return {};
    }
}

QVariant TRecTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return QString::fromUtf8("Киносеть\\кинотеатр\\кинозал\\дата");
    return {};
}

void TRecTreeModel::clear()
{
    beginResetModel();
    FRoot->children.clear();
    endResetModel();
}

QModelIndex TRecTreeModel::append(const QModelIndex& parent, TTreeRow&& row)
{
    TNode* p = nodeOf(parent);
    const int at = static_cast<int>(p->children.size());
    beginInsertRows(parent, at, at);
    auto node = std::make_unique<TNode>();
    node->rec = std::move(row.rec);
    node->hasButton = row.hasChildren;
    node->parent = p;
    p->children.push_back(std::move(node));
    endInsertRows();
    return index(at, 0, parent);
}

void TRecTreeModel::removeChildren(const QModelIndex& parent)
{
    TNode* p = nodeOf(parent);
    if (p->children.empty())
        return;
    beginRemoveRows(parent, 0, static_cast<int>(p->children.size()) - 1);
    p->children.clear();
    endRemoveRows();
}

const TTreeRec* TRecTreeModel::rec(const QModelIndex& index) const
{
    return index.isValid() ? &nodeOf(index)->rec : nullptr;
}

std::vector<const TTreeRec*> TRecTreeModel::chain(const QModelIndex& index) const
{
    std::vector<const TTreeRec*> out;
    if (!index.isValid())
        return out;
    for (const TNode* n = nodeOf(index); n && n != FRoot.get(); n = n->parent)
        out.push_back(&n->rec);
    return out;
}

// ---- seance list ----

namespace {
QVariant caption(const char* const* captions, int count, int section, Qt::Orientation orientation,
                 int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= count)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(captions[section]);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
    return {};
}

const char* const kSeansCaptions[] = {"...",           "Название фильма", "Дата и время сеанса",
                                      "Прокатное удостоверение", "Продано билетов",
                                      "Возвращено билетов",      "Сумма выручки"};
const char* const kSendCaptions[] = {"...",           "Имя XML-файла", "",
                                     "Дата создания", "Имя ZIP-файла", "Дата упаковки",
                                     "Дата отправки", "Количество ошибок"};
} // namespace

int TSeansListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 7;
}

QVariant TSeansListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return caption(kSeansCaptions, 7, section, orientation, role);
}

QVariant TSeansListModel::cell(const TSeansRec& rec, int column, int role) const
{
    if (role == Qt::TextAlignmentRole) {
        if (column == 6)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        if (column == 1)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    }
    if (role == Qt::ForegroundRole)
        return QColor(Qt::black);
    if (role != Qt::DisplayRole)
        return {};
    switch (column) {
    case 1: return rec.FilmName;
    case 2: return FormatSeansStart(rec.SeansDate, rec.SeansTime);
    case 3: return rec.PUNumber;
    case 4: return QString::number(rec.TotalTickets);
    case 5: return QString::number(rec.AnnulTickets);
    case 6: return FormatAmount(static_cast<double>(rec.TotalSum));
    default: return {};
    }
}

// ---- document list ----

int TSendListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 8;
}

QVariant TSendListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return caption(kSendCaptions, 8, section, orientation, role);
}

int TSendListModel::appendDocument(TSendRec rec)
{
    const bool box = rec.SendDate == EmptyDate();
    return append(std::move(rec), box);
}

QColor TSendListModel::TextColor(const TSendRec& rec)
{
    if (rec.SendDate == EmptyDate())
        return QColor(0, 0, 0);
    return rec.ErrCount != 0 ? QColor(255, 0, 0) : QColor(0, 128, 0);
}

QVariant TSendListModel::cell(const TSendRec& rec, int column, int role) const
{
    if (role == Qt::TextAlignmentRole) {
        if (column == 1 || column == 4)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    }
    if (role == Qt::ForegroundRole)
        return TextColor(rec);
    if (role != Qt::DisplayRole)
        return {};
    switch (column) {
    case 1: return rec.XmlName;
    case 3: return FormatListDate(rec.XmlDate);
    case 4: return rec.ZipName;
    case 5: return FormatListDate(rec.ZipDate);
    case 6: return FormatListDate(rec.SendDate);
    case 7: return QString::number(rec.ErrCount);
    default: return {};
    }
}

} // namespace postpad

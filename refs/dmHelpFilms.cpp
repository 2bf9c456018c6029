#include "refs/dmHelpFilms.h"

#include "refs/refsFormat.h"

namespace refs {

int TFilmTable::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(FRecords.size());
}

int TFilmTable::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : colCount;
}

QVariant TFilmTable::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= colCount)
        return {};
    const TFilmRec& f = record(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case colEXT_ID:
            return QString::number(f.EXT_ID); // in full, no digit grouping
        case colFILM_NAME:
            return f.FILM_NAME;
        case colUD_NUMBER:
            return f.UD_NUMBER;
        case colKORR_DATE:
            return f.KORR_DATE.isValid() ? UserLocale().toString(f.KORR_DATE, QLocale::ShortFormat)
                                         : QString();
        }
        break;
    case SortRole:
        switch (index.column()) {
        case colEXT_ID:
            return QVariant::fromValue<qlonglong>(f.EXT_ID);
        case colFILM_NAME:
            return f.FILM_NAME;
        case colUD_NUMBER:
            return f.UD_NUMBER;
        case colKORR_DATE:
            return f.KORR_DATE;
        }
        break;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(
            (index.column() == colFILM_NAME ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter));
    default:
        break;
    }
    return {};
}

QVariant TFilmTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(QFlag(Qt::AlignCenter | Qt::TextWordWrap)));
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case colEXT_ID:
        return QStringLiteral("ID");
    case colFILM_NAME:
        return QString::fromUtf8("Название фильма");
    case colUD_NUMBER:
        return QString::fromUtf8("Прокатное удостоверение");
    case colKORR_DATE:
        return QString::fromUtf8("Дата корректировки");
    default:
        return {};
    }
}

Qt::ItemFlags TFilmTable::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

void TFilmTable::open()
{
    close();
    FActive = true;
}

void TFilmTable::close()
{
    beginResetModel();
    FRecords.clear();
    FActive = false;
    endResetModel();
}

void TFilmTable::append(const TFilmRec& film)
{
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    FRecords.push_back(film);
    endInsertRows();
}

void TFilmTable::assign(std::vector<TFilmRec> films)
{
    beginResetModel();
    FRecords = std::move(films);
    FActive = true;
    endResetModel();
}

QString TFilmTable::widestId() const
{
    // Digits and the sign decide the width; comparing lengths needs no text per row.
    auto length = [](std::int64_t v) {
        int n = v < 0 ? 2 : 1;
        for (std::uint64_t u = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
             u >= 10; u /= 10)
            ++n;
        return n;
    };
    const TFilmRec* widest = nullptr;
    int best = 0;
    for (const TFilmRec& f : FRecords) {
        const int n = length(f.EXT_ID);
        if (n > best) {
            best = n;
            widest = &f;
        }
    }
    return widest ? QString::number(widest->EXT_ID) : QString();
}

int FindRow(const QAbstractItemModel& model, const QString& text, int fromRow)
{
    const int rows = model.rowCount();
    if (text.isEmpty() || rows == 0)
        return -1;
    for (int step = 1; step <= rows; ++step) {
        const int row = ((fromRow + step) % rows + rows) % rows;
        for (int col = 0; col < model.columnCount(); ++col)
            if (model.index(row, col).data().toString().contains(text, Qt::CaseInsensitive))
                return row;
    }
    return -1;
}

} // namespace refs

THelpFilmsDM::THelpFilmsDM(QObject* owner)
    : mtFilms(new refs::TFilmTable(owner)), dsFilms(new QSortFilterProxyModel(owner))
{
    mtFilms->setObjectName(QStringLiteral("mtFilms"));
    dsFilms->setObjectName(QStringLiteral("dsFilms"));
    dsFilms->setSourceModel(mtFilms);
    dsFilms->setSortRole(refs::TFilmTable::SortRole);
    dsFilms->setSortCaseSensitivity(Qt::CaseInsensitive);
    dsFilms->setSortLocaleAware(true);
}

THelpFilmsDM::~THelpFilmsDM()
{
    mtFilms->close();
}

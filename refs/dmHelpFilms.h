// The film directory's data: the films read from the database, held in memory, and the
// sorted view of them that the grid shows. No widget here.
#pragma once

#include "refs/refbook.h"
#include "refs/refsData.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <vector>

namespace refs {

// The in-memory film table: EXT_ID, FILM_NAME, UD_NUMBER, KORR_DATE. Read only.
class REFBOOK_API TFilmTable : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { colEXT_ID, colFILM_NAME, colUD_NUMBER, colKORR_DATE, colCount };
    // The raw value of a cell (64-bit id, text, date) for sorting.
    static constexpr int SortRole = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    bool active() const { return FActive; }
    // Opens empty.
    void open();
    // Drops every record.
    void close();
    void append(const TFilmRec& film);
    // Replaces every record at once (one reset for the views, not one insert per row).
    void assign(std::vector<TFilmRec> films);
    // The EXT_ID text with the most characters; empty without records.
    QString widestId() const;
    const TFilmRec& record(int row) const { return FRecords.at(static_cast<size_t>(row)); }

private:
    std::vector<TFilmRec> FRecords;
    bool FActive = false;
};

// The first row after `fromRow` (wrapping round) with a cell that contains `text`, ignoring
// case; -1 when there is none.
REFBOOK_API int FindRow(const QAbstractItemModel& model, const QString& text, int fromRow);

} // namespace refs

class REFBOOK_API THelpFilmsDM {
public:
    explicit THelpFilmsDM(QObject* owner);
    THelpFilmsDM(const THelpFilmsDM&) = delete;
    THelpFilmsDM& operator=(const THelpFilmsDM&) = delete;
    ~THelpFilmsDM();

    refs::TFilmTable* mtFilms;
    // What the grid shows: mtFilms, sorted as the operator picks; never editable.
    QSortFilterProxyModel* dsFilms;
};

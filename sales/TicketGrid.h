// The ticket grid: the sales of one seance, one row per sold place, with the editors that
// let the operator correct row, place, section, ticket type and the ticket form.
//
// Numbering follows the grid, not Qt: grid row 0 is the header, data rows are 1..RowCount()-1
// (Qt row r-1); grid column 0 is the fixed column without data (shown as the vertical
// header), columns 1..10 carry the data (Qt column = grid column). Accessors take the row
// first: text(row, column).
//
// The grid always holds at least one data row; "no tickets" is RowCount() == 2 with an empty
// row 1.
#pragma once

#include "sales/salespad.h"
#include "sales/ticketsData.h"

#include <QAbstractTableModel>
#include <QFontMetrics>
#include <QHash>
#include <QList>
#include <QStyledItemDelegate>
#include <QTableView>
#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

namespace zv {
class TDatabase;
class TTransaction;
} // namespace zv

namespace sales {

// Grid columns.
enum TTicketColumn : int {
    tcRow = 1,      // "Ряд": row number; object: sale id (kNewSaleId until stored)
    tcPlace = 2,    // "Место": place number
    tcSection = 3,  // "Секция": section name; object: SECTION_ID
    tcType = 4,     // "Тип билета": ticket type name; object: TYPEID
    tcPrice = 5,    // "Цена билета": "%4.2f"
    tcDiscount = 6, // "Скидка": "%4.2f"
    tcSeria = 7,    // "Серия бланка"
    tcNumber = 8,   // "Номер бланка"
    tcDate = 9,     // "Дата продажи": "dd.mm.yyyy"
    tcTime = 10,    // "Время продажи": "hh:nn:ss.zzz"; object: inclusion state INCLTOXML
};
constexpr int kTicketColumnCount = 11;
// The sale id of a row not yet stored.
constexpr std::int64_t kNewSaleId = -1;

// Inclusion states 0 (in no document) and 1 (grey, still editable) allow editing.
constexpr bool TicketStateEditable(std::int64_t state)
{
    return state == 0 || state == 1;
}

// One data row: a text per column and the value attached to each cell (0 when none).
struct TTicketRow {
    std::array<QString, kTicketColumnCount> cells;
    std::array<std::int64_t, kTicketColumnCount> objects{};
};

// The grid's rows and its modified flag. Changes made through these functions leave the
// modified flag alone; an edit through the view (setData) sets it.
class SALESPAD_API TTicketGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TTicketGridModel(QObject* parent = nullptr);

    // Qt: data rows only, 11 columns.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Rows of the grid, header row included (2 when it shows no tickets).
    int RowCount() const { return static_cast<int>(FRows.size()) + 1; }

    // Cells of data rows 1..RowCount()-1, columns 0..10; out of range reads "" / 0, writes
    // nothing.
    QString text(int row, int column) const;
    void setText(int row, int column, const QString& text);
    std::int64_t object(int row, int column) const;
    void setObject(int row, int column, std::int64_t value);
    const TTicketRow& rowData(int row) const;

    // The attached values by name.
    std::int64_t saleId(int row) const { return object(row, tcRow); }
    void setSaleId(int row, std::int64_t id) { setObject(row, tcRow, id); }
    std::int64_t state(int row) const { return object(row, tcTime); }
    void setState(int row, std::int64_t state) { setObject(row, tcTime, state); }
    std::int32_t sectionId(int row) const { return static_cast<std::int32_t>(object(row, tcSection)); }
    std::int32_t typeId(int row) const { return static_cast<std::int32_t>(object(row, tcType)); }

    // True for a row whose texts are all empty and whose values are all 0.
    bool isEmptyRow(int row) const;
    // Adds an empty row at the end; returns its grid row number.
    int appendRow();
    // Removes a data row; the only data row is emptied instead. True when it was emptied.
    bool deleteRow(int row);
    // Empties a row's texts and values.
    void emptyRow(int row);
    // Makes `rows` the data rows (one empty row when there is none).
    void setRows(std::vector<TTicketRow> rows);
    // Back to the 2-row state with the given header row.
    void reset(const TTicketLayout& layout);
    // The header row alone (nothing when it is the same); the rows stay.
    void setLayout(const TTicketLayout& layout);
    const TTicketLayout& layout() const { return FLayout; }

    bool modified() const { return FModified; }
    void setModified(bool value);

signals:
    void modifiedChanged(bool modified);

private:
    bool validRow(int row) const { return row >= 1 && row < RowCount(); }

    TTicketLayout FLayout;
    std::vector<TTicketRow> FRows;
    bool FModified = false;
};

class TGrid;

// The editors of the grid: spin boxes for row and place, drop-down lists for section and
// ticket type, plain text for the series and digits only for the form number. Each change of
// an editor's text goes into the cell at once.
class SALESPAD_API TTicketGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TTicketGridDelegate(TGrid* grid);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* editor, QEvent* event) override;

private:
    // The width of a cell's text; measured once while the font stays the same.
    int textWidth(const QStyleOptionViewItem& option) const;

    TGrid* FGrid;
    mutable QFontMetrics FWidthMetrics{QFont()};
    mutable QHash<QString, int> FWidths;
};

// The ticket grid widget (objectName "TGrid").
//
// The window hands it the host's connection and read transaction (setDatabase), the path of
// Ticket.hdr (setLayoutFile), the test of ticket forms in use (setUseBlankSource, asked anew at
// each edit start of the series and number columns) and where errors of its own editors go
// (setErrorDisplay). Errors of ClearTicketGrid and LoadTickets are raised to the caller.
//
// Typical wiring in the window:
//   grid->setDatabase(FDB, trRead);
//   grid->setLayoutFile(TicketLayoutPath(app->exeName()));
//   grid->setUseBlankSource([] { return UseBlank(); });
//   grid->setErrorDisplay([app](const std::exception& e) { app->showException(e); });
//   connect(grid, &TGrid::modifiedChanged, ...);
// Rows are read and written through rows(): text/setText, saleId/setSaleId (kNewSaleId for a
// row not yet stored), state/setState, sectionId, typeId, setObject, appendRow, deleteRow,
// emptyRow, isEmptyRow, RowCount.
class SALESPAD_API TGrid : public QTableView {
    Q_OBJECT
public:
    explicit TGrid(QWidget* parent = nullptr);
    using QTableView::edit;

    TTicketGridModel& rows() const { return *FRows; }

    void setDatabase(zv::TDatabase* db, zv::TTransaction* trRead);
    void setLayoutFile(const QString& path) { FLayoutFile = path; }
    QString layoutFile() const { return FLayoutFile; }
    void setUseBlankSource(std::function<bool()> useBlank) { FUseBlank = std::move(useBlank); }
    void setErrorDisplay(std::function<void(const std::exception&)> show) { FShowError = std::move(show); }

    // Bounds of the row and place spin editors: the room's LineX and LineY (at least 1).
    void setRoomBounds(int lineX, int lineY);
    int lineX() const { return FLineX; }
    int lineY() const { return FLineY; }

    // Empties the grid and lays it out from Ticket.hdr: header row and one empty data row.
    // A file that is missing, unreadable or not the ticket grid's raises ETicketLayoutError;
    // the grid is then in the same 2-row state with the program's own layout. The modified
    // flag is left as it is. Row 1 becomes current (in the current column) and the grid is
    // scrolled to the top.
    void ClearTicketGrid();
    // As ClearTicketGrid, then the seance's sales from row 1 on (see sales::LoadTickets), the
    // old rows giving way to the new in one step; opens at row 1 as ClearTicketGrid does,
    // remembers the room's bounds, gives the grid the focus. Returns the number of sales.
    int LoadTickets(std::int64_t seansId, int lineX, int lineY, bool hideReturned);

    // Refill the reference lists from the database (also done at each opening of a list
    // editor). The first entry of each is what new rows take.
    void LoadTicketTypes();
    void LoadSections();
    const std::vector<TTicketTypeRec>& TicketTypes() const { return FTypes; }
    const std::vector<TSectionRec>& Sections() const { return FSections; }

    bool Modified() const;
    void setModified(bool value);

    // Data rows holding a selected cell, ascending (grid numbering).
    QList<int> SelectedRows() const;
    // The current data row; 1 when there is none.
    int CurrentRow() const;
    void setCurrentRow(int row);

    // What the operator may edit: columns 1-4 in a row of state 0 or 1; columns 7-8 the same
    // and only while ticket forms are in use; nothing else.
    bool CanEditCell(int row, int column) const;
    // A choice in the section (3) or ticket-type (4) list: the entry with that id gives the
    // cell its name and id (a type also its price and discount) and sets the modified flag.
    // False, and nothing changed, when the id is not in the list or the column has no list.
    bool ChooseListItem(int row, int column, std::int32_t id);
    // Text typed into an editor: stored and the flag set when it differs from the cell's.
    void SetEditText(int row, int column, const QString& text);
    // A click on a spin editor's arrows.
    void SpinClick() { setModified(true); }

    // Shows an error through the window's display (the message box when none was given).
    void showError(const std::exception& e) const;

    // Cell colours.
    static QColor activeCellColor();
    static QColor selectedCellColor();
    static QColor selectedTextColor();

signals:
    void modifiedChanged(bool modified);

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void applyLayout();
    // The current cell's column (1 when there is none), and row 1 of it made current, in view.
    int currentColumn() const;
    void toFirstRow(int column);
    // The layout file; one it cannot read leaves the grid cleared to the program's own layout and raises.
    TTicketLayout readLayout();

    TTicketGridModel* FRows;
    zv::TDatabase* FDB = nullptr;
    zv::TTransaction* FtrRead = nullptr;
    QString FLayoutFile;
    std::function<bool()> FUseBlank;
    std::function<void(const std::exception&)> FShowError;
    int FLineX = 1;
    int FLineY = 1;
    std::vector<TTicketTypeRec> FTypes;
    std::vector<TSectionRec> FSections;
    QPersistentModelIndex FPressed;
};

} // namespace sales

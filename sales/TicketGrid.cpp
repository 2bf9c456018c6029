#include "sales/TicketGrid.h"

#include "common/database.h"
#include "common/dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <algorithm>
#include <set>
#include <stdexcept>

namespace sales {

// ---------------------------------------------------------------- rows

TTicketGridModel::TTicketGridModel(QObject* parent)
    : QAbstractTableModel(parent), FLayout(DefaultTicketLayout()), FRows(1)
{
}

int TTicketGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TTicketGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kTicketColumnCount;
}

namespace {
Qt::Alignment columnAlignment(int column)
{
    switch (column) {
    case tcRow:
    case tcPlace:
    case tcPrice:
    case tcDiscount:
        return Qt::AlignRight;
    case tcSection:
    case tcType:
        return Qt::AlignLeft;
    case 0:
        return Qt::AlignLeft;
    default:
        return Qt::AlignHCenter;
    }
}

const QColor kGreyText(0x80, 0x80, 0x80);
const QColor kRedText(0xFF, 0x00, 0x00);
} // namespace

QVariant TTicketGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= kTicketColumnCount)
        return {};
    const int row = index.row() + 1;
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return text(row, column);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(columnAlignment(column) | Qt::AlignVCenter));
    case Qt::ForegroundRole: {
        // A negative amount is red in any state; any state but 0 greys the row.
        // Only a text with a minus can be negative: the others need not be read.
        if ((column == tcPrice || column == tcDiscount) &&
            FRows[static_cast<size_t>(row - 1)].cells[static_cast<size_t>(column)].contains(QLatin1Char('-'))) {
            const auto amount = ParseTicketAmount(text(row, column));
            if (amount && *amount < 0)
                return kRedText;
        }
        if (state(row) != 0)
            return kGreyText;
        return {};
    }
    default:
        return {};
    }
}

bool TTicketGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.row() >= rowCount() ||
        index.column() >= kTicketColumnCount)
        return false;
    // The operator's edit: the grid now holds unsaved changes.
    const QString t = value.toString();
    if (t != text(index.row() + 1, index.column())) {
        setText(index.row() + 1, index.column(), t);
        setModified(true);
    }
    return true;
}

QVariant TTicketGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal && section >= 0 && section < kTicketColumnCount)
        return FLayout.titles[static_cast<size_t>(section)];
    return QString(); // the fixed column carries no data
}

Qt::ItemFlags TTicketGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const int column = index.column();
    const bool editorColumn = (column >= tcRow && column <= tcType) || column == tcSeria ||
                              column == tcNumber;
    // Whether ticket forms are in use is asked when editing starts (TGrid::CanEditCell).
    if (editorColumn && TicketStateEditable(state(index.row() + 1)))
        f |= Qt::ItemIsEditable;
    return f;
}

QString TTicketGridModel::text(int row, int column) const
{
    if (!validRow(row) || column < 0 || column >= kTicketColumnCount)
        return {};
    return FRows[static_cast<size_t>(row - 1)].cells[static_cast<size_t>(column)];
}

void TTicketGridModel::setText(int row, int column, const QString& text)
{
    if (!validRow(row) || column < 0 || column >= kTicketColumnCount)
        return;
    QString& cell = FRows[static_cast<size_t>(row - 1)].cells[static_cast<size_t>(column)];
    if (cell == text)
        return;
    cell = text;
    const QModelIndex i = index(row - 1, column);
    emit dataChanged(i, i, {Qt::DisplayRole, Qt::EditRole, Qt::ForegroundRole});
}

std::int64_t TTicketGridModel::object(int row, int column) const
{
    if (!validRow(row) || column < 0 || column >= kTicketColumnCount)
        return 0;
    return FRows[static_cast<size_t>(row - 1)].objects[static_cast<size_t>(column)];
}

void TTicketGridModel::setObject(int row, int column, std::int64_t value)
{
    if (!validRow(row) || column < 0 || column >= kTicketColumnCount)
        return;
    FRows[static_cast<size_t>(row - 1)].objects[static_cast<size_t>(column)] = value;
    // The state decides the colour and editability of the whole row.
    if (column == tcTime)
        emit dataChanged(index(row - 1, 0), index(row - 1, kTicketColumnCount - 1));
}

const TTicketRow& TTicketGridModel::rowData(int row) const
{
    static const TTicketRow empty;
    return validRow(row) ? FRows[static_cast<size_t>(row - 1)] : empty;
}

bool TTicketGridModel::isEmptyRow(int row) const
{
    if (!validRow(row))
        return false;
    const TTicketRow& r = FRows[static_cast<size_t>(row - 1)];
    return std::all_of(r.cells.begin(), r.cells.end(), [](const QString& c) { return c.isEmpty(); }) &&
           std::all_of(r.objects.begin(), r.objects.end(), [](std::int64_t v) { return v == 0; });
}

int TTicketGridModel::appendRow()
{
    const int qtRow = rowCount();
    beginInsertRows(QModelIndex(), qtRow, qtRow);
    FRows.emplace_back();
    endInsertRows();
    return qtRow + 1;
}

bool TTicketGridModel::deleteRow(int row)
{
    if (!validRow(row))
        return false;
    if (FRows.size() == 1) {
        emptyRow(row);
        return true;
    }
    beginRemoveRows(QModelIndex(), row - 1, row - 1);
    FRows.erase(FRows.begin() + (row - 1));
    endRemoveRows();
    return false;
}

void TTicketGridModel::emptyRow(int row)
{
    if (!validRow(row))
        return;
    FRows[static_cast<size_t>(row - 1)] = TTicketRow();
    emit dataChanged(index(row - 1, 0), index(row - 1, kTicketColumnCount - 1));
}

void TTicketGridModel::setRows(std::vector<TTicketRow> rows)
{
    beginResetModel();
    FRows = std::move(rows);
    if (FRows.empty())
        FRows.emplace_back();
    endResetModel();
}

void TTicketGridModel::setLayout(const TTicketLayout& layout)
{
    // A changed header makes the view lay itself out and repaint whole: only when it changed.
    if (layout == FLayout)
        return;
    FLayout = layout;
    emit headerDataChanged(Qt::Horizontal, 0, kTicketColumnCount - 1);
}

void TTicketGridModel::reset(const TTicketLayout& layout)
{
    beginResetModel();
    FLayout = layout;
    FRows.assign(1, TTicketRow());
    endResetModel();
    emit headerDataChanged(Qt::Horizontal, 0, kTicketColumnCount - 1);
}

void TTicketGridModel::setModified(bool value)
{
    if (FModified == value)
        return;
    FModified = value;
    emit modifiedChanged(value);
}

// ---------------------------------------------------------------- editors

namespace {

// A spin editor that tells each step of its arrows (or keys) apart from typing.
class TSpinEditor : public QSpinBox {
public:
    using QSpinBox::QSpinBox;
    std::function<void()> onStep;
    void stepBy(int steps) override
    {
        QSpinBox::stepBy(steps);
        if (onStep)
            onStep();
    }
};

} // namespace

TTicketGridDelegate::TTicketGridDelegate(TGrid* grid) : QStyledItemDelegate(grid), FGrid(grid) {}

QWidget* TTicketGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const
{
    TGrid* grid = FGrid;
    const QPersistentModelIndex cell(index);
    const int column = index.column();
    // Every change of an editor's text goes into its cell at once.
    const auto typed = [grid, cell](const QString& text) {
        if (cell.isValid())
            grid->SetEditText(cell.row() + 1, cell.column(), text);
    };

    if (column == tcRow || column == tcPlace) {
        auto* spin = new TSpinEditor(parent);
        spin->setObjectName(QStringLiteral("SpinEditor"));
        spin->setRange(1, column == tcRow ? grid->lineX() : grid->lineY());
        spin->setSingleStep(1);
        spin->setFrame(false);
        spin->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        spin->onStep = [grid] { grid->SpinClick(); };
        connect(spin, &QSpinBox::textChanged, grid, typed);
        return spin;
    }
    if (column == tcSection || column == tcType) {
        // The list is read anew from the database at each opening.
        try {
            if (column == tcSection)
                grid->LoadSections();
            else
                grid->LoadTicketTypes();
        } catch (...) {
            // Shown once the view has finished starting the edit.
            const std::exception_ptr error = std::current_exception();
            QMetaObject::invokeMethod(
                grid,
                [grid, error] {
                    try {
                        std::rethrow_exception(error);
                    } catch (const std::exception& e) {
                        grid->showError(e);
                    } catch (...) {
                    }
                },
                Qt::QueuedConnection);
            return nullptr;
        }
        auto* combo = new QComboBox(parent);
        combo->setObjectName(QStringLiteral("ListEditor"));
        combo->setEditable(false);
        if (column == tcSection)
            for (const TSectionRec& s : grid->Sections())
                combo->addItem(s.SECTION_NAME, s.SECTION_ID);
        else
            for (const TTicketTypeRec& t : grid->TicketTypes())
                combo->addItem(t.TypeName, t.TYpeID);
        // The chosen entry's own id decides, even where two entries share a name.
        connect(combo, &QComboBox::activated, grid, [grid, cell, combo](int i) {
            if (cell.isValid() && i >= 0)
                grid->ChooseListItem(cell.row() + 1, cell.column(), combo->itemData(i).toInt());
        });
        return combo;
    }
    if (column == tcSeria || column == tcNumber) {
        auto* edit = new QLineEdit(parent);
        edit->setFrame(false);
        if (column == tcNumber) {
            edit->setObjectName(QStringLiteral("NumberEditor"));
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
        } else {
            edit->setObjectName(QStringLiteral("TextEditor"));
        }
        connect(edit, &QLineEdit::textEdited, grid, typed);
        return edit;
    }
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void TTicketGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QString text = index.data(Qt::EditRole).toString();
    const QSignalBlocker block(editor);
    if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
        if (spin->text() == text)
            return; // the cell took what is being typed: leave the editor alone
        bool ok = false;
        const int value = text.toInt(&ok);
        spin->setValue(ok ? value : spin->minimum());
        return;
    }
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        const auto* rows = static_cast<const TTicketGridModel*>(index.model());
        combo->setCurrentIndex(combo->findData(static_cast<int>(rows->object(index.row() + 1, index.column()))));
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        if (edit->text() != text)
            edit->setText(text);
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void TTicketGridDelegate::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const
{
    // Nothing to do: every change went into the cell as it was made.
}

bool TTicketGridDelegate::eventFilter(QObject* object, QEvent* event)
{
    // Enter takes the operator to the next cell.
    if (event->type() == QEvent::KeyPress) {
        const auto key = static_cast<QKeyEvent*>(event)->key();
        auto* editor = qobject_cast<QWidget*>(object);
        if (editor && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::EditNextItem);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

int TTicketGridDelegate::textWidth(const QStyleOptionViewItem& option) const
{
    // Measuring shapes the text as drawing it does again; the grid's texts repeat from row to
    // row and from one repaint to the next. Sale times are each their own: the cache is bounded.
    constexpr qsizetype kMaxWidths = 4096;
    if (option.fontMetrics != FWidthMetrics || FWidths.size() >= kMaxWidths) {
        FWidths.clear();
        FWidthMetrics = option.fontMetrics;
    }
    auto it = FWidths.constFind(option.text);
    if (it == FWidths.constEnd())
        it = FWidths.insert(option.text, option.fontMetrics.horizontalAdvance(option.text));
    return *it;
}

void TTicketGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    if (index == FGrid->currentIndex()) {
        opt.backgroundBrush = TGrid::activeCellColor();
        opt.state &= ~QStyle::State_Selected;
    } else if (opt.state & QStyle::State_Selected) {
        opt.backgroundBrush = TGrid::selectedCellColor();
        opt.palette.setColor(QPalette::Text, TGrid::selectedTextColor());
        opt.state &= ~QStyle::State_Selected;
    }
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // An open editor shows the value; the cell's own text would show through the parts the
    // editor leaves unpainted (a spin box's arrows): only the background goes under it.
    if ((opt.state & QStyle::State_Editing) || FGrid->indexWidget(index)) {
        if (opt.backgroundBrush.style() != Qt::NoBrush)
            painter->fillRect(opt.rect, opt.backgroundBrush);
        return;
    }
    // The cells hold one line of plain text: drawn directly, without the style's general item
    // layout, which measures every text several times and dominates a grid's repaint.
    // Only pen and font change: kept by hand, as a full save and clip per cell costs more than
    // the drawing. Only an elided text is clipped, the rest fits its cell.
    const QPen oldPen = painter->pen();
    const QFont oldFont = painter->font();
    if (opt.backgroundBrush.style() != Qt::NoBrush)
        painter->fillRect(opt.rect, opt.backgroundBrush);
    if (!opt.text.isEmpty()) {
        QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        if (group == QPalette::Normal && !(opt.state & QStyle::State_Active))
            group = QPalette::Inactive;
        painter->setPen(opt.palette.color(group, QPalette::Text));
        painter->setFont(opt.font);
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect textRect = opt.rect.adjusted(margin, 0, -margin, 0);
        const int flags = static_cast<int>(QStyle::visualAlignment(opt.direction, opt.displayAlignment)) |
                          Qt::TextSingleLine;
        if (textWidth(opt) > textRect.width()) {
            painter->save();
            painter->setClipRect(opt.rect);
            painter->drawText(textRect, flags,
                              opt.fontMetrics.elidedText(opt.text, opt.textElideMode, textRect.width()));
            painter->restore();
        } else {
            painter->drawText(textRect, flags, opt.text);
        }
    }
    if (opt.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(opt);
        focus.rect = opt.rect;
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        focus.backgroundColor = opt.palette.color(
            opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled, QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->setPen(oldPen);
    painter->setFont(oldFont);
}

// ---------------------------------------------------------------- the grid

QColor TGrid::activeCellColor()
{
    return QColor(0xA6, 0xCA, 0xF0); // sky blue
}

QColor TGrid::selectedCellColor()
{
    return QColor(0xC0, 0xDC, 0xC0); // money green
}

QColor TGrid::selectedTextColor()
{
    return QColor(0x80, 0x00, 0x80); // purple
}

TGrid::TGrid(QWidget* parent)
    : QTableView(parent), FRows(new TTicketGridModel(this)),
      FLayoutFile(TicketLayoutPath(QCoreApplication::applicationFilePath()))
{
    setObjectName(QStringLiteral("TGrid"));
    setModel(FRows);
    setItemDelegate(new TTicketGridDelegate(this));
    // Editing starts on a click, a key or a double click; not merely by moving, so that the
    // wheel (turned into Up/Down) never steps a row or place number.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(true);
    setShowGrid(true);
    setWordWrap(false);
    setCornerButtonEnabled(true);

    QHeaderView* header = horizontalHeader();
    header->setFixedHeight(20);
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setHighlightSections(false);
    header->setSectionsClickable(false);
    header->setSectionResizeMode(QHeaderView::Interactive);

    QHeaderView* fixed = verticalHeader();
    fixed->setVisible(true);
    fixed->setSectionResizeMode(QHeaderView::Fixed);
    fixed->setMinimumSectionSize(10);
    fixed->setDefaultSectionSize(22);
    fixed->setHighlightSections(false);

    connect(FRows, &TTicketGridModel::modifiedChanged, this, &TGrid::modifiedChanged);
    applyLayout();
}

void TGrid::applyLayout()
{
    const TTicketLayout& l = FRows->layout();
    verticalHeader()->setFixedWidth(l.widths[0]);
    setColumnHidden(0, true); // the vertical header is the fixed column
    for (int c = 1; c < kTicketColumnCount; ++c)
        setColumnWidth(c, l.widths[static_cast<size_t>(c)]);
}

void TGrid::setDatabase(zv::TDatabase* db, zv::TTransaction* trRead)
{
    FDB = db;
    FtrRead = trRead;
}

void TGrid::setRoomBounds(int lineX, int lineY)
{
    FLineX = std::max(1, lineX);
    FLineY = std::max(1, lineY);
}

TTicketLayout TGrid::readLayout()
{
    try {
        return LoadTicketLayout(FLayoutFile);
    } catch (const ETicketLayoutError&) {
        // The rest of the window relies on the 2-row state: keep it, with our own layout.
        FRows->reset(DefaultTicketLayout());
        applyLayout();
        throw;
    }
}

void TGrid::ClearTicketGrid()
{
    const int column = currentColumn();
    try {
        FRows->reset(readLayout());
    } catch (...) {
        toFirstRow(column);
        throw;
    }
    applyLayout();
    toFirstRow(column);
}

int TGrid::currentColumn() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() && i.column() > 0 ? i.column() : tcRow;
}

void TGrid::toFirstRow(int column)
{
    // New rows never open where the old ones were scrolled: row 1 is current and in view,
    // the column stays the operator's.
    verticalScrollBar()->setValue(0);
    setCurrentIndex(FRows->index(0, column));
}

namespace {
[[noreturn]] void noConnection()
{
    throw std::runtime_error("Нет соединения с базой данных");
}
} // namespace

int TGrid::LoadTickets(std::int64_t seansId, int lineX, int lineY, bool hideReturned)
{
    setRoomBounds(lineX, lineY);
    if (!FDB || !FtrRead) {
        ClearTicketGrid();
        noConnection();
    }
    // The read rows replace the old ones in one step (the rows read before an error too): the
    // view never lays out an empty grid in between, so only what changed is painted again.
    const int column = currentColumn();
    int count = 0;
    try {
        FRows->setLayout(readLayout());
        applyLayout();
        count = sales::LoadTickets(*FRows, *FDB, *FtrRead, seansId, hideReturned);
    } catch (...) {
        toFirstRow(column);
        throw;
    }
    toFirstRow(column);
    setFocus();
    return count;
}

void TGrid::LoadTicketTypes()
{
    if (!FDB || !FtrRead)
        noConnection();
    FTypes = sales::LoadTicketTypes(*FDB, *FtrRead);
}

void TGrid::LoadSections()
{
    if (!FDB || !FtrRead)
        noConnection();
    FSections = sales::LoadSections(*FDB, *FtrRead);
}

bool TGrid::Modified() const
{
    return FRows->modified();
}

void TGrid::setModified(bool value)
{
    FRows->setModified(value);
}

QList<int> TGrid::SelectedRows() const
{
    std::set<int> rows;
    for (const QModelIndex& i : selectionModel()->selectedIndexes())
        rows.insert(i.row() + 1);
    return QList<int>(rows.begin(), rows.end());
}

int TGrid::CurrentRow() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() + 1 : 1;
}

void TGrid::setCurrentRow(int row)
{
    if (row < 1 || row >= FRows->RowCount())
        return;
    const int column = currentIndex().isValid() && currentIndex().column() > 0 ? currentIndex().column() : tcRow;
    setCurrentIndex(FRows->index(row - 1, column));
}

bool TGrid::CanEditCell(int row, int column) const
{
    if (row < 1 || row >= FRows->RowCount() || !TicketStateEditable(FRows->state(row)))
        return false;
    if (column >= tcRow && column <= tcType)
        return true;
    if (column == tcSeria || column == tcNumber)
        return FUseBlank && FUseBlank();
    return false;
}

bool TGrid::ChooseListItem(int row, int column, std::int32_t id)
{
    if (row < 1 || row >= FRows->RowCount())
        return false;
    if (column == tcType) {
        const auto it = std::find_if(FTypes.begin(), FTypes.end(),
                                     [id](const TTicketTypeRec& t) { return t.TYpeID == id; });
        if (it == FTypes.end())
            return false;
        // The id first: an open list editor is refreshed from the cell when its text changes.
        FRows->setObject(row, tcType, it->TYpeID);
        FRows->setText(row, tcType, it->TypeName);
        FRows->setText(row, tcPrice, FormatTicketAmount(it->Price));
        FRows->setText(row, tcDiscount, FormatTicketAmount(it->Discount));
    } else if (column == tcSection) {
        const auto it = std::find_if(FSections.begin(), FSections.end(),
                                     [id](const TSectionRec& s) { return s.SECTION_ID == id; });
        if (it == FSections.end())
            return false;
        FRows->setObject(row, tcSection, it->SECTION_ID);
        FRows->setText(row, tcSection, it->SECTION_NAME);
    } else {
        return false;
    }
    setModified(true);
    return true;
}

void TGrid::SetEditText(int row, int column, const QString& text)
{
    if (row < 1 || row >= FRows->RowCount() || text == FRows->text(row, column))
        return;
    FRows->setText(row, column, text);
    setModified(true);
}

void TGrid::showError(const std::exception& e) const
{
    try {
        if (FShowError)
            FShowError(e);
        else
            zv::MessageBox::error(const_cast<TGrid*>(this), zv::OperatorMessage(e));
    } catch (...) {
    }
}

bool TGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (!index.isValid() || !CanEditCell(index.row() + 1, index.column()))
        return false;
    return QTableView::edit(index, trigger, event);
}

void TGrid::mousePressEvent(QMouseEvent* event)
{
    FPressed = indexAt(event->position().toPoint());
    QTableView::mousePressEvent(event);
}

void TGrid::mouseReleaseEvent(QMouseEvent* event)
{
    QTableView::mouseReleaseEvent(event);
    // A plain click on a cell edits it at once.
    const QModelIndex i = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier && i.isValid() &&
        i == FPressed && i == currentIndex() && state() != QAbstractItemView::EditingState)
        edit(i, QAbstractItemView::AllEditTriggers, event);
    FPressed = QPersistentModelIndex();
}

} // namespace sales

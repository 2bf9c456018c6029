/*
 * Builds the editable directory grids and their cell editors, plus small helpers shared by the
 * directory windows. TRefGridDelegate chooses an editor by column: listed amount columns get a
 * TAmountEditor, all others a QLineEdit. Both editors raise the grid's modified mark as soon as
 * the operator types or steps, before anything reaches the model. On commit, the amount editor
 * writes back only if it changed, bounding a parsed amount to kAmountMin..kAmountMax and keeping
 * unparsable text as typed.
 */
#include "refs/refsGridView.h"

#include "refs/refsFormat.h"
#include "refs/refsGridModel.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <algorithm>
#include <stdexcept>

namespace refs {

// amountColumns holds zero-based column numbers; every editor reports typing to FGrid.
TRefGridDelegate::TRefGridDelegate(TRefGridModel* grid, QList<int> amountColumns, QObject* parent)
    : QStyledItemDelegate(parent), FGrid(grid), FAmountColumns(std::move(amountColumns))
{
}

QWidget* TRefGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    if (FAmountColumns.contains(index.column())) {
        auto* amount = new TAmountEditor(parent);
        amount->setObjectName(QStringLiteral("AmountEditor"));
        amount->setFrame(false);
        // The spin box's inner line edit carries the typing; with FGrid as context, these
        // connections end when the grid is destroyed.
        connect(amount->findChild<QLineEdit*>(), &QLineEdit::textEdited, FGrid,
                [grid = FGrid] { grid->setModified(true); });
        connect(amount, &TAmountEditor::stepped, FGrid, [grid = FGrid] { grid->setModified(true); });
        return amount;
    }
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("TextEditor"));
    edit->setFrame(false);
    connect(edit, &QLineEdit::textEdited, FGrid, [grid = FGrid] { grid->setModified(true); });
    Q_UNUSED(option);
    return edit;
}

void TRefGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* amount = qobject_cast<TAmountEditor*>(editor)) {
        // setText also clears FChanged, so loading the cell's text never counts as an edit.
        amount->setText(text);
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        edit->setText(text);
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void TRefGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                    const QModelIndex& index) const
{
    if (auto* amount = qobject_cast<TAmountEditor*>(editor)) {
        // Opening and closing the editor changes nothing.
        if (amount->changed())
            model->setData(index, amount->committedText(), Qt::EditRole);
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        // A plain line editor writes its text back on every commit, even when unchanged.
        model->setData(index, edit->text(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

TAmountEditor::TAmountEditor(QWidget* parent) : QAbstractSpinBox(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Uses the locale stored by SetUserLocale when the library loaded.
    setLocale(UserLocale());
    // Enter clears the line's own modified state, so typing is noted here.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { FChanged = true; });
}

void TAmountEditor::setText(const QString& text)
{
    lineEdit()->setText(text);
    FChanged = false;
}

bool TAmountEditor::changed() const
{
    return FChanged;
}

QString TAmountEditor::committedText() const
{
    try {
        // If the text reads as -3 the cell gets the formatted 0; if it reads as 12000, the
        // formatted 9999.
        const double value = ParseAmount(text());
        return FormatAmount(std::clamp(value, TRefGridDelegate::kAmountMin, TRefGridDelegate::kAmountMax));
    } catch (const EConvertError&) {
        return text(); // Save reports it
    }
}

// Example: 9998.5 stepped up twice gives 10000.5, clamped to 9999; unparsable text ignores the
// step and keeps FChanged as it was.
void TAmountEditor::stepBy(int steps)
{
    double value = 0;
    try {
        value = ParseAmount(text());
    } catch (const EConvertError&) {
        return;
    }
    lineEdit()->setText(FormatAmount(std::clamp(value + steps, TRefGridDelegate::kAmountMin,
                                                TRefGridDelegate::kAmountMax)));
    FChanged = true;
    // The whole value stays selected, so the next keystroke replaces it.
    selectAll();
    // The delegate listens for this to raise the grid's modified mark.
    emit stepped();
}

// Any input is accepted, so text that is no amount can be typed and committed; only committedText
// bounds values.
QValidator::State TAmountEditor::validate(QString&, int&) const
{
    return QValidator::Acceptable;
}

// Both arrows stay enabled even at the bounds; the clamp in stepBy keeps the value in range.
QAbstractSpinBox::StepEnabled TAmountEditor::stepEnabled() const
{
    return StepUpEnabled | StepDownEnabled;
}

void SetUpRefGrid(QTableView* view, TRefGridModel* grid, TRefGridDelegate* delegate)
{
    view->setModel(grid);
    view->setItemDelegate(delegate);
    // Editing starts on a double click, the edit key, any typed key or a click on the selected
    // cell.
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    view->setTabKeyNavigation(true);
    view->setSelectionMode(QAbstractItemView::ContiguousSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectItems);
    view->setShowGrid(true);
    view->setWordWrap(false);
    view->setCornerButtonEnabled(false);

    // The fixed first column: 15 pixels, no text.
    QHeaderView* fixed = view->verticalHeader();
    // The vertical header acts as the fixed first column: 15 pixels wide, with rows 20 pixels
    // high.
    fixed->setVisible(true);
    fixed->setFixedWidth(15);
    fixed->setSectionResizeMode(QHeaderView::Fixed);
    fixed->setMinimumSectionSize(20);
    fixed->setDefaultSectionSize(20);

    QHeaderView* header = view->horizontalHeader();
    header->setFixedHeight(20);
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setHighlightSections(false);
    header->setSectionsClickable(false);
}

namespace {
[[noreturn]] void noConnection()
{
    throw std::runtime_error("У окна нет соединения с базой данных");
}
} // namespace

// Throws std::runtime_error when the window has no connection; otherwise returns a reference to
// it.
zv::TDatabase& RequireDB(const TChildWindow* window)
{
    if (!window->FDB())
        noConnection();
    return *window->FDB();
}

zv::TTransaction& RequireRead(const TChildWindow* window)
{
    if (!window->trRead())
        noConnection();
    return *window->trRead();
}

zv::TTransaction& RequireWrite(const TChildWindow* window)
{
    if (!window->trWrite())
        noConnection();
    return *window->trWrite();
}

// Width gains two frame widths, and height gains the title bar plus one frame width. Example:
// frame 4, title 22, w 300, h 200 gives 308 by 226.
void ResizeClientArea(QMdiSubWindow* window, int w, int h)
{
    QStyleOptionTitleBar opt;
    opt.initFrom(window);
    const int frame = window->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, &opt, window);
    const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, &opt, window);
    window->resize(w + 2 * frame, h + title + frame);
}

// Does nothing when there is no current cell or no editor is open on it.
void CommitOpenEditor(QTableView* view)
{
    const QModelIndex current = view->currentIndex();
    if (!current.isValid())
        return;
    QWidget* editor = view->indexWidget(current);
    if (!editor)
        return;
    QAbstractItemDelegate* delegate = view->itemDelegateForIndex(current);
    delegate->setModelData(editor, view->model(), current);
    // Closed as Enter would close it, so the same text is not taken a second time later.
    emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

// Returns a zero-based row.
int CurrentGridRow(const QTableView* view)
{
    const QModelIndex current = view->currentIndex();
    return current.isValid() ? current.row() : 0;
}

} // namespace refs

// The look and editing of the editable directory grids: a fixed first column, a header row,
// 20-pixel rows, editing cell by cell; a text editor or, for amounts, a spin editor.
#pragma once

#include "common/contract.h"
#include "common/guard.h"
#include "refs/refbook.h"

#include <QAbstractSpinBox>
#include <QStyledItemDelegate>
#include <QTableView>
#include <exception>
#include <functional>

namespace refs {

class TRefGridModel;

// Runs an action or slot body; an error in it goes to the host's error display.
using zv::Guarded;

// The amount editor: shows the cell's text as it is. Only what the operator types or steps
// is bounded to 0..9999; a text that is no amount is kept as typed, for Save to refuse.
class REFBOOK_API TAmountEditor : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit TAmountEditor(QWidget* parent = nullptr);
    void setText(const QString& text);
    // True once the operator typed or stepped.
    bool changed() const;
    // The cell text for what was typed: a bounded amount in the user's format, or the text
    // as typed when it is no amount.
    QString committedText() const;

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;

signals:
    void stepped();

protected:
    StepEnabled stepEnabled() const override;

private:
    bool FChanged = false;
};

// Editors of the grid. An amount column gets the amount editor; every other column a plain
// line editor. Typing in an editor sets the grid's modified mark at once.
class REFBOOK_API TRefGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TRefGridDelegate(TRefGridModel* grid, QList<int> amountColumns, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

    static constexpr double kAmountMin = 0;
    static constexpr double kAmountMax = 9999;

private:
    TRefGridModel* FGrid;
    QList<int> FAmountColumns;
};

// Sets a view up as an editable directory grid over `grid`.
REFBOOK_API void SetUpRefGrid(QTableView* view, TRefGridModel* grid, TRefGridDelegate* delegate);

// The window's connection and transactions; a window without them raises an error.
REFBOOK_API zv::TDatabase& RequireDB(const TChildWindow* window);
REFBOOK_API zv::TTransaction& RequireRead(const TChildWindow* window);
REFBOOK_API zv::TTransaction& RequireWrite(const TChildWindow* window);

// Sizes a child window so that its client area is w by h.
REFBOOK_API void ResizeClientArea(QMdiSubWindow* window, int w, int h);

// Puts what the operator is typing into the grid's cell, so that an action started from the
// toolbar or the popup menu while a cell is being edited works on the typed text.
REFBOOK_API void CommitOpenEditor(QTableView* view);

// The grid's current row; the first when none is current.
REFBOOK_API int CurrentGridRow(const QTableView* view);

} // namespace refs

// The ticket-types directory: name, price and discount of each ticket type, in a grid.
#pragma once

#include "common/contract.h"
#include "refs/dmTypeTicket.h"
#include "refs/refbook.h"

#include <memory>

class QTableView;
class QToolBar;

namespace refs {
class TRefGridModel;
class TRefGridDelegate;
} // namespace refs

class REFBOOK_API TTypeTicket : public TChildWindow {
    Q_OBJECT
public:
    explicit TTypeTicket(IHostApplication* app, QWidget* parent = nullptr);
    ~TTypeTicket() override;

    // The loader: reads the ticket types into the grid.
    void LoadData();

    TTypeTicketDM& DM() const { return *FDM; }
    QTableView* TypeGrid() const { return FGrid; }
    refs::TRefGridModel* rows() const { return FRows; }
    QToolBar* toolBar() const { return FToolBar; }

    // Grid columns: name, price, discount.
    static constexpr int kNameColumn = 0;
    static constexpr int kPriceColumn = 1;
    static constexpr int kDiscountColumn = 2;

protected:
    QString unsavedQuestion() const override;
    bool hasUnsavedChanges() const override;
    void clearUnsavedChanges() override;

private:
    void TypeGridEditingDone();

    std::unique_ptr<TTypeTicketDM> FDM;
    QToolBar* FToolBar = nullptr;
    QTableView* FGrid = nullptr;
    refs::TRefGridModel* FRows = nullptr;
    refs::TRefGridDelegate* FDelegate = nullptr;
};

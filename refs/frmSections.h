// The sections directory: the hall sections tickets can be sold in, edited in a grid.
#pragma once

#include "common/contract.h"
#include "refs/dmSections.h"
#include "refs/refbook.h"

#include <memory>

class QTableView;
class QToolBar;

namespace refs {
class TRefGridModel;
class TRefGridDelegate;
} // namespace refs

class REFBOOK_API TSections : public TChildWindow {
    Q_OBJECT
public:
    explicit TSections(IHostApplication* app, QWidget* parent = nullptr);
    ~TSections() override;

    // The loader: reads the sections into the grid.
    void LoadData();

    TSectionDM& DM() const { return *FDM; }
    QTableView* GridSection() const { return FGrid; }
    refs::TRefGridModel* rows() const { return FRows; }
    QToolBar* toolBar() const { return FToolBar; }

    static QString UnsavedQuestion();

protected:
    QString unsavedQuestion() const override { return UnsavedQuestion(); }
    bool hasUnsavedChanges() const override;
    void clearUnsavedChanges() override;

private:
    void GridSectionEditingDone();

    std::unique_ptr<TSectionDM> FDM;
    QToolBar* FToolBar = nullptr;
    QTableView* FGrid = nullptr;
    refs::TRefGridModel* FRows = nullptr;
    refs::TRefGridDelegate* FDelegate = nullptr;
};

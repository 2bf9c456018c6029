// The holding chooser: one holding ticked among all of them.
#pragma once

#include "common/database.h"
#include "sales/salespad.h"

#include <QDialog>
#include <cstdint>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class SALESPAD_API THList : public QDialog {
    Q_OBJECT
public:
    explicit THList(QWidget* parent = nullptr);

    // The connection and read transaction of the list; after Ok the chosen ORG_ID.
    zv::TDatabase* FDB = nullptr;
    zv::TTransaction* trRead = nullptr;
    std::int32_t Result = -1;

    QTreeWidget* VTHoldingList = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    void btnOkClick();
    void LoadHoldingList();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // A tick is a radio button: ticking one unticks the others, a ticked one stays ticked.
    void itemTicked(QTreeWidgetItem* item);

    bool FFilled = false;
    bool FTicking = false;
};

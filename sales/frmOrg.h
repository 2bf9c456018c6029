// The cinema dialog: a new cinema, at the root or in a chosen holding, or the data of an
// existing one (whose holding is shown but not changed here).
#pragma once

#include "sales/salesDialogKit.h"
#include "sales/salesEditData.h"
#include "sales/salespad.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

class SALESPAD_API TOrg : public QDialog {
    Q_OBJECT
public:
    explicit TOrg(QWidget* parent = nullptr);

    // Set before showing, read after Ok: 0 new, 1 edit; the values typed, with the holding
    // in Values.ParentID (-1 none); the connection and read transaction of the holdings list.
    int Mode = 0;
    sales::TOrgValues Values;
    zv::TDatabase* FDB = nullptr;
    zv::TTransaction* trRead = nullptr;

    QLabel* lblHolding = nullptr;
    QLabel* txtHolding = nullptr;
    QCheckBox* chkIncHolding = nullptr;
    QLabel* lblHoldings = nullptr;
    QComboBox* cmbHolding = nullptr;
    sales::TOrgEditBlock Edits;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    void btnOkClick();
    void chkIncHoldingClick();
    void LoadHoldings();
    QString GetHoldingName(int id) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormActivate();
    void setHoldingListVisible(bool visible);

    // Filled once: an error box of Ok must not undo the input nor drop the chosen holding.
    bool FFilled = false;
};

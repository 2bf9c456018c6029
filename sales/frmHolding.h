// The holding dialog: a new holding or the data of an existing one.
#pragma once

#include "sales/salesDialogKit.h"
#include "sales/salesEditData.h"
#include "sales/salespad.h"

#include <QDialog>

class QPushButton;

class SALESPAD_API THolding : public QDialog {
    Q_OBJECT
public:
    explicit THolding(QWidget* parent = nullptr);

    // Set before showing, read after Ok: 0 new, 1 edit; the values typed.
    int Mode = 0;
    sales::TOrgValues Values;

    sales::TOrgEditBlock Edits;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    void btnOkClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The edits are filled once: an error box of Ok must not undo what was typed.
    bool FFilled = false;
};

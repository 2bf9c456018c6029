// The room dialog: a new room of a cinema or the data of an existing one.
#pragma once

#include "sales/salesEditData.h"
#include "sales/salespad.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class SALESPAD_API TRoom : public QDialog {
    Q_OBJECT
public:
    explicit TRoom(QWidget* parent = nullptr);

    // Set before showing, read after Ok: 0 new, 1 edit; the cinema's name (shown only); the
    // room's name and counts.
    int Mode = 0;
    QString OrgName;
    sales::TRoomValues Values;
    // False until the first activation, which alone fills the controls.
    bool IsActivated = false;

    QLabel* stOrgName = nullptr;
    QLineEdit* edtRoomName = nullptr;
    QSpinBox* speLineX = nullptr;
    QSpinBox* speLineY = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    void btnOkClick();

protected:
    void showEvent(QShowEvent* event) override;
};

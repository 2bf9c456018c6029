/*
 * A dialog for a room's name and its counts of rows and seats per row, with the cinema's name
 * shown as a caption. The first show fills the controls, and only in edit mode. Ok commits any
 * typed spin text, passes the name and both counts with Values to CheckRoom, and accepts only when
 * no failure comes back.
 */
#include "sales/frmRoom.h"

#include "sales/salesDialogKit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Both count editors allow 0 to 50 and start at 0, so a new room shows 0 rows and 0 seats until
// the operator enters them.
QSpinBox* MakeCount(QWidget* parent, const char* name)
{
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setRange(0, 50);
    spin->setValue(0);
    spin->setFrame(true);
    return spin;
}

} // namespace

TRoom::TRoom(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TRoom"));
    setWindowTitle(QString::fromUtf8("Новый кинозал"));
    auto* layout = new QVBoxLayout(this);

    auto* cinemaRow = new QHBoxLayout;
    auto* lblOrg = new QLabel(QString::fromUtf8("Кинотеатр"), this);
    lblOrg->setFont(sales::StaticFont());
    stOrgName = new QLabel(this);
    stOrgName->setObjectName(QStringLiteral("stOrgName"));
    stOrgName->setFont(sales::StaticFont());
    cinemaRow->addWidget(lblOrg);
    cinemaRow->addWidget(stOrgName, 1);
    layout->addLayout(cinemaRow);

    auto* row = new QHBoxLayout;
    edtRoomName = sales::AddLabelledEdit(row, this, "edtRoomName",
                                         QString::fromUtf8("Название зала"), 0, 3);
    speLineX = MakeCount(this, "speLineX");
    sales::AddLabelled(row, speLineX, QString::fromUtf8("Кол-во рядов"), 1);
    speLineY = MakeCount(this, "speLineY");
    sales::AddLabelled(row, speLineY, QString::fromUtf8("Кол-во мест в ряду"), 1);
    layout->addLayout(row);

    sales::AddButtonRow(layout, this, QString::fromUtf8("Сохранить"), QString::fromUtf8("Отмена"),
                        btnOk, btnCancel);
    setTabOrder(edtRoomName, speLineX);
    setTabOrder(speLineX, speLineY);
    connect(btnOk, &QPushButton::clicked, this, &TRoom::btnOkClick);
    sales::UsePurpleFocus(this);
    setFixedSize(571, 171);
}

void TRoom::showEvent(QShowEvent* event)
{
    // The controls are filled once only, so showing the dialog again after an error box keeps the
    // operator's input.
    if (!IsActivated) {
        stOrgName->setText(OrgName);
        if (Mode == 1) {
            edtRoomName->setText(Values.RoomName);
            // setValue clamps to the 0–50 range, so a stored count outside it is shown at the
            // nearest bound.
            speLineX->setValue(Values.LineX);
            speLineY->setValue(Values.LineY);
        }
        IsActivated = true;
    }
    QDialog::showEvent(event);
}

void TRoom::btnOkClick()
{
    // Commits text typed but not yet taken by the spin box, such as "12" typed without leaving the
    // field, so value() returns it.
    speLineX->interpretText();
    speLineY->interpretText();
    if (auto failure = sales::CheckRoom(edtRoomName->text(), speLineX->value(), speLineY->value(),
                                        Values)) {
        // On failure the reason is shown and the dialog stays open.
        sales::ShowCheckFailure(this, *failure);
        return;
    }
    accept();
}

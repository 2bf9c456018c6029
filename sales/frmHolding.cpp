/*
 * A dialog edits a holding's organisation data: Edits builds the fields, and in Mode 1 the first
 * show copies Values into them. Ok passes the typed fields with Values to CheckHolding and closes
 * only when no failure comes back.
 */
#include "sales/frmHolding.h"

#include <QPushButton>
#include <QVBoxLayout>

THolding::THolding(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("THolding"));
    setWindowTitle(QString::fromUtf8("Новая киносеть"));
    auto* layout = new QVBoxLayout(this);
    Edits.build(layout, this);
    sales::AddButtonRow(layout, this, QString::fromUtf8("Сохранить"), QString::fromUtf8("Отмена"),
                        btnOk, btnCancel);
    connect(btnOk, &QPushButton::clicked, this, &THolding::btnOkClick);
    sales::UsePurpleFocus(this);
    resize(617, 193);
}

void THolding::showEvent(QShowEvent* event)
{
    if (!FFilled) {
        FFilled = true;
        // In Mode 0 the fields start empty.
        if (Mode == 1)
            Edits.write(Values);
    }
    QDialog::showEvent(event);
}

void THolding::btnOkClick()
{
    if (auto failure = sales::CheckHolding(Edits.read(), Values)) {
        sales::ShowCheckFailure(this, *failure);
        return;
    }
    accept();
}

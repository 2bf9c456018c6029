/*
 * A dialog that collects a cinema's data and, for a new cinema, the holding it joins. The
 * constructor builds a holding caption row, an include check box, a holding combo, the shared edit
 * block and the button row. On its first show, FormActivate sets the controls up once for the
 * current Mode. Toggling the check box loads or empties the combo. On Ok, the Mode, the check box
 * and the combo's selection go with the edits and Values to CheckOrg, and the dialog is accepted
 * only when no failure comes back.
 */
#include "sales/frmOrg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TOrg::TOrg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TOrg"));
    setWindowTitle(QString::fromUtf8("Новый кинотеатр"));
    auto* layout = new QVBoxLayout(this);

    auto* holdingRow = new QHBoxLayout;
    lblHolding = new QLabel(QString::fromUtf8("Киносеть"), this);
    lblHolding->setObjectName(QStringLiteral("lblHolding"));
    lblHolding->setFont(sales::StaticFont());
    txtHolding = new QLabel(this);
    txtHolding->setObjectName(QStringLiteral("txtHolding"));
    txtHolding->setFont(sales::StaticFont());
    holdingRow->addWidget(lblHolding);
    holdingRow->addWidget(txtHolding, 1);
    layout->addLayout(holdingRow);

    chkIncHolding = new QCheckBox(QString::fromUtf8("Включить в киносеть"), this);
    chkIncHolding->setObjectName(QStringLiteral("chkIncHolding"));
    layout->addWidget(chkIncHolding);

    auto* listRow = new QHBoxLayout;
    cmbHolding = new QComboBox(this);
    cmbHolding->setObjectName(QStringLiteral("cmbHolding"));
    // The label returned here is kept so that setHoldingListVisible hides and shows it together
    // with the combo.
    lblHoldings = sales::AddLabelled(listRow, cmbHolding, QString::fromUtf8("Киносети"), 1);
    listRow->addStretch(1);
    layout->addLayout(listRow);

    Edits.build(layout, this);
    sales::AddButtonRow(layout, this, QString::fromUtf8("Сохранить"), QString::fromUtf8("Отмена"),
                        btnOk, btnCancel);
    setTabOrder(cmbHolding, chkIncHolding);
    // Tab order runs from the combo to the check box and then into the edit block.
    setTabOrder(chkIncHolding, Edits.edtOGRN);
    connect(btnOk, &QPushButton::clicked, this, &TOrg::btnOkClick);
    // toggled fires only when the state really changes, so the setChecked(false) calls in
    // FormActivate on the still-unchecked box run no handler.
    connect(chkIncHolding, &QCheckBox::toggled, this,
            [this] { sales::DialogGuarded(this, [this] { chkIncHoldingClick(); }); });
    sales::UsePurpleFocus(this);
    setFixedSize(614, 301);
}

void TOrg::setHoldingListVisible(bool visible)
{
    cmbHolding->setVisible(visible);
    lblHoldings->setVisible(visible);
}

void TOrg::showEvent(QShowEvent* event)
{
    // Only the first show fills the controls; a later show, such as after an error box from Ok,
    // keeps what was typed and chosen.
    if (!FFilled) {
        FFilled = true;
        sales::DialogGuarded(this, [this] { FormActivate(); });
    }
    QDialog::showEvent(event);
}

void TOrg::FormActivate()
{
    if (Mode == 1) {
        // In edit mode the stored Values are handed to the edit block before the holding controls
        // are set.
        Edits.write(Values);
        // A cinema at the root (ParentID -1) shows no holding controls at all.
        if (Values.ParentID == -1) {
            setHoldingListVisible(false);
            chkIncHolding->setChecked(false);
            chkIncHolding->hide();
            lblHolding->hide();
            txtHolding->hide();
        } else {
            chkIncHolding->hide();
            // The holdings are loaded only so that GetHoldingName can find the parent's name by
            // its id; the combo itself stays hidden, and its index is left at -1.
            LoadHoldings();
            setHoldingListVisible(false);
            lblHolding->show();
            txtHolding->setText(GetHoldingName(Values.ParentID));
        }
    } else {
        lblHolding->hide();
        txtHolding->hide();
        chkIncHolding->setChecked(false);
        setHoldingListVisible(false);
        // A new cinema starts with no holding until the check box is ticked and one is chosen.
        Values.ParentID = -1;
    }
}

void TOrg::chkIncHoldingClick()
{
    if (chkIncHolding->isChecked()) {
        setHoldingListVisible(true);
        LoadHoldings();
    } else {
        // Emptying the combo leaves its index at -1, so Ok sends no chosen holding.
        cmbHolding->clear();
        setHoldingListVisible(false);
        Values.ParentID = -1;
    }
}

void TOrg::LoadHoldings()
{
    cmbHolding->clear();
    // With no connection or read transaction, the combo stays empty.
    if (FDB && trRead) {
        for (const sales::THoldingItem& item : sales::ReadHoldingList(*FDB, *trRead))
            cmbHolding->addItem(item.OrgName, item.OrgID);
    }
    // No holding is preselected, so Ok carries one only after the operator picks it.
    cmbHolding->setCurrentIndex(-1);
}

QString TOrg::GetHoldingName(int id) const
{
    // findData gives -1 for an id that is not in the list, which yields an empty name.
    const int i = cmbHolding->findData(id);
    return i >= 0 ? cmbHolding->itemText(i) : QString();
}

void TOrg::btnOkClick()
{
    sales::TOrgChoice choice;
    choice.editMode = Mode == 1;
    choice.incHolding = chkIncHolding->isChecked();
    // With nothing selected, chosenHolding keeps its default value.
    if (cmbHolding->currentIndex() >= 0)
        choice.chosenHolding = cmbHolding->currentData().toInt();
    // On a failure the reason is shown and the dialog stays open with its input intact.
    if (auto failure = sales::CheckOrg(Edits.read(), choice, Values)) {
        sales::ShowCheckFailure(this, *failure);
        return;
    }
    accept();
}

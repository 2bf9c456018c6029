#include "sales/salesDialogKit.h"

#include "common/dialogs.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace sales {

QFont StaticFont()
{
    return QFont(QStringLiteral("Liberation Mono"), 10);
}

QLabel* AddLabelled(QBoxLayout* into, QWidget* control, const QString& label, int stretch)
{
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* caption = new QLabel(label, control->parentWidget());
    caption->setBuddy(control);
    column->addWidget(caption);
    column->addWidget(control);
    into->addLayout(column, stretch);
    return caption;
}

QLineEdit* AddLabelledEdit(QBoxLayout* into, QWidget* parent, const char* name,
                           const QString& label, int maxLength, int stretch)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    AddLabelled(into, edit, label, stretch);
    return edit;
}

void AddButtonRow(QBoxLayout* into, QDialog* dialog, const QString& okCaption,
                  const QString& cancelCaption, QPushButton*& btnOk, QPushButton*& btnCancel)
{
    auto* row = new QHBoxLayout;
    btnOk = new QPushButton(okCaption, dialog);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnOk->setAutoDefault(true);
    btnCancel = new QPushButton(cancelCaption, dialog);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    QObject::connect(btnCancel, &QPushButton::clicked, dialog, &QDialog::reject);
    row->addWidget(btnOk);
    row->addStretch(1);
    row->addWidget(btnCancel);
    into->addStretch(1);
    into->addLayout(row);
}

void UsePurpleFocus(QDialog* dialog)
{
    dialog->setStyleSheet(QStringLiteral("QLineEdit:focus { color: purple; }"));
}

void ShowCheckFailure(QDialog* dialog, const TCheckFailure& failure)
{
    zv::MessageBox::error(dialog, failure.message);
    QWidget* control = dialog->findChild<QWidget*>(failure.control);
    if (!control)
        return;
    if (auto* view = qobject_cast<QAbstractItemView*>(control); view && failure.row >= 0)
        view->setCurrentIndex(view->model()->index(failure.row, qMax(0, failure.column)));
    control->setFocus(Qt::OtherFocusReason);
}

void TOrgEditBlock::build(QBoxLayout* into, QWidget* parent)
{
    auto* first = new QHBoxLayout;
    edtOGRN = AddLabelledEdit(first, parent, "edtOGRN", QString::fromUtf8("ОГРН"), 15, 3);
    edtRegCode = AddLabelledEdit(first, parent, "edtRegCode", QStringLiteral("ID"), 4, 1);
    edtEMail = AddLabelledEdit(first, parent, "edtEMail", QString::fromUtf8("Эл. почта (логин)"),
                               0, 4);
    edtPassword = AddLabelledEdit(first, parent, "edtPassword", QString::fromUtf8("Пароль"), 8, 2);
    edtPassword->setEchoMode(QLineEdit::Password);
    into->addLayout(first);
    auto* second = new QHBoxLayout;
    edtOrgName = AddLabelledEdit(second, parent, "edtOrgName",
                                 QString::fromUtf8("Наименование"), 0, 1);
    into->addLayout(second);
    auto* third = new QHBoxLayout;
    edtOrgAddr = AddLabelledEdit(third, parent, "edtOrgAddr", QString::fromUtf8("Адрес"), 0, 1);
    into->addLayout(third);
    QWidget::setTabOrder(edtOGRN, edtRegCode);
    QWidget::setTabOrder(edtRegCode, edtEMail);
    QWidget::setTabOrder(edtEMail, edtPassword);
    QWidget::setTabOrder(edtPassword, edtOrgName);
    QWidget::setTabOrder(edtOrgName, edtOrgAddr);
}

void TOrgEditBlock::write(const TOrgValues& values)
{
    edtOGRN->setText(values.OGRN);
    edtEMail->setText(values.Mail);
    edtOrgName->setText(values.OrgName);
    edtOrgAddr->setText(values.Address);
    edtRegCode->setText(QString::number(values.Cod));
    edtPassword->setText(values.Password);
}

TOrgEdits TOrgEditBlock::read() const
{
    return TOrgEdits{edtOGRN->text(),     edtRegCode->text(), edtEMail->text(),
                     edtPassword->text(), edtOrgName->text(), edtOrgAddr->text()};
}

void DialogGuarded(QWidget* dialog, const std::function<void()>& body)
{
    try {
        body();
    } catch (const std::exception& e) {
        try {
            zv::MessageBox::error(dialog, zv::OperatorMessage(e));
        } catch (...) {
        }
    } catch (...) {
    }
}

QDateTime ToQDateTime(zv::TDateTime value)
{
    int y, m, d, hh, mm, ss, ms;
    zv::DecodeDateTime(value, y, m, d, hh, mm, ss, ms);
    return QDateTime(QDate(y, m, d), QTime(hh, mm, ss, ms), Qt::UTC);
}

zv::TDateTime FromQDateTime(const QDateTime& value)
{
    const QDate d = value.date();
    const QTime t = value.time();
    return zv::EncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(),
                              t.msec());
}

} // namespace sales

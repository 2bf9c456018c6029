// Pieces the structure dialogs share: labelled edits, the Ok/Cancel row, the organisation's
// six edits, and the way a failed check is shown.
#pragma once

#include "common/database.h"
#include "sales/salesEditData.h"

#include <QDateTime>
#include <QFont>
#include <QString>
#include <functional>

class QBoxLayout;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace sales {

// The static texts of the dialogs (Courier New 10, metric twin on Linux).
QFont StaticFont();

// A label above its control's left edge, both in one column placed into `into`.
QLabel* AddLabelled(QBoxLayout* into, QWidget* control, const QString& label, int stretch = 0);
// A line edit with its object name, its length limit (0: none) and its label above it.
QLineEdit* AddLabelledEdit(QBoxLayout* into, QWidget* parent, const char* name,
                           const QString& label, int maxLength, int stretch = 0);

// The bottom row: the default button on the left, the cancel button on the right. The cancel
// button closes with Cancel; the caller connects the default button.
void AddButtonRow(QBoxLayout* into, QDialog* dialog, const QString& okCaption,
                  const QString& cancelCaption, QPushButton*& btnOk, QPushButton*& btnCancel);

// The edit in focus shows its text in purple.
void UsePurpleFocus(QDialog* dialog);

// A failed check: the error box with its text, then the focus on the control at fault.
void ShowCheckFailure(QDialog* dialog, const TCheckFailure& failure);

// The six edits of a holding or a cinema, in their tab order.
struct SALESPAD_API TOrgEditBlock {
    QLineEdit* edtOGRN = nullptr;
    QLineEdit* edtRegCode = nullptr;
    QLineEdit* edtEMail = nullptr;
    QLineEdit* edtPassword = nullptr;
    QLineEdit* edtOrgName = nullptr;
    QLineEdit* edtOrgAddr = nullptr;

    void build(QBoxLayout* into, QWidget* parent);
    void write(const TOrgValues& values);
    TOrgEdits read() const;
};

// Runs a dialog's handler; an error that leaves it is shown in an error box, as the host
// shows what nothing caught.
void DialogGuarded(QWidget* dialog, const std::function<void()>& body);

// Date-times as the pickers hold them: naive, no time zone in between.
QDateTime ToQDateTime(zv::TDateTime value);
zv::TDateTime FromQDateTime(const QDateTime& value);

} // namespace sales

// The settings dialog: ticket-form series and number, update addresses, send addresses.
#pragma once

#include "common/contract.h"

#include <QAbstractSpinBox>
#include <QDialog>

#include <optional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

// An integer spin edit whose text the operator may type freely; the text is converted
// only when it is used, so a bad number is reported then, not silently corrected.
class TSpinEdit : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit TSpinEdit(QWidget* parent = nullptr);
    void setText(const QString& text);
    // Shown while the text is empty.
    void setPlaceholderText(const QString& text);
    QString placeholderText() const;
    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;
    // The width at which `text` is shown whole in the edit, beside the spin buttons.
    int widthToShow(const QString& text) const;

protected:
    StepEnabled stepEnabled() const override;
};

// A form number typed by the operator: a whole number from 0 to 2147483647 (sign allowed,
// surrounding blanks ignored). Text that is no whole number raises the conversion error, a
// whole number outside that range an error naming the range.
qint64 StrToFormNumber(const QString& text);

class TSeriaNumber : public QDialog {
    Q_OBJECT
public:
    TSeriaNumber(IHostApplication* host, QWidget* parent = nullptr);

    // Fills every control from the settings file.
    void FormCreate();
    // Writes the page in front; an error goes to the host's error display and the dialog
    // stays open.
    void btnSaveClick();

    QTabWidget* ParamPage;
    QLineEdit* edtSeria;
    TSpinEdit* edtNumber;
    QCheckBox* chkUseSeriaNumber;
    QLineEdit* edtAppUpdatePath;
    QLineEdit* edtFilmUpdatePath;
    QCheckBox* chkAuto;
    QLineEdit* edtBattleAddr;
    QLineEdit* edtTestAddr;
    QPushButton* btnSave;
    QPushButton* btnExit;

private:
    void save();
    QString settingsFile() const;
    // Shows the form counter read from the file: its number, or an empty edit saying that
    // every number has been given or that the file holds no number.
    void showNumber(qint64 number);
    // What page 0 stores as the form number: the typed number; with every number given and
    // the edit left empty, the counter stays used up under the same series, and a new series
    // is numbered from 1; with no number read and the edit left empty, nothing (the file
    // keeps what it holds, and forms stay refused until a number is saved).
    std::optional<qint64> numberToSave() const;

    IHostApplication* FHost;
    bool FNumbersUsedUp = false;
    bool FNumberUnreadable = false;
    QString FSeriaShown;
};

// Creates the dialog with `page` in front, shows it modally and frees it.
void ShowSeriaNumber(IHostApplication* host, int page);

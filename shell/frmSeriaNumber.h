// The settings dialog: ticket-form series and number, update addresses, send addresses.
#pragma once

#include "common/contract.h"

#include <QAbstractSpinBox>
#include <QDialog>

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
    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;

protected:
    StepEnabled stepEnabled() const override;
};

// Converts a decimal integer text (sign allowed, surrounding blanks ignored) to a 32-bit
// integer; anything else raises the conversion error.
int StrToInt(const QString& text);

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

    IHostApplication* FHost;
};

// Creates the dialog with `page` in front, shows it modally and frees it.
void ShowSeriaNumber(IHostApplication* host, int page);

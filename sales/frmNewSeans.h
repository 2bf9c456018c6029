// The new-seance dialog: date and start time, an ordinary seance of one film or a non-stop
// seance of several films with its film list.
#pragma once

#include "common/records.h"
#include "sales/salesEditData.h"
#include "sales/salespad.h"

#include <QDialog>
#include <vector>

class QAction;
class QButtonGroup;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTableWidgetItem;

class SALESPAD_API TNewSeans : public QDialog {
    Q_OBJECT
public:
    explicit TNewSeans(QWidget* parent = nullptr);

    // In: the names shown and the picker's first value. Out after Ok: the rest, and the
    // chosen date and start time in SeansDate.
    QString OrgName;
    QString RoomName;
    zv::TDateTime SeansDate = 0;
    int SeansKind = 0;
    QString FilmName;
    QString UDNumber;
    QString ListFilms;
    QString ListUDs;
    bool IsActivated = false;

    QLabel* stOrgName = nullptr;
    QLabel* stRoomName = nullptr;
    QDateTimeEdit* dtSeansDate = nullptr;
    QGroupBox* Box = nullptr;
    QRadioButton* rbOrdinary = nullptr;
    QRadioButton* rbNonStop = nullptr;
    QGroupBox* Box1 = nullptr;
    QLineEdit* edtFilmName = nullptr;
    QLabel* lblFilmName = nullptr;
    QLineEdit* edtPUNumber = nullptr;
    QLabel* lblPUNumber = nullptr;
    QTableWidget* FilmGrid = nullptr;
    QMenu* ppFilmGrid = nullptr;
    QAction* N1 = nullptr; // "Добавить фильм"
    QAction* N2 = nullptr; // "Удалить фильм"
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    // The films of the grid, one per row.
    const std::vector<zv::TNonStopRec>& films() const { return FFilms; }

    void BoxClick(int index);
    void btnOkClick();
    void ppFilmGridPopup();
    void N1Click();
    void N2Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FilmGridNewText(QTableWidgetItem* item);
    void clearFilms();
    void showFilm(int row);

    std::vector<zv::TNonStopRec> FFilms;
    bool FShowing = false; // the grid's texts are being set from the films
};

// The film directory: a read-only list of the films the database holds, with the date of
// the list's last correction.
#pragma once

#include "common/contract.h"
#include "refs/dmHelpFilms.h"
#include "refs/refbook.h"

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QWidget;

class REFBOOK_API THelpFilms : public TChildWindow {
    Q_OBJECT
public:
    explicit THelpFilms(IHostApplication* app, QWidget* parent = nullptr);
    ~THelpFilms() override;

    // The loader: the correction date, then the films.
    void LoadData();
    // The last correction date as "dd.mm.yyyy"; empty when the database gives none.
    QString GetLastUpdateDate();

    THelpFilmsDM& DM() const { return *FDM; }
    QTableView* DBGridEh1() const { return FGrid; }
    QLabel* LastUpdateDate() const { return FLastUpdateDate; }
    QPushButton* btnUpdateFilms() const { return FUpdateButton; }

    // Find: shows the find line; the search runs from the row after the current one.
    void showFind();
    // Says in the find line when nothing matches.
    bool findNext(const QString& text);
    QLabel* findStatus() const { return FFindStatus; }

    // Scales the columns so that together they fill the grid's width.
    void fitColumns();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<THelpFilmsDM> FDM;
    QWidget* FTopPanel = nullptr;
    QPushButton* FUpdateButton = nullptr;
    QLabel* FDateCaption = nullptr;
    QLabel* FLastUpdateDate = nullptr;
    QTableView* FGrid = nullptr;
    QWidget* FFindBar = nullptr;
    QLineEdit* FFindText = nullptr;
    QLabel* FFindStatus = nullptr;
    // The ID column's least width: its widest value shows whole.
    int FIdWidth = 0;
};

/*
 * A dialog enters a new seance: the cinema and hall names, a date-time picker, and a choice
 * between an ordinary seance with one film name and PU number and a non-stop seance whose films
 * are edited in a two-column grid with a context menu. FFilms holds one record per grid row,
 * matched by index. showFilm writes a record into its row under FShowing, so FilmGridNewText,
 * which copies edited cells back into FFilms, ignores those writes. btnOkClick gathers the fields,
 * calls CheckNewSeans, copies its results back and accepts only when no failure comes back.
 */
#include "sales/frmNewSeans.h"

#include "sales/salesDialogKit.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString u(const char* text)
{
    return QString::fromUtf8(text);
}

// Makes a label for values set at show time, using the kit's static font and the given object
// name.
QLabel* StaticText(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(sales::StaticFont());
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, QColor(128, 0, 0)); // maroon
    label->setPalette(pal);
    return label;
}

} // namespace

TNewSeans::TNewSeans(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TNewSeans"));
    setWindowTitle(u("Новый сеанс"));
    auto* layout = new QVBoxLayout(this);
    // With a fixed-size constraint the dialog follows the layout's size hint, so hiding the grid
    // for an ordinary seance shrinks the window.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Top panel: where the seance goes, when, and which kind it is.
    auto* top = new QGridLayout;
    top->addWidget(new QLabel(u("Кинотеатр"), this), 0, 0);
    stOrgName = StaticText(this, "stOrgName");
    top->addWidget(stOrgName, 0, 1);
    top->addWidget(new QLabel(u("Кинозал"), this), 1, 0);
    stRoomName = StaticText(this, "stRoomName");
    top->addWidget(stRoomName, 1, 1);
    top->addWidget(new QLabel(u("Дата сеанса и время сеанса"), this), 2, 0);
    dtSeansDate = new QDateTimeEdit(this);
    dtSeansDate->setObjectName(QStringLiteral("dtSeansDate"));
    dtSeansDate->setTimeSpec(Qt::UTC); // naive: no time zone between the picker and the value
    dtSeansDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm"));
    dtSeansDate->setCalendarPopup(true);
    dtSeansDate->setMinimumWidth(150);
    top->addWidget(dtSeansDate, 2, 1);
    Box = new QGroupBox(this);
    Box->setObjectName(QStringLiteral("Box"));
    auto* boxLayout = new QGridLayout(Box);
    rbOrdinary = new QRadioButton(u("Обычный сеанс"), Box);
    rbNonStop = new QRadioButton(u("Сеанс нон-стоп"), Box);
    boxLayout->addWidget(rbOrdinary, 0, 0);
    boxLayout->addWidget(rbNonStop, 0, 1);
    // The button ids 0 and 1 are the SeansKind values that BoxClick receives.
    auto* kinds = new QButtonGroup(Box);
    kinds->addButton(rbOrdinary, 0);
    kinds->addButton(rbNonStop, 1);
    top->addWidget(Box, 3, 0, 1, 3);
    top->setColumnStretch(2, 1);
    layout->addLayout(top);

    Box1 = new QGroupBox(u("Обычный сеанс"), this);
    Box1->setObjectName(QStringLiteral("Box1"));
    auto* edits = new QHBoxLayout(Box1);
    edtFilmName = new QLineEdit(Box1);
    edtFilmName->setObjectName(QStringLiteral("edtFilmName"));
    lblFilmName = sales::AddLabelled(edits, edtFilmName, u("Название кинофильма"), 3);
    edtPUNumber = new QLineEdit(Box1);
    edtPUNumber->setObjectName(QStringLiteral("edtPUNumber"));
    lblPUNumber = sales::AddLabelled(edits, edtPUNumber, u("Прокатное удостоверение"), 1);
    Box1->setMinimumWidth(640 + 150 + 4); // as wide as the film grid, in both kinds
    layout->addWidget(Box1);

    FilmGrid = new QTableWidget(0, 2, this);
    FilmGrid->setObjectName(QStringLiteral("FilmGrid"));
    FilmGrid->setHorizontalHeaderLabels({u("Название фильма"), u("Прокатное удостоверение")});
    FilmGrid->horizontalHeaderItem(1)->setTextAlignment(Qt::AlignCenter);
    FilmGrid->verticalHeader()->hide();
    FilmGrid->setShowGrid(true);
    FilmGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FilmGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FilmGrid->setEditTriggers(QAbstractItemView::DoubleClicked);
    FilmGrid->setColumnWidth(0, 640);
    FilmGrid->setColumnWidth(1, 150);
    FilmGrid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    FilmGrid->setMinimumSize(640 + 150 + 4, 200);
    FilmGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(FilmGrid, 1);

    ppFilmGrid = new QMenu(this);
    ppFilmGrid->setObjectName(QStringLiteral("ppFilmGrid"));
    N1 = ppFilmGrid->addAction(u("Добавить фильм"));
    N1->setObjectName(QStringLiteral("N1"));
    N2 = ppFilmGrid->addAction(u("Удалить фильм"));
    N2->setObjectName(QStringLiteral("N2"));

    sales::AddButtonRow(layout, this, u("Ввод"), u("Отмена"), btnOk, btnCancel);

    // idToggled fires for the button losing its check as well as the one gaining it; only the
    // checked one passes, so each switch runs BoxClick once.
    connect(kinds, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            BoxClick(id);
    });
    connect(FilmGrid, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem* item) { FilmGridNewText(item); });
    // The Delete action's state is refreshed for the current row before the menu opens at the
    // click point.
    connect(FilmGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        ppFilmGridPopup();
        ppFilmGrid->popup(FilmGrid->viewport()->mapToGlobal(pos));
    });
    connect(ppFilmGrid, &QMenu::aboutToShow, this, &TNewSeans::ppFilmGridPopup);
    connect(N1, &QAction::triggered, this, &TNewSeans::N1Click);
    connect(N2, &QAction::triggered, this, &TNewSeans::N2Click);
    connect(btnOk, &QPushButton::clicked, this, &TNewSeans::btnOkClick);

    // FormCreate: an ordinary seance to begin with.
    rbOrdinary->setChecked(true);
    IsActivated = false;
}

void TNewSeans::showEvent(QShowEvent* event)
{
    // Done once, so a later show does not reset the picker to SeansDate over what the operator
    // chose.
    if (!IsActivated) {
        stOrgName->setText(OrgName);
        stRoomName->setText(RoomName);
        dtSeansDate->setDateTime(sales::ToQDateTime(SeansDate));
        IsActivated = true;
    }
    QDialog::showEvent(event);
}

// Also runs from the constructor when rbOrdinary is first checked, so the dialog opens with the
// grid hidden and no films. Either branch empties the name edit.
void TNewSeans::BoxClick(int index)
{
    SeansKind = index;
    // Going back to ordinary drops the grid's films and the ListFilms and ListUDs strings.
    if (index == 0) {
        Box1->setTitle(u("Обычный сеанс"));
        lblFilmName->setText(u("Название фильма"));
        edtFilmName->clear();
        edtPUNumber->show();
        lblPUNumber->show();
        clearFilms();
        FilmGrid->hide();
        ListFilms.clear();
        ListUDs.clear();
    } else {
        Box1->setTitle(u("Сеанс нон-стоп"));
        lblFilmName->setText(u("Название сеанса"));
        edtFilmName->clear();
        edtPUNumber->hide();
        lblPUNumber->hide();
        FilmGrid->show();
    }
}

void TNewSeans::btnOkClick()
{
    sales::TNewSeansInput input;
    input.kind = rbNonStop->isChecked() ? 1 : 0;
    input.filmName = edtFilmName->text();
    input.puNumber = edtPUNumber->text();
    // The picker shows and sets minutes only: seconds left from "now" would put the start
    // after the minute the operator chose, and the sales drawn before it after the start.
    QDateTime chosen = dtSeansDate->dateTime();
    // For example, 18:45:37.250 becomes 18:45:00.000, because QTime(h, m) zeroes seconds and
    // milliseconds.
    chosen.setTime(QTime(chosen.time().hour(), chosen.time().minute()));
    input.seansDate = sales::FromQDateTime(chosen);
    input.films = FFilms;
    sales::TNewSeansValues values;
    values.SeansDate = SeansDate;
    values.SeansKind = SeansKind;
    values.FilmName = FilmName;
    values.UDNumber = UDNumber;
    values.ListFilms = ListFilms;
    values.ListUDs = ListUDs;
    const sales::TCheckResult failure = sales::CheckNewSeans(input, values);
    // These five fields are copied back whether or not the check failed; SeansKind is copied only
    // after success.
    SeansDate = values.SeansDate;
    FilmName = values.FilmName;
    UDNumber = values.UDNumber;
    ListFilms = values.ListFilms;
    ListUDs = values.ListUDs;
    if (failure) {
        sales::ShowCheckFailure(this, *failure);
        return;
    }
    SeansKind = values.SeansKind;
    // An ordinary seance leaves no grid films for films() to return.
    if (SeansKind == 0)
        clearFilms();
    accept();
}

void TNewSeans::clearFilms()
{
    FFilms.clear();
    FilmGrid->setRowCount(0);
}

void TNewSeans::showFilm(int row)
{
    // Precondition: row must be a valid index into FFilms. The flag keeps the setText calls below
    // from feeding back through FilmGridNewText.
    FShowing = true;
    const zv::TNonStopRec& film = FFilms[static_cast<std::size_t>(row)];
    for (int column = 0; column < 2; ++column) {
        QTableWidgetItem* item = FilmGrid->item(row, column);
        // A row added by setRowCount has no items yet, so its cells are created here.
        if (!item) {
            item = new QTableWidgetItem;
            FilmGrid->setItem(row, column, item);
        }
        item->setText(column == 0 ? film.FilmName : film.PUNumber);
        item->setForeground(Qt::black);
        if (column == 1)
            item->setTextAlignment(Qt::AlignCenter);
    }
    FShowing = false;
}

void TNewSeans::FilmGridNewText(QTableWidgetItem* item)
{
    if (FShowing || !item)
        return;
    const int row = item->row();
    // Edits in rows with no matching record are ignored.
    if (row < 0 || row >= static_cast<int>(FFilms.size()))
        return;
    zv::TNonStopRec& film = FFilms[static_cast<std::size_t>(row)];
    QString& stored = item->column() == 0 ? film.FilmName : film.PUNumber;
    const int length = item->column() == 0 ? zv::RecLen::FilmName : zv::RecLen::PUNumber;
    // Only changed text is stored, cut by AnsiCut to the field's record length. showFilm then
    // writes the stored value back, so the cell shows what was kept.
    if (item->text() != stored)
        stored = zv::AnsiCut(item->text(), length);
    showFilm(row);
}

void TNewSeans::ppFilmGridPopup()
{
    // Delete is enabled only when a row is current.
    N2->setEnabled(FilmGrid->rowCount() > 0 && FilmGrid->currentRow() >= 0);
}

void TNewSeans::N1Click()
{
    // Appends a record with preset texts, grows the grid by one row at the same index, and makes
    // that row current and selected.
    FFilms.push_back(zv::TNonStopRec{-1, u("Фильм"), QStringLiteral("0")});
    const int row = FilmGrid->rowCount();
    FilmGrid->setRowCount(row + 1);
    showFilm(row);
    FilmGrid->setCurrentCell(row, 0);
    FilmGrid->selectRow(row);
}

void TNewSeans::N2Click()
{
    const int row = FilmGrid->currentRow();
    if (row < 0 || row >= static_cast<int>(FFilms.size()))
        return;
    // The record and the grid row are removed at the same index, which keeps FFilms and the rows
    // aligned.
    FFilms.erase(FFilms.begin() + row);
    FilmGrid->removeRow(row);
}

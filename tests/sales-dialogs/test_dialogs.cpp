// The dialogs with real widgets: what they show, what Ok answers, where the focus goes, and
// that an error box of their own checks keeps what the operator typed.
#include "dlg_fixture.h"
#include "sales/frmHList.h"
#include "sales/frmHolding.h"
#include "sales/frmNewSeans.h"
#include "sales/frmOrg.h"
#include "sales/frmRoom.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTreeWidget>

using dlgtest::u;

namespace {

// Error boxes are not shown on screen; the tests read them back from the list that
// zv::MessageBox::shown() keeps.
class Dialogs : public dlgtest::DbTest {
protected:
    // The last error box shown, and the dialog still open.
    static QString lastMessage()
    {
        // An empty string is returned when no box has been shown, so a comparison fails instead of
        // reading past an empty list.
        const auto& shown = zv::MessageBox::shown();
        return shown.empty() ? QString() : shown.back().text;
    }
    // Call this only after a box is expected, since it reads back(). It checks the text and Error
    // kind of the last box, that the dialog is still open and not accepted, and that the focus
    // sits on the field that failed.
    static void expectRefused(QDialog& d, const char* message, QWidget* focus)
    {
        EXPECT_EQ(lastMessage(), u(message));
        EXPECT_EQ(zv::MessageBox::shown().back().kind, zv::TMsgKind::Error);
        EXPECT_TRUE(d.isVisible());
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.focusWidget(), focus);
    }
    // What the platform sends when the dialog gets the focus back from its own message box.
    static void reactivate(QDialog& d)
    {
        // The WindowActivate event is sent directly, then the dialog is hidden and shown again. A
        // dialog that refilled its fields on every activation or show would overwrite what was
        // typed, and the checks after each call would catch it.
        QEvent e(QEvent::WindowActivate);
        QCoreApplication::sendEvent(&d, &e);
        d.hide();
        d.show();
    }
};

} // namespace

// A new holding dialog starts empty with fixed field limits. An empty Ok is refused on the OGRN
// first, and three blanks pass that check, so the next refusal is the non-integer code.
TEST_F(Dialogs, HoldingNewStartsEmptyAndTakesTheTypedValues)
{
    THolding d;
    EXPECT_EQ(d.windowTitle(), u("Новая киносеть"));
    d.show();
    EXPECT_TRUE(d.Edits.edtOGRN->text().isEmpty());
    EXPECT_EQ(d.Edits.edtOGRN->maxLength(), 15);
    EXPECT_EQ(d.Edits.edtRegCode->maxLength(), 4);
    EXPECT_EQ(d.Edits.edtPassword->maxLength(), 8);
    EXPECT_EQ(d.Edits.edtPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(d.btnOk->text(), u("Сохранить"));
    EXPECT_EQ(d.btnCancel->text(), u("Отмена"));
    EXPECT_TRUE(d.btnOk->isDefault());

    d.btnOk->click();
    expectRefused(d, "Не указан ОГРН киносети!", d.Edits.edtOGRN);
    d.Edits.edtOGRN->setText(u("   "));
    d.Edits.edtRegCode->setText(u("12a"));
    d.btnOk->click();
    expectRefused(d, "Не задан код, либо код не целое число!", d.Edits.edtRegCode);
    // Values already holds the typed OGRN after a refused Ok, so the fields are copied into Values
    // before they are validated.
    EXPECT_EQ(d.Values.OGRN, u("   "));

    d.Edits.edtRegCode->setText(u("12"));
    d.Edits.edtEMail->setText(u("a@b.ru"));
    d.Edits.edtPassword->setText(u("pw"));
    d.Edits.edtOrgName->setText(u("Сеть"));
    d.btnOk->click();
    // Ok is accepted with an empty address, so a holding needs no address.
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.Values.Cod, 12);
    EXPECT_EQ(d.Values.OrgName, u("Сеть"));
    EXPECT_TRUE(d.Values.Address.isEmpty());
}

// Mode 1 is editing: the fields are filled from Values when the dialog is first shown, and a
// refusal followed by reactivation must not refill them.
TEST_F(Dialogs, HoldingEditFillsOnceSoAnErrorKeepsTheInput)
{
    THolding d;
    d.Mode = 1;
    d.Values = Org("Сеть", 7);
    d.show();
    EXPECT_EQ(d.Edits.edtOrgName->text(), u("Сеть"));
    EXPECT_EQ(d.Edits.edtRegCode->text(), u("7"));
    EXPECT_EQ(d.Edits.edtOrgAddr->text(), u("Москва"));

    d.Edits.edtOrgName->setText(u("Новое имя"));
    d.Edits.edtPassword->clear();
    d.btnOk->click();
    expectRefused(d, "Не задан пароль!", d.Edits.edtPassword);
    reactivate(d);
    EXPECT_EQ(d.Edits.edtOrgName->text(), u("Новое имя"));
    EXPECT_TRUE(d.Edits.edtPassword->text().isEmpty());
}

// TOrg needs FDB and trRead before show, to load the holdings. In new mode the holding label is
// hidden and the checkbox starts unticked. Ticking it loads the holdings by name with none chosen
// and leaves the read transaction closed.
TEST_F(Dialogs, OrgNewChoosesAHoldingAndKeepsItThroughAnError)
{
    const std::int32_t b = holding("Бета");
    holding("Альфа");
    TOrg d;
    d.FDB = &db();
    d.trRead = &trRead();
    EXPECT_EQ(d.windowTitle(), u("Новый кинотеатр"));
    d.show();
    EXPECT_FALSE(d.lblHolding->isVisible());
    EXPECT_FALSE(d.txtHolding->isVisible());
    EXPECT_TRUE(d.chkIncHolding->isVisible());
    EXPECT_FALSE(d.chkIncHolding->isChecked());
    EXPECT_FALSE(d.cmbHolding->isVisible());

    d.chkIncHolding->click();
    ASSERT_TRUE(d.cmbHolding->isVisible());
    ASSERT_EQ(d.cmbHolding->count(), 2);
    EXPECT_EQ(d.cmbHolding->itemText(0), u("Альфа"));
    EXPECT_EQ(d.cmbHolding->currentIndex(), -1);
    EXPECT_FALSE(trRead().active());

    d.Edits.edtOGRN->setText(u("1"));
    d.Edits.edtRegCode->setText(u("5"));
    d.btnOk->click();
    // With OGRN and code given, the missing holding is the first refusal, and focus moves to the
    // combo.
    expectRefused(d, "Не выбрана киносеть", d.cmbHolding);

    d.cmbHolding->setCurrentIndex(1);
    d.btnOk->click();
    // Index 1 is "Бета" because the combo is ordered by name, so ParentID becomes b even though
    // the name check still fails.
    expectRefused(d, "Не задано наименование кинотеатра!", d.Edits.edtOrgName);
    reactivate(d);
    EXPECT_TRUE(d.chkIncHolding->isChecked());
    EXPECT_TRUE(d.cmbHolding->isVisible());
    EXPECT_EQ(d.cmbHolding->currentIndex(), 1);
    // ParentID is updated as soon as the holding is chosen, before any Ok is accepted.
    EXPECT_EQ(d.Values.ParentID, b);

    // Inside a holding neither e-mail nor password is needed.
    d.Edits.edtOrgName->setText(u("Ромашка"));
    d.btnOk->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.Values.ParentID, b);
    EXPECT_EQ(d.Values.OrgName, u("Ромашка"));
}

// Unticking empties the combo and resets ParentID to -1. A cinema outside a holding again needs a
// password.
TEST_F(Dialogs, OrgUntickingDropsTheHolding)
{
    holding("Альфа");
    TOrg d;
    d.FDB = &db();
    d.trRead = &trRead();
    d.show();
    d.chkIncHolding->click();
    d.cmbHolding->setCurrentIndex(0);
    d.chkIncHolding->click();
    EXPECT_FALSE(d.cmbHolding->isVisible());
    EXPECT_EQ(d.cmbHolding->count(), 0);
    EXPECT_EQ(d.Values.ParentID, -1);
    // Edits.write fills every field from the Org values; clearing the password afterwards leaves
    // it as the only gap.
    d.Edits.write(Org("Ромашка"));
    d.Edits.edtPassword->clear();
    d.btnOk->click();
    expectRefused(d, "Не задан пароль!", d.Edits.edtPassword);
}

// In edit mode the holding's name is shown read-only and cannot be changed. The second dialog has
// no database and values without a holding, so all holding widgets stay hidden and the empty
// e-mail is refused.
TEST_F(Dialogs, OrgEditShowsTheHoldingWithoutLettingItChange)
{
    const std::int32_t h = holding("Сеть");
    {
        TOrg d;
        d.Mode = 1;
        d.FDB = &db();
        d.trRead = &trRead();
        d.Values = Org("Ромашка");
        d.Values.ParentID = h;
        d.Values.Mail.clear();
        d.show();
        EXPECT_EQ(d.Edits.edtOrgName->text(), u("Ромашка"));
        EXPECT_TRUE(d.lblHolding->isVisible());
        EXPECT_EQ(d.txtHolding->text(), u("Сеть"));
        EXPECT_FALSE(d.chkIncHolding->isVisible());
        EXPECT_FALSE(d.cmbHolding->isVisible());
        d.btnOk->click(); // an empty e-mail is fine inside a holding
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.Values.ParentID, h);
    }
    TOrg d;
    d.Mode = 1;
    d.Values = Org("Одинокий");
    d.Values.Mail.clear();
    d.show();
    EXPECT_FALSE(d.lblHolding->isVisible());
    EXPECT_FALSE(d.txtHolding->isVisible());
    EXPECT_FALSE(d.chkIncHolding->isVisible());
    d.btnOk->click();
    expectRefused(d, "Не указан адрес электронной почты!", d.Edits.edtEMail);
}

// The chooser lists holdings by name, and the first one starts ticked, selected and current.
// Ticking another unticks it, and unticking the ticked one is undone. Result takes the ORGID of
// the ticked row.
TEST_F(Dialogs, HoldingChooserTicksOneHolding)
{
    const std::int32_t b = holding("Бета");
    const std::int32_t a = holding("Альфа");
    THList d;
    d.FDB = &db();
    d.trRead = &trRead();
    d.show();
    EXPECT_EQ(d.windowTitle(), u("Выберите киносеть"));
    QTreeWidget* list = d.VTHoldingList;
    ASSERT_EQ(list->topLevelItemCount(), 2);
    QTreeWidgetItem* first = list->topLevelItem(0);
    QTreeWidgetItem* second = list->topLevelItem(1);
    EXPECT_EQ(first->text(0), u("Альфа"));
    EXPECT_EQ(first->checkState(0), Qt::Checked);
    EXPECT_TRUE(first->isSelected());
    EXPECT_EQ(list->currentItem(), first);

    second->setCheckState(0, Qt::Checked);
    EXPECT_EQ(first->checkState(0), Qt::Unchecked);
    second->setCheckState(0, Qt::Unchecked); // a radio button stays ticked
    EXPECT_EQ(second->checkState(0), Qt::Checked);
    reactivate(d);
    EXPECT_EQ(second->checkState(0), Qt::Checked);
    d.btnOk->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.Result, b);
    (void)a;
}

// With no holdings nothing is ticked, so Ok is refused and focus goes to the list.
TEST_F(Dialogs, HoldingChooserWithNoHoldings)
{
    THList d;
    d.FDB = &db();
    d.trRead = &trRead();
    d.show();
    EXPECT_EQ(d.VTHoldingList->topLevelItemCount(), 0);
    d.btnOk->click();
    expectRefused(d, "Не выбран холдинг!", d.VTHoldingList);
}

// Both counts run from 0 to 50 and start at 0. Zero rows is refused before zero seats, and an
// empty room name becomes "зал 1" on accept.
TEST_F(Dialogs, RoomChecksCountsAndDefaultsTheName)
{
    TRoom d;
    d.OrgName = u("Ромашка");
    d.show();
    EXPECT_EQ(d.windowTitle(), u("Новый кинозал"));
    EXPECT_EQ(d.stOrgName->text(), u("Ромашка"));
    EXPECT_EQ(d.speLineX->value(), 0);
    EXPECT_EQ(d.speLineX->maximum(), 50);
    EXPECT_EQ(d.speLineY->minimum(), 0);
    d.btnOk->click();
    expectRefused(d, "Количество рядов в зале не может быть нулевым!", d.speLineX);
    d.speLineX->setValue(12);
    d.btnOk->click();
    expectRefused(d, "Количество мест в ряду не может быть нулевым!", d.speLineY);
    EXPECT_EQ(d.Values.LineX, 12);
    d.speLineY->setValue(50);
    d.btnOk->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.Values.RoomName, u("зал 1"));
    EXPECT_EQ(d.Values.LineY, 50);
}

// The typed name and the zeroed row count must survive the refusal and reactivation, so edit
// values are loaded only on the first activation.
TEST_F(Dialogs, RoomEditFillsOnlyOnFirstActivation)
{
    TRoom d;
    d.Mode = 1;
    d.OrgName = u("Ромашка");
    d.Values = sales::TRoomValues{u("Синий"), 8, 9};
    d.show();
    EXPECT_EQ(d.edtRoomName->text(), u("Синий"));
    EXPECT_EQ(d.speLineY->value(), 9);
    d.edtRoomName->setText(u("Красный"));
    d.speLineX->setValue(0);
    d.btnOk->click();
    expectRefused(d, "Количество рядов в зале не может быть нулевым!", d.speLineX);
    reactivate(d);
    EXPECT_EQ(d.edtRoomName->text(), u("Красный"));
    EXPECT_EQ(d.speLineX->value(), 0);
}

// The picker shows SeansDate, the ordinary kind is preselected and the film grid is hidden. Ok
// without a film name is refused, and an accepted ordinary seance has certificate "0" and no film
// list.
TEST_F(Dialogs, NewSeansOrdinary)
{
    TNewSeans d;
    d.OrgName = u("Ромашка");
    d.RoomName = u("Синий");
    d.SeansDate = zv::EncodeDateTime(2010, 3, 5, 18, 30);
    d.show();
    EXPECT_EQ(d.windowTitle(), u("Новый сеанс"));
    EXPECT_EQ(d.stOrgName->text(), u("Ромашка"));
    EXPECT_EQ(d.stRoomName->text(), u("Синий"));
    EXPECT_EQ(d.dtSeansDate->dateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")),
              u("05.03.2010 18:30"));
    EXPECT_TRUE(d.rbOrdinary->isChecked());
    EXPECT_EQ(d.Box1->title(), u("Обычный сеанс"));
    EXPECT_EQ(d.lblFilmName->text(), u("Название фильма"));
    EXPECT_FALSE(d.FilmGrid->isVisible());
    EXPECT_EQ(d.btnOk->text(), u("Ввод"));

    d.btnOk->click();
    expectRefused(d, "Не задано название фильма", d.edtFilmName);

    // The operator's date survives the error box: the picker is set on the first activation.
    d.dtSeansDate->setDateTime(QDateTime(QDate(2010, 3, 6), QTime(20, 15), Qt::UTC));
    reactivate(d);
    EXPECT_EQ(d.dtSeansDate->dateTime().time(), QTime(20, 15));

    d.edtFilmName->setText(u("Аватар"));
    d.btnOk->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.SeansKind, 0);
    EXPECT_EQ(d.FilmName, u("Аватар"));
    EXPECT_EQ(d.UDNumber, u("0"));
    // A UTC picker time of 20:15 is stored as 20:15 on the 6th, so no time-zone offset is added.
    EXPECT_EQ(d.SeansDate, zv::EncodeDateTime(2010, 3, 6, 20, 15));
    EXPECT_TRUE(d.ListFilms.isEmpty());
}

TEST_F(Dialogs, NewSeansStartsOnTheMinuteShown)
{
    // Opened on a room the picker starts at "now", seconds and all; the start stored is
    // the minute the picker shows, so sales drawn in the minute before it come before it.
    TNewSeans d;
    d.SeansDate = zv::EncodeDateTime(2026, 12, 12, 21, 53, 48, 500);
    d.show();
    // The picker shows only minutes, so 21:53:48.500 is displayed and then stored as 21:53:00.
    EXPECT_EQ(d.dtSeansDate->text(), u("12.12.2026 21:53"));
    d.edtFilmName->setText(u("Аватар"));
    d.btnOk->click();
    ASSERT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.SeansDate, zv::EncodeDateTime(2026, 12, 12, 21, 53));
}

// Switching kind in either direction empties the name. Going back to ordinary also empties the
// grid and films() and shows the certificate field again.
TEST_F(Dialogs, NewSeansKindSwitchEmptiesNameAndGrid)
{
    TNewSeans d;
    d.show();
    d.edtFilmName->setText(u("Аватар"));
    d.rbNonStop->click();
    EXPECT_EQ(d.SeansKind, 1);
    EXPECT_TRUE(d.edtFilmName->text().isEmpty());
    EXPECT_EQ(d.Box1->title(), u("Сеанс нон-стоп"));
    EXPECT_EQ(d.lblFilmName->text(), u("Название сеанса"));
    EXPECT_FALSE(d.edtPUNumber->isVisible());
    EXPECT_TRUE(d.FilmGrid->isVisible());
    d.N1Click();
    ASSERT_EQ(d.FilmGrid->rowCount(), 1);
    d.edtFilmName->setText(u("Ночь"));
    d.rbOrdinary->click();
    EXPECT_TRUE(d.edtFilmName->text().isEmpty());
    EXPECT_EQ(d.FilmGrid->rowCount(), 0);
    EXPECT_TRUE(d.films().empty());
    EXPECT_TRUE(d.edtPUNumber->isVisible());
}

// The context menu disables removal while the grid is empty. A non-stop seance with a name but no
// films is refused with focus on the grid.
TEST_F(Dialogs, NewSeansFilmGrid)
{
    TNewSeans d;
    d.show();
    d.rbNonStop->click();
    d.ppFilmGridPopup();
    EXPECT_FALSE(d.N2->isEnabled());
    EXPECT_TRUE(d.N1->isEnabled());
    EXPECT_EQ(d.N1->text(), u("Добавить фильм"));
    EXPECT_EQ(d.N2->text(), u("Удалить фильм"));

    d.edtFilmName->setText(u("Ночь кино"));
    d.btnOk->click();
    expectRefused(d, "Не задано ни одного фильма", d.FilmGrid);

    // N1Click appends the row "Фильм" with certificate "0" and ID -1, and makes it the current
    // row, which enables removal.
    d.N1Click();
    EXPECT_EQ(d.FilmGrid->item(0, 0)->text(), u("Фильм"));
    EXPECT_EQ(d.FilmGrid->item(0, 1)->text(), u("0"));
    EXPECT_EQ(d.films()[0].ID, -1);
    EXPECT_EQ(d.FilmGrid->currentRow(), 0);
    d.ppFilmGridPopup();
    EXPECT_TRUE(d.N2->isEnabled());

    // Edited texts are kept as single-byte copies: the certificate is cut to 20.
    d.FilmGrid->item(0, 0)->setText(u("Альфа"));
    // 25 sevens become 20 both in films() and in the grid cell itself.
    d.FilmGrid->item(0, 1)->setText(QString(25, QLatin1Char('7')));
    EXPECT_EQ(d.films()[0].FilmName, u("Альфа"));
    EXPECT_EQ(d.films()[0].PUNumber, QString(20, QLatin1Char('7')));
    EXPECT_EQ(d.FilmGrid->item(0, 1)->text(), QString(20, QLatin1Char('7')));
    d.FilmGrid->item(0, 1)->setText(u("1"));

    d.N1Click();
    d.FilmGrid->item(1, 0)->setText(u("Бета"));
    d.FilmGrid->item(1, 1)->setText(u("2"));
    d.N1Click();
    d.FilmGrid->item(2, 0)->setText(u("Гамма"));
    d.FilmGrid->item(2, 1)->setText(u("3"));
    d.N1Click();
    // The fourth row added is current, so N2Click removes it and leaves the three named films.
    d.N2Click(); // the focused (last added) film goes
    ASSERT_EQ(d.FilmGrid->rowCount(), 3);

    d.btnOk->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.SeansKind, 1);
    EXPECT_EQ(d.FilmName, u("Ночь кино"));
    EXPECT_EQ(d.UDNumber, u("0"));
    // Names and certificates are joined with '#' in grid order, while the seance's own certificate
    // stays "0".
    EXPECT_EQ(d.ListFilms, u("Альфа#Бета#Гамма"));
    EXPECT_EQ(d.ListUDs, u("1#2#3"));
}

// A '#' in a certificate is refused because '#' separates the films in the joined lists. The
// current cell moves to the offending row 1, column 1, even though row 0 was current, and
// ListFilms stays empty.
TEST_F(Dialogs, NewSeansRefusesTheDelimiterInAFilm)
{
    TNewSeans d;
    d.show();
    d.rbNonStop->click();
    d.edtFilmName->setText(u("Ночь"));
    d.N1Click();
    d.N1Click();
    d.FilmGrid->item(1, 1)->setText(u("12#4"));
    d.FilmGrid->setCurrentCell(0, 0);
    d.btnOk->click();
    expectRefused(d, "Прокатное удостоверение не может содержать символ \"#\": им разделяются "
                     "фильмы сеанса",
                  d.FilmGrid);
    EXPECT_EQ(d.FilmGrid->currentRow(), 1);
    EXPECT_EQ(d.FilmGrid->currentColumn(), 1);
    EXPECT_TRUE(d.ListFilms.isEmpty());
}

/*
 * Drives the series-and-number settings dialog TSeriaNumber against a FakeHost whose program path
 * lies in a temporary folder, so every test reads and writes its own DocForge.ini there. Most
 * tests build the dialog, fill its edits directly, pick a tab of ParamPage and click btnSave. They
 * then compare the settings file byte for byte and check the messages collected by
 * zv::MessageBox::shown(), which the fixture empties before each test. The modal tests open the
 * dialog through ShowSeriaNumber or the shell's actions, and a ModalProbe timer inspects and
 * closes it from inside the modal loop.
 */
#include "common/dialogs.h"
#include "common/settings.h"
#include "fakehost.h"
#include "shell/dmMain.h"
#include "shell/frmMain.h"
#include "shell/frmSeriaNumber.h"
#include "shell/host.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include "testfiles.h"

#include <functional>

using zv::MessageBox::shown;

namespace {

using zvtest::readAll;
using zvtest::u;
using zvtest::writeAll;

// Each test gets its own temporary folder, so settings written by one test cannot reach the next;
// ini() is the program path from exe() plus ".ini", the settings file name the dialog reports in
// its messages.
class SeriaNumberTest : public ::testing::Test {
protected:
    // Clears the collected messages so that each test's checks on shown() count only what that
    // test caused.
    void SetUp() override { zv::MessageBox::clearShown(); }

    QTemporaryDir dir;
    QString exe() const { return dir.filePath(QStringLiteral("DocForge")); }
    QString ini() const { return dir.filePath(QStringLiteral("DocForge.ini")); }
    // Declared after dir so that dir exists when exe() is called while host is initialized;
    // members are built in declaration order.
    zvtest::FakeHost host{exe()};
};

// Types into every control of the dialog.
void editAll(TSeriaNumber& d)
{
    // The values carry a Cyrillic series, commas, a query string, a port, a semicolon and blanks
    // around an equals sign, so the save tests show each one is written exactly as typed.
    d.edtSeria->setText(u("АБ-123"));
    d.edtNumber->setText(u("42"));
    // With no file the Use box starts checked and the auto box clear, so both flags here differ
    // from the defaults and a save that ignored them would show in the file.
    d.chkUseSeriaNumber->setChecked(false);
    d.edtAppUpdatePath->setText(u("http://host/a,b?x=1"));
    d.edtFilmUpdatePath->setText(u(" a = b "));
    d.chkAuto->setChecked(true);
    d.edtBattleAddr->setText(u("http://127.0.0.1:8080/send,real"));
    d.edtTestAddr->setText(u("http://127.0.0.1/test?a=b;c"));
}

} // namespace

TEST_F(SeriaNumberTest, CaptionsAndControls)
{
    // Built with the main window as parent, which must become the dialog's parent widget.
    TSeriaNumber d(&host, host.mainWindow());
    EXPECT_EQ(d.windowTitle(), u("Установка серии бланка и начального номера"));
    // An exact size, not a minimum: any layout change that resizes the dialog fails here.
    EXPECT_EQ(d.size(), QSize(408, 238));
    EXPECT_EQ(d.parentWidget(), host.mainWindow());
    // ASSERT rather than EXPECT: with fewer than three tabs, the tabText and widget calls below
    // would ask for a tab that is not there.
    ASSERT_EQ(d.ParamPage->count(), 3);
    EXPECT_EQ(d.ParamPage->tabText(0), u("Установка серии и номера бланка"));
    EXPECT_EQ(d.ParamPage->tabText(1), u("Адреса получения обновлений"));
    EXPECT_EQ(d.ParamPage->tabText(2), u("Адреса отправки XML-файлов"));
    EXPECT_EQ(d.chkUseSeriaNumber->text(), u("использовать серию и номер бланка билета при отправке XML-файлов"));
    EXPECT_EQ(d.chkAuto->text(), u("проверять наличие обновлений для приложения при запуске программы"));
    EXPECT_EQ(d.btnSave->text(), u("Сохранить"));
    // As the default button, btnSave is the one a press of Enter triggers inside the dialog.
    EXPECT_TRUE(d.btnSave->isDefault());
    EXPECT_EQ(d.btnExit->text(), u("Выход"));

    // Each edit sits on its page under its label.
    struct Case {
        QWidget* control;
        int page;
        const char* label;
    } cases[] = {{d.edtSeria, 0, "Серия бланка"},
                 {d.edtNumber, 0, "Начальный номер бланка"},
                 {d.edtAppUpdatePath, 1, "Адрес для обновлений приложения"},
                 {d.edtFilmUpdatePath, 1, "Адрес для обновлений справочника фильмов"},
                 {d.edtBattleAddr, 2, "Адрес для отправки реальных данных"},
                 {d.edtTestAddr, 2, "Адрес для отправки тестовых данных"}};
    // For each edit: it must sit somewhere under its tab's page widget, and one QLabel on that
    // page must carry the expected text and have this edit as its buddy.
    for (const Case& c : cases) {
        EXPECT_TRUE(d.ParamPage->widget(c.page)->isAncestorOf(c.control)) << c.label;
        bool found = false;
        // Both conditions must hold for the same label, so a correctly worded label bound to
        // another edit, or a bound label with other text, does not count.
        for (QLabel* l : d.ParamPage->widget(c.page)->findChildren<QLabel*>())
            found |= l->text() == u(c.label) && l->buddy() == c.control;
        EXPECT_TRUE(found) << c.label;
    }
    // The check boxes have no label of their own, so only the page that holds each one is checked.
    EXPECT_TRUE(d.ParamPage->widget(0)->isAncestorOf(d.chkUseSeriaNumber));
    EXPECT_TRUE(d.ParamPage->widget(1)->isAncestorOf(d.chkAuto));
}

TEST_F(SeriaNumberTest, NoSettingsFileShowsDefaults)
{
    // Built without a parent; only the values read at construction matter here.
    TSeriaNumber d(&host);
    EXPECT_EQ(d.edtSeria->text(), "");
    EXPECT_EQ(d.edtNumber->text(), "0");
    // With no file the Use box comes up checked, and the number edit shows 0 rather than staying
    // empty.
    EXPECT_TRUE(d.chkUseSeriaNumber->isChecked());
    EXPECT_EQ(d.edtAppUpdatePath->text(), "");
    EXPECT_EQ(d.edtFilmUpdatePath->text(), "");
    EXPECT_FALSE(d.chkAuto->isChecked());
    EXPECT_EQ(d.edtBattleAddr->text(), "");
    EXPECT_EQ(d.edtTestAddr->text(), "");
    // The ticket-sales side reads the same missing flag as not set.
    EXPECT_FALSE(zv::TIniFile(ini()).ReadBool("Blank", "Use", false));
    // Opening the dialog and reading the flag must not create the settings file.
    EXPECT_FALSE(QFile::exists(ini()));
    // A missing file is not an error: nothing is reported.
    EXPECT_TRUE(shown().empty());
}

TEST_F(SeriaNumberTest, FormCreateFillsEveryControlFromTheFile)
{
    // Each key in its own section, with a value for every control; CheckAuto=1 turns the auto box
    // on and Use=true the Use box.
    writeAll(ini(), u("[Blank]\nSeria=АБ-123\nNumber=314\nUse=true\n[Update]\nApp=http://host/a,b?x=1\n"
                      "Films= a = b \nCheckAuto=1\n[Addr]\nBattle=http://b/\nTest=http://t/\n")
                        .toUtf8());
    TSeriaNumber d(&host);
    EXPECT_EQ(d.edtSeria->text(), u("АБ-123"));
    EXPECT_EQ(d.edtNumber->text(), "314");
    EXPECT_TRUE(d.chkUseSeriaNumber->isChecked());
    EXPECT_EQ(d.edtAppUpdatePath->text(), "http://host/a,b?x=1");
    // The stored " a = b " comes back without its outer blanks, while the blanks inside stay.
    EXPECT_EQ(d.edtFilmUpdatePath->text(), "a = b");
    EXPECT_TRUE(d.chkAuto->isChecked());
    EXPECT_EQ(d.edtBattleAddr->text(), "http://b/");
    EXPECT_EQ(d.edtTestAddr->text(), "http://t/");
}

TEST_F(SeriaNumberTest, FlagsAreReadExactly)
{
    // Each row: the stored Use, CheckAuto and Number, then the expected boxes and number edit. Use
    // is set only by lowercase true and CheckAuto only by 1, so "True", "TRUE", "2" and "true"
    // leave the boxes clear. A number that is not a whole number in 0..2147483647, such as "abc",
    // "-7" or an empty value, leaves the edit empty instead of showing 0.
    struct Case {
        const char* use;
        const char* checkAuto;
        const char* number;
        bool useChecked;
        bool autoChecked;
        const char* numberText;
    } cases[] = {{"True", "2", "abc", false, false, ""},
                 {"false", "0", "-7", false, false, ""},
                 {"TRUE", "true", "", false, false, ""},
                 {"true", "1", "7", true, true, "7"},
                 {"true", "1", "2147483647", true, true, "2147483647"},
                 // Every form number given: neither 0 nor the largest number is shown.
                 {"true", "1", "2147483648", true, true, ""},
                 {"true", "1", "99999999999", true, true, ""},
                 {"true", "1", "-2147483649", true, true, ""}};
    for (const Case& c : cases) {
        // The file is rewritten before each row, so each dialog sees only that row's values.
        writeAll(ini(), QByteArray("[Blank]\nUse=") + c.use + "\nNumber=" + c.number +
                            "\n[Update]\nCheckAuto=" + c.checkAuto + "\n");
        // A new dialog for each row, since its controls are filled from the file when it is built.
        TSeriaNumber d(&host);
        EXPECT_EQ(d.chkUseSeriaNumber->isChecked(), c.useChecked) << c.use;
        EXPECT_EQ(d.chkAuto->isChecked(), c.autoChecked) << c.checkAuto;
        EXPECT_EQ(d.edtNumber->text(), c.numberText) << c.number;
    }
}

TEST_F(SeriaNumberTest, SaveWritesOnlyThePageInFrontInOrder)
{
    // One expected file per tab: only that tab's section, keys in a fixed order, Use stored as
    // false/true and CheckAuto as 0/1, and the values exactly as typed, blanks included.
    const QByteArray expected[] = {
        u("[Blank]\nSeria=АБ-123\nNumber=42\nUse=false\n").toUtf8(),
        "[Update]\nApp=http://host/a,b?x=1\nFilms= a = b \nCheckAuto=1\n",
        "[Addr]\nBattle=http://127.0.0.1:8080/send,real\nTest=http://127.0.0.1/test?a=b;c\n"};
    for (int page = 0; page < 3; ++page) {
        // Removing the file first makes the section under test the file's whole content.
        QFile::remove(ini());
        TSeriaNumber d(&host, host.mainWindow());
        // Shown, so the visibility check after saving proves that Save leaves the dialog open
        // rather than that it was never opened.
        d.show();
        editAll(d);
        // Every tab was edited; the current tab alone decides what is saved.
        d.ParamPage->setCurrentIndex(page);
        d.btnSave->click();
        EXPECT_EQ(readAll(ini()), expected[page]) << page;
        EXPECT_TRUE(d.isVisible()) << "the dialog stays open after saving";
        // result() stays at its initial 0: saving neither accepts nor rejects the dialog.
        EXPECT_EQ(d.result(), 0);
    }
    EXPECT_TRUE(shown().empty());
}

TEST_F(SeriaNumberTest, SavingPageOneKeepsTheOtherPagesKeys)
{
    // An existing file with [Blank] and [Addr] separated by a blank line; saving tab 1 must leave
    // all of it byte for byte.
    const QByteArray before = u("[Blank]\nSeria=ОЛД\nNumber=5\nUse=true\n\n[Addr]\nBattle=b\nTest=t\n").toUtf8();
    writeAll(ini(), before);
    TSeriaNumber d(&host);
    editAll(d); // page 0 and 2 edited as well
    d.ParamPage->setCurrentIndex(1);
    d.btnSave->click();
    // The old bytes unchanged, then a blank line and the new [Update] section appended at the end.
    EXPECT_EQ(readAll(ini()), before + "\n[Update]\nApp=http://host/a,b?x=1\nFilms= a = b \nCheckAuto=1\n");

    // What was saved is what the next dialog shows; the unsaved edits are gone.
    TSeriaNumber again(&host);
    // The series and number typed on tab 0 were not saved, so the file's ОЛД and 5 come back.
    EXPECT_EQ(again.edtSeria->text(), u("ОЛД"));
    EXPECT_EQ(again.edtNumber->text(), "5");
    EXPECT_TRUE(again.chkUseSeriaNumber->isChecked());
    EXPECT_EQ(again.edtAppUpdatePath->text(), "http://host/a,b?x=1");
    EXPECT_EQ(again.edtFilmUpdatePath->text(), "a = b"); // read as the platform reads it
    EXPECT_TRUE(again.chkAuto->isChecked());
    // The Battle address typed on tab 2 was dropped the same way.
    EXPECT_EQ(again.edtBattleAddr->text(), "b");
}

TEST_F(SeriaNumberTest, NumberIsConvertedBeforeItIsWritten)
{
    // Typed texts are read as whole numbers and the number's plain decimal form is stored: a plus
    // sign, blanks around it and leading zeros go, and "-0" becomes 0.
    struct Case {
        const char* typed;
        const char* stored;
    } cases[] = {{"42", "42"}, {"+7", "7"}, {" 12 ", "12"}, {"007", "7"}, {"0", "0"}, {"-0", "0"},
                 {"2147483647", "2147483647"}};
    for (const Case& c : cases) {
        QFile::remove(ini());
        // Built with no file: the series is empty and Use stays checked, hence the fixed Seria=
        // and Use=true lines in the expected file.
        TSeriaNumber d(&host);
        d.edtNumber->setText(u(c.typed));
        d.btnSave->click();
        // Each save writes the whole [Blank] section, though only the number was typed.
        EXPECT_EQ(readAll(ini()), QByteArray("[Blank]\nSeria=\nNumber=") + c.stored + "\nUse=true\n") << c.typed;
    }
    EXPECT_TRUE(shown().empty());
}

TEST_F(SeriaNumberTest, AUsedUpFormCounterStaysSoUntilANumberOrSeriesIsSaved)
{
    // A stored number above 2147483647 is what the file reader reports as used up.
    const QByteArray usedUp = u("[Blank]\nSeria=АБ\nNumber=2147483648\nUse=true\n").toUtf8();
    struct Case {
        const char* seria;  // typed; "АБ" as read
        const char* number; // typed; "": left as shown
        int page;
        const char* after; // [Blank] afterwards
        const char* shownAfter; // the number edit afterwards
    };
    // Rows trace the rules: keeping the series and leaving the number edit empty or blank, saving
    // tab 0 keeps 2147483648 but writes the unchecked Use as false; saving tab 1 leaves [Blank] as
    // it was, Use=true included; any typed number, 0 included, replaces the counter; a new series
    // with the edit left empty starts the counter at 1, which the edit then shows.
    const Case cases[] = {
        {"АБ", "", 0, "Seria=АБ\nNumber=2147483648\nUse=false\n", ""},
        {"АБ", "", 1, "Seria=АБ\nNumber=2147483648\nUse=true\n", ""},
        {"АБ", "  ", 0, "Seria=АБ\nNumber=2147483648\nUse=false\n", "  "},
        {"АБ", "500", 0, "Seria=АБ\nNumber=500\nUse=false\n", "500"},
        {"АБ", "0", 0, "Seria=АБ\nNumber=0\nUse=false\n", "0"},
        {"ВГ", "", 0, "Seria=ВГ\nNumber=1\nUse=false\n", "1"},
        {"ВГ", "40", 0, "Seria=ВГ\nNumber=40\nUse=false\n", "40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seria << " '" << c.number << "' page " << c.page);
        writeAll(ini(), usedUp);
        TSeriaNumber d(&host, host.mainWindow());
        d.show();
        // A used-up counter is shown as an empty edit with a placeholder rather than as a number.
        EXPECT_EQ(d.edtNumber->text(), "");
        EXPECT_EQ(d.edtNumber->placeholderText(), u("все номера использованы"));
        d.edtSeria->setText(u(c.seria));
        // An empty row number leaves the edit as the dialog filled it.
        if (*c.number)
            d.edtNumber->setText(u(c.number));
        d.chkUseSeriaNumber->setChecked(false);
        d.ParamPage->setCurrentIndex(c.page);
        d.btnSave->click();
        // Saving tab 1 appends the [Update] section with empty addresses and CheckAuto=0, the
        // values the dialog shows when those keys are missing.
        const QByteArray after =
            "[Blank]\n" + u(c.after).toUtf8() + (c.page == 1 ? "\n[Update]\nApp=\nFilms=\nCheckAuto=0\n" : "");
        EXPECT_EQ(readAll(ini()), after);
        EXPECT_EQ(d.edtNumber->text(), u(c.shownAfter));
        // Saved again as it stands, and shown again: the same state.
        d.ParamPage->setCurrentIndex(c.page);
        d.btnSave->click();
        EXPECT_EQ(readAll(ini()), after);
        TSeriaNumber again(&host);
        // Whether the counter is still used up is read off the saved file and decides what a fresh
        // dialog must show: empty with a placeholder, or the number and no placeholder.
        const bool stillUsedUp = after.contains("Number=2147483648");
        EXPECT_EQ(again.edtNumber->text(), stillUsedUp ? u("") : u(c.shownAfter));
        EXPECT_EQ(again.edtNumber->placeholderText().isEmpty(), !stillUsedUp);
    }
    EXPECT_TRUE(shown().empty());

    // The used-up number itself cannot be typed: it is past the largest form number.
    writeAll(ini(), usedUp);
    TSeriaNumber d(&host, host.mainWindow());
    d.show();
    // The range check applies to a used-up counter too: one error, and the file keeps its bytes.
    d.edtNumber->setText(u("2147483648"));
    d.btnSave->click();
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].text, u("'2147483648' вне допустимого диапазона: от 0 до 2147483647"));
    EXPECT_EQ(readAll(ini()), usedUp);
}

TEST_F(SeriaNumberTest, ACounterThatHoldsNoNumberIsShownEmptyAndKeptUntilANumberIsSaved)
{
    // Counters present but unreadable: trailing letters, a negative number beyond int range, and a
    // key cut short with no '='. Left empty, the edit keeps the stored line exactly, the bare key
    // included, while Seria and Use are rewritten; a typed number replaces that line.
    struct Case {
        QByteArray file;
        const char* typed; // "": left empty
        QByteArray after;
    } cases[] = {
        {"[Blank]\nSeria=A\nNumber=75x\nUse=true\n", "", "[Blank]\nSeria=B\nNumber=75x\nUse=false\n"},
        {"[Blank]\nSeria=A\nNumber=-99999999999\nUse=true\n", "",
         "[Blank]\nSeria=B\nNumber=-99999999999\nUse=false\n"},
        {"[Blank]\nSeria=A\nNumber", "", "[Blank]\nSeria=B\nNumber\nUse=false\n"},
        {"[Blank]\nSeria=A\nNumber=75x\nUse=true\n", "75", "[Blank]\nSeria=B\nNumber=75\nUse=false\n"},
        // The number takes the place of the key left without one.
        {"[Blank]\nSeria=A\nNumber\nUse=true\n", "0", "[Blank]\nSeria=B\nNumber=0\nUse=false\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString() + " / " + c.typed);
        writeAll(ini(), c.file);
        TSeriaNumber d(&host, host.mainWindow());
        d.show();
        EXPECT_EQ(d.edtNumber->text(), "");
        // An unreadable counter has its own placeholder and a tooltip, unlike the used-up one.
        EXPECT_EQ(d.edtNumber->placeholderText(), u("номер не прочитан"));
        EXPECT_FALSE(d.edtNumber->toolTip().isEmpty());
        d.edtSeria->setText("B");
        d.edtNumber->setText(u(c.typed));
        d.chkUseSeriaNumber->setChecked(false);
        d.btnSave->click();
        // In the bare-key row the file ended without a line break; the rewrite ends every line and
        // adds the Use key after it.
        EXPECT_EQ(readAll(ini()), c.after);
        EXPECT_EQ(d.edtNumber->text(), u(c.typed));
        TSeriaNumber again(&host);
        EXPECT_EQ(again.edtNumber->text(), u(c.typed));
        // The placeholder disappears exactly when a number was typed and saved.
        EXPECT_EQ(again.edtNumber->placeholderText().isEmpty(), *c.typed != 0);
    }
    EXPECT_TRUE(shown().empty());
}

TEST_F(SeriaNumberTest, TheHintOfAnEmptyNumberIsShownWhole)
{
    // One used-up and one unreadable counter, so both placeholders are measured.
    for (const char* number : {"2147483648", "75x"}) {
        writeAll(ini(), QByteArray("[Blank]\nNumber=") + number + "\n");
        TSeriaNumber d(&host, host.mainWindow());
        d.show();
        // The text is drawn by the QLineEdit inside edtNumber, so the measuring uses that edit's
        // rectangle, margins and font.
        QLineEdit* edit = d.edtNumber->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        const QString hint = d.edtNumber->placeholderText();
        ASSERT_FALSE(hint.isEmpty()) << number;
        // Where the line edit draws its text: inside its contents, two pixels clear each side.
        const int room = edit->contentsRect().marginsRemoved(edit->textMargins()).width() - 2 * 2;
        EXPECT_GE(room, edit->fontMetrics().horizontalAdvance(hint)) << hint.toStdString();
        // Eliding to the measured room must return the hint unchanged, that is with no ellipsis.
        EXPECT_EQ(edit->fontMetrics().elidedText(hint, Qt::ElideRight, room), hint);
        // The largest number fits as well, and the edit stays inside the page.
        EXPECT_GE(room, edit->fontMetrics().horizontalAdvance(u("2147483647")));
        // The edit's right edge may not pass the width of the tab page that holds it.
        EXPECT_LE(d.edtNumber->geometry().right(), d.ParamPage->widget(0)->width());
    }
}

// A refused number writes nothing of the page: a new series saved alone would carry on from
// the old series' counter.
TEST_F(SeriaNumberTest, NumberThatIsNoFormNumberStopsTheSaveBeforeAnythingIsWritten)
{
    // Two kinds of refusal, each quoting the text exactly as typed: anything that is not a plain
    // decimal whole number (letters, empty, a decimal point, hex, two signs, an inner blank,
    // non-ASCII digits, a lone sign), and whole numbers outside 0..2147483647, however large or
    // negative, with the blanks kept in the quote.
    struct Case {
        const char* typed;
        const char* message;
    } cases[] = {{"12a", "'12a' не является целым числом"},
                 {"", "'' не является целым числом"},
                 {"1.5", "'1.5' не является целым числом"},
                 {"0x10", "'0x10' не является целым числом"},
                 {"--1", "'--1' не является целым числом"},
                 {"1 2", "'1 2' не является целым числом"},
                 {"١٢", "'١٢' не является целым числом"},
                 {"-", "'-' не является целым числом"},
                 // Whole numbers, but no form number.
                 {"2147483648", "'2147483648' вне допустимого диапазона: от 0 до 2147483647"},
                 {"99999999999", "'99999999999' вне допустимого диапазона: от 0 до 2147483647"},
                 {"99999999999999999999999", "'99999999999999999999999' вне допустимого диапазона: от 0 до 2147483647"},
                 {"-5", "'-5' вне допустимого диапазона: от 0 до 2147483647"},
                 {" -1 ", "' -1 ' вне допустимого диапазона: от 0 до 2147483647"},
                 {"-2147483648", "'-2147483648' вне допустимого диапазона: от 0 до 2147483647"}};
    for (const Case& c : cases) {
        const char* b = c.typed;
        // Cleared for each row because each row expects exactly one message.
        zv::MessageBox::clearShown();
        // A different series and an unchecked Use are set as well, so any key written before the
        // number was checked would show in the file.
        const QByteArray before = u("[Blank]\nSeria=АА\nNumber=500\nUse=true\n").toUtf8();
        writeAll(ini(), before);
        TSeriaNumber d(&host, host.mainWindow());
        d.show();
        d.edtSeria->setText(u("ББ"));
        d.edtNumber->setText(u(b));
        d.chkUseSeriaNumber->setChecked(false);
        d.btnSave->click();
        EXPECT_EQ(readAll(ini()), before) << b;
        // ASSERT so that the message checks below do not index an empty list.
        ASSERT_EQ(shown().size(), 1u) << b;
        EXPECT_EQ(shown()[0].kind, zv::TMsgKind::Error);
        EXPECT_EQ(shown()[0].text, u(c.message));
        EXPECT_TRUE(d.isVisible()) << b;
        // The dialog stays open with its result unchanged, so the entry can be corrected.
        EXPECT_EQ(d.result(), 0);
    }
}

TEST_F(SeriaNumberTest, RefusedWriteIsShownAndTheDialogStaysOpen)
{
    // other exists but its gone subfolder does not, so the settings file path points into a
    // missing folder.
    QTemporaryDir other;
    const QString missingExe = other.filePath("gone/DocForge");
    zvtest::FakeHost badHost(missingExe);
    TSeriaNumber d(&badHost, badHost.mainWindow());
    d.show();
    // Each tab is tried, as each one saves its own section.
    for (int page = 0; page < 3; ++page) {
        zv::MessageBox::clearShown();
        d.ParamPage->setCurrentIndex(page);
        d.btnSave->click();
        ASSERT_EQ(shown().size(), 1u) << page;
        EXPECT_EQ(shown()[0].kind, zv::TMsgKind::Error);
        // The message names the settings file, which is the program path plus ".ini", and says the
        // folder was not found.
        EXPECT_EQ(shown()[0].text, u("Не удалось записать файл ") + missingExe + u(".ini: папка не найдена"));
        EXPECT_TRUE(d.isVisible());
    }
}

TEST_F(SeriaNumberTest, SpinButtonsStepTheNumber)
{
    // The number edit steps by one per step and stays within its range: 9 up gives 10, 10 down 8
    // gives 2, 2 down 12 stops at 0, 2147483647 up stays, and text that is no number is left as it
    // is.
    TSeriaNumber d(&host);
    d.edtNumber->setText("9");
    d.edtNumber->stepUp();
    EXPECT_EQ(d.edtNumber->text(), "10");
    d.edtNumber->stepBy(-8);
    EXPECT_EQ(d.edtNumber->text(), "2");
    d.edtNumber->stepBy(-12);
    EXPECT_EQ(d.edtNumber->text(), "0") << "form numbers are never negative";
    d.edtNumber->setText("2147483647");
    d.edtNumber->stepUp();
    EXPECT_EQ(d.edtNumber->text(), "2147483647");
    d.edtNumber->setText("abc");
    d.edtNumber->stepUp();
    EXPECT_EQ(d.edtNumber->text(), "abc");
}

namespace {

// Runs `body` on the modal dialog once it is up, then closes it with "Выход". Whatever
// happens, no dialog is left running.
struct ModalProbe {
    // Filled in by probe: the tab in front and the dialog's parent, meaningful only when seen is
    // true.
    int page = -1;
    QWidget* parent = nullptr;
    bool seen = false;

    // Queues the first probe on the event loop; the zero delay lets it run once the blocking call
    // that follows has started its modal loop.
    void arm()
    {
        QTimer::singleShot(0, [this] { probe(0); });
    }
    // Looks for the active modal TSeriaNumber and, while there is none, retries every 10 ms for up
    // to 200 tries. If it never appears, any top-level TSeriaNumber is rejected so that the
    // blocking call returns instead of hanging the test.
    void probe(int tries)
    {
        auto* d = qobject_cast<TSeriaNumber*>(QApplication::activeModalWidget());
        if (!d) {
            if (tries < 200) {
                QTimer::singleShot(10, [this, tries] { probe(tries + 1); });
                return;
            }
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* any = qobject_cast<TSeriaNumber*>(w))
                    any->reject();
            return;
        }
        // Everything the test checks is recorded before closing, since the dialog is gone once its
        // loop ends.
        seen = true;
        page = d->ParamPage->currentIndex();
        parent = d->parentWidget();
        // Closes through the Exit button, as a user would.
        d->btnExit->click();
    }
};

} // namespace

TEST_F(SeriaNumberTest, ShowSeriaNumberOpensTheGivenPageModally)
{
    // ShowSeriaNumber blocks until the dialog closes; the probe armed before it inspects and
    // closes the dialog from inside its modal loop.
    for (int page = 0; page < 3; ++page) {
        ModalProbe probe;
        probe.arm();
        ShowSeriaNumber(&host, page);
        EXPECT_TRUE(probe.seen) << page;
        EXPECT_EQ(probe.page, page);
        EXPECT_EQ(probe.parent, host.mainWindow());
    }
    // topLevelWidgets lists hidden widgets as well, so a closed but still living dialog would be
    // found here.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TSeriaNumber*>(w), nullptr) << "the dialog is freed when it closes";
}

TEST_F(SeriaNumberTest, ShellActionsOpenTheirPages)
{
    // A real host on the same program path, so the shell reads the fixture's settings file.
    THostApplication shellHost(exe());
    TMain main; // owns the data module's menus
    shellHost.setMainForm(&main);
    TMainDM dm(&shellHost); // no database here: the connection error is shown and ignored
    // Cleared after the data module is made, so the final check counts only messages raised by the
    // actions and their dialogs.
    zv::MessageBox::clearShown();
    // Each shell action must open the dialog with its own tab in front: series and number,
    // updates, send addresses.
    struct Case {
        QAction* action;
        int page;
    } cases[] = {{dm.actnSeriaNumber, 0}, {dm.actnGetUpdates, 1}, {dm.actnSendAddr, 2}};
    for (const Case& c : cases) {
        ModalProbe probe;
        probe.arm();
        // The checks right after trigger rely on the action opening the dialog modally within this
        // call.
        c.action->trigger();
        EXPECT_TRUE(probe.seen) << c.page;
        EXPECT_EQ(probe.page, c.page);
    }
    EXPECT_TRUE(shown().empty());
}

TEST_F(SeriaNumberTest, HandWrittenValuesAreReadWithoutBlanksAndQuotes)
{
    // Hand-written lines with blanks around '=' and quoted addresses; one enclosing pair of quotes
    // is removed and the blanks inside it kept, so Test reads back with its trailing blank.
    writeAll(ini(), u("[Blank]\nSeria = АБ\nNumber = 17\nUse = true\n[Update]\nCheckAuto = 1\n"
                      "[Addr]\nBattle = \"http://b/\"\nTest='http://t/ '\n")
                        .toUtf8());
    TSeriaNumber d(&host);
    EXPECT_EQ(d.edtSeria->text(), u("АБ"));
    EXPECT_EQ(d.edtNumber->text(), "17");
    EXPECT_TRUE(d.chkUseSeriaNumber->isChecked());
    EXPECT_TRUE(d.chkAuto->isChecked());
    EXPECT_EQ(d.edtBattleAddr->text(), "http://b/");
    EXPECT_EQ(d.edtTestAddr->text(), "http://t/ ");
}

TEST_F(SeriaNumberTest, AnAddressTheOldFileCannotHoldIsRefusedAndNotStored)
{
    // "Зал" in Windows-1251.
    const QByteArray old("[Blank]\r\nSeria=\xC7\xE0\xEB\r\n[Addr]\r\nBattle=b\r\nTest=t\r\n");
    // The old file uses CRLF line ends and a series that is not valid UTF-8, so it is treated as
    // Windows-1251.
    writeAll(ini(), old);
    TSeriaNumber d(&host, host.mainWindow());
    d.show();
    d.ParamPage->setCurrentIndex(2);
    d.edtBattleAddr->setText(u("http://b/"));
    // The emoji and CJK characters cannot be stored in that code page.
    d.edtTestAddr->setText(u("t😀中"));
    d.btnSave->click();
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].kind, zv::TMsgKind::Error);
    // The message names the section and key that was refused.
    EXPECT_EQ(shown()[0].text, u("Значение Addr/Test содержит символы, которые нельзя сохранить в файле настроек "
                                 "(кодировка Windows-1251). Значение не сохранено."));
    EXPECT_TRUE(d.isVisible());
    // The address before it is stored; the refused one keeps its old value.
    EXPECT_EQ(readAll(ini()), QByteArray("[Blank]\r\nSeria=\xC7\xE0\xEB\r\n[Addr]\r\nBattle=http://b/\r\nTest=t\r\n"));
    // The series still reads back through the file's code page.
    TSeriaNumber again(&host);
    EXPECT_EQ(again.edtTestAddr->text(), "t");
    EXPECT_EQ(again.edtSeria->text(), u("Зал"));
}

TEST_F(SeriaNumberTest, ASettingsFileOverOneMebibyteIsReportedOnceAndKept)
{
    // A file over the settings size limit, holding a readable [Blank] and a [Database] account
    // that must be ignored.
    QByteArray big("[Blank]\nSeria=A\nNumber=5\nUse=false\n[Database]\nUser=sysdba\n");
    big += ';' + QByteArray(1024 * 1024 - big.size(), 'x') + '\n'; // one byte over
    writeAll(ini(), big);
    const QString notice =
        u("Файл настроек ") + ini() + u(" больше 1 МБ и не загружен: используются значения по умолчанию.");
    THostApplication shellHost(exe());
    // Building the data module reads the account and reports the oversize file first.
    TMainDM dm(&shellHost); // no database here: the connection error follows the notice
    ASSERT_GE(shown().size(), 2u);
    EXPECT_EQ(shown()[0].kind, zv::TMsgKind::Error);
    EXPECT_EQ(shown()[0].text, notice);
    // The second message is the connection error, not the same notice again.
    EXPECT_NE(shown()[1].text, notice);
    // The user in the file is ignored and the default one is used.
    EXPECT_EQ(dm.fibZorvena.user(), "SYSDBA");

    // The dialog shows the defaults; saving is refused and the file keeps its bytes.
    zv::MessageBox::clearShown();
    TSeriaNumber d(&host, host.mainWindow());
    d.show();
    // The dialog ignores the oversize file too, showing the no-file defaults instead of the A and
    // false stored in it.
    EXPECT_EQ(d.edtSeria->text(), "");
    EXPECT_TRUE(d.chkUseSeriaNumber->isChecked());
    // Each of the three tabs is saved once, and each save must be refused with its own message.
    for (int page = 0; page < 3; ++page) {
        d.ParamPage->setCurrentIndex(page);
        d.btnSave->click();
    }
    ASSERT_EQ(shown().size(), 3u);
    for (const zv::TShownMessage& m : shown())
        EXPECT_EQ(m.text, u("Файл настроек ") + ini() + u(" больше 1 МБ и не загружен: значение не сохранено."));
    // Compared with == rather than EXPECT_EQ, so a failure does not print the megabyte of
    // contents.
    EXPECT_TRUE(readAll(ini()) == big) << "the file changed";
}

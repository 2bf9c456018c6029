// Adding, saving, deleting and returning ticket sales through the window's actions.
#include "common/settings.h"
#include "sales/ticketsOps.h"
#include "sales_fixture.h"
#include "settingsfaults.h"
#include "shell/frmSeriaNumber.h"

#include <QAction>
#include <QCheckBox>
#include <algorithm>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>

using namespace salestest;
using sales::kNewSaleId;
using sales::tcDate;
using sales::tcNumber;
using sales::tcPlace;
using sales::tcRow;
using sales::tcSeria;
using sales::tcTime;
using sales::tcType;
using zv::TMsgButton;

namespace {

QStringList shownTexts()
{
    QStringList out;
    for (const auto& m : zv::MessageBox::shown())
        out << m.text;
    return out;
}

} // namespace

class Tickets : public SalesWindow {
protected:
    // The window with the 18:00 seance (100) selected.
    TInputSeansData* openOnSeance(const QStringList& path = {u("Сеть"), u("Октябрь"), u("Зал 1"), u("07.03.2026"),
                                                              u("18:00")})
    {
        TInputSeansData* w = open();
        QTreeWidgetItem* n = node(w, path);
        EXPECT_NE(n, nullptr);
        if (n)
            click(w, n);
        zv::MessageBox::clearShown();
        return w;
    }
    static sales::TTicketGridModel& rows(TInputSeansData* w) { return w->TGrid()->rows(); }
    static void selectRows(TInputSeansData* w, const QList<int>& gridRows)
    {
        QItemSelectionModel* sel = w->TGrid()->selectionModel();
        sel->clearSelection();
        for (int r : gridRows)
            sel->select(rows(w).index(r - 1, tcRow), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    int count(const char* where = "SEANS_ID = 100")
    {
        return scalar(u("select count(*) from SELE_TICKETS where %1").arg(u(where))).toInt();
    }
    // Three new sales in row 1, on places 1, 2 and 3, not yet saved.
    static void addThreeOnPlacesOneToThree(TInputSeansData* w)
    {
        w->DM().actnThreeTicets->trigger();
        for (int r = 1; r <= 3; ++r)
            rows(w).setText(r, tcPlace, QString::number(r));
    }
    void setForms(const char* use, const char* seria, int number)
    {
        zv::TIniFile ini(settingsFile());
        ini.WriteString(u("Blank"), u("Use"), u(use));
        ini.WriteString(u("Blank"), u("Seria"), u(seria));
        ini.WriteInteger(u("Blank"), u("Number"), number);
    }
    static QAction* addAction(TInputSeansData* w, int count)
    {
        switch (count) {
        case 1:
            return w->DM().actnOneTicket;
        case 2:
            return w->DM().actnTwoTickets;
        default:
            return w->DM().actnFiveTickets;
        }
    }
    // The form numbers of the grid's rows that are not empty, top down.
    static QStringList formNumbers(TInputSeansData* w)
    {
        QStringList numbers;
        for (int r = 1; r < rows(w).RowCount(); ++r)
            if (!rows(w).isEmptyRow(r))
                numbers << rows(w).text(r, tcNumber);
        return numbers;
    }
    const QString kLimitText = u("Номер бланка не может быть больше 2147483647: билеты не добавлены. Задайте новую "
                                 "серию и начальный номер бланка.");
    // Row and place of each stored sale of seance 100, by place: "1-1,1-3".
    QString stored()
    {
        return zv::InReadTransaction(tdb->trRead, [&] {
            zv::TQuery q(tdb->db, tdb->trRead);
            q.setSQL(u("select PLACEX, PLACEY from SELE_TICKETS where SEANS_ID = 100 order by PLACEY, SALE_ID"));
            q.ExecQuery();
            QStringList out;
            for (; !q.eof(); q.next())
                out << u("%1-%2").arg(q.fieldByName(u("PLACEX")).asInteger()).arg(q.fieldByName(u("PLACEY")).asInteger());
            q.close();
            return out.join(QLatin1Char(','));
        });
    }
    static zv::TSeansRec* treeSeans(TInputSeansData* w)
    {
        return sales::NodeItem(w->OrgTree()->currentItem())->seans();
    }
};

TEST_F(Tickets, OneTicketFillsTheEmptyRowThenAppends)
{
    TInputSeansData* w = openOnSeance();
    ASSERT_EQ(rows(w).RowCount(), 2);
    w->DM().actnOneTicket->trigger();
    ASSERT_EQ(rows(w).RowCount(), 2);
    const QStringList row1{rows(w).text(1, tcRow), rows(w).text(1, tcPlace), rows(w).text(1, 3), rows(w).text(1, 4),
                           rows(w).text(1, 5), rows(w).text(1, 6)};
    EXPECT_EQ(row1, u("1|1|нет|Взрослый|250,00|0,00").split('|'));
    EXPECT_EQ(rows(w).saleId(1), kNewSaleId);
    EXPECT_EQ(rows(w).state(1), 0);
    EXPECT_TRUE(w->ticketsModified());
    EXPECT_EQ(w->TGrid()->CurrentRow(), 1);

    w->DM().actnOneTicket->trigger();
    EXPECT_EQ(rows(w).RowCount(), 3);
    EXPECT_EQ(w->TGrid()->CurrentRow(), 1); // the last row there was before
    w->DM().actnTwoTickets->trigger();
    EXPECT_EQ(rows(w).RowCount(), 5);
    EXPECT_EQ(w->TGrid()->CurrentRow(), 2);
    EXPECT_TRUE(zv::MessageBox::shown().empty());
}

TEST_F(Tickets, AddingNeedsASeanceSelected)
{
    TInputSeansData* w = openOnSeance({u("Сеть"), u("Октябрь"), u("Зал 1"), u("07.03.2026")});
    w->DM().actnOneTicket->trigger();
    w->DM().actnFiveTickets->trigger();
    EXPECT_EQ(shownTexts(), (QStringList{u("Не указан сеанс для добавляемых билетов!"),
                                         u("Не указан сенанс для добавляемых билетов!")}));
    EXPECT_EQ(zv::MessageBox::shown()[0].kind, zv::TMsgKind::Error);
    EXPECT_TRUE(rows(w).isEmptyRow(1));
    EXPECT_FALSE(w->ticketsModified());
}

TEST_F(Tickets, FormsInUseNumberTheBatchAndSkipOneNumber)
{
    setForms("true", "АБ", 100);
    TInputSeansData* w = openOnSeance();
    w->DM().actnFiveTickets->trigger();
    ASSERT_EQ(rows(w).RowCount(), 6);
    for (int r = 1; r <= 5; ++r) {
        EXPECT_EQ(rows(w).text(r, tcSeria), u("АБ"));
        EXPECT_EQ(rows(w).text(r, tcNumber), QString::number(99 + r));
    }
    QString seria;
    EXPECT_EQ(sales::ReadBlank(settingsFile(), seria), 106);
    EXPECT_EQ(seria, u("АБ"));
    w->DM().actnOneTicket->trigger();
    EXPECT_EQ(rows(w).text(6, tcNumber), u("106"));
    EXPECT_EQ(sales::ReadBlank(settingsFile(), seria), 108);

    w->DM().actnSaveTickets->trigger();
    EXPECT_EQ(scalar(u("select list(BLANK_SERIA || '-' || BLANK_NUMBER, ' ') from (select BLANK_SERIA, "
                       "BLANK_NUMBER from SELE_TICKETS order by SALE_ID)")),
              u("АБ-100 АБ-101 АБ-102 АБ-103 АБ-104 АБ-106"));
}

TEST_F(Tickets, AHandWrittenSettingsFileWithBlanksAroundValuesNumbersTheForms)
{
    zvtest::writeAll(settingsFile(), u("[Blank]\r\nSeria = АБ\r\nNumber = 17\r\nUse = true\r\n").toUtf8());
    TInputSeansData* w = openOnSeance();
    w->DM().actnTwoTickets->trigger();
    EXPECT_EQ(rows(w).text(1, tcSeria), u("АБ"));
    EXPECT_EQ(rows(w).text(1, tcNumber), u("17"));
    EXPECT_EQ(rows(w).text(2, tcNumber), u("18"));
    // The counter's keys are written; the flag's line keeps its bytes.
    EXPECT_EQ(zvtest::readAll(settingsFile()), u("[Blank]\r\nSeria=АБ\r\nNumber=20\r\nUse = true\r\n").toUtf8());
}

TEST_F(Tickets, FormNumbersStopAtTheLargestNumber)
{
    struct Case {
        const char* start; // [Blank] Number as written
        int count;
        QStringList numbers; // the rows' form numbers; none: the batch is refused
        const char* stored;
    };
    const Case cases[] = {
        {"2147483646", 1, {u("2147483646")}, "2147483647"},
        {"2147483646", 2, {u("2147483646"), u("2147483647")}, "2147483648"},
        {"2147483646", 5, {}, "2147483646"},
        {"2147483647", 1, {u("2147483647")}, "2147483648"},
        {"2147483647", 5, {}, "2147483647"},
        // Every number given: nothing fits, nothing restarts at 0.
        {"2147483648", 1, {}, "2147483648"},
        {"9999999999", 1, {}, "9999999999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " + " << c.count);
        setForms("true", "АБ", 0);
        zv::TIniFile(settingsFile()).WriteString(u("Blank"), u("Number"), u(c.start));
        TInputSeansData* w = openOnSeance();
        addAction(w, c.count)->trigger();
        EXPECT_EQ(formNumbers(w), c.numbers);
        EXPECT_EQ(w->ticketsModified(), !c.numbers.isEmpty());
        EXPECT_EQ(shownTexts(), c.numbers.isEmpty() ? QStringList{kLimitText} : QStringList{});
        EXPECT_NE(zvtest::readAll(settingsFile()).indexOf(QByteArray("\nNumber=") + c.stored + "\n"), -1)
            << zvtest::readAll(settingsFile()).toStdString();
        w->setTicketsModified(false);
        delete w;
        flush();
    }
}

TEST_F(Tickets, ACounterThatHoldsNoNumberRefusesFormsAndNeverRestartsAtZero)
{
    const QString refused = u("Номер бланка в файле настроек (раздел Blank, ключ Number) не прочитан: нужно целое "
                              "число от 0 до 2147483647. Билеты не добавлены. Задайте начальный номер бланка: "
                              "Сервис → Настройки → Серия и номер бланка.");
    struct Case {
        QByteArray file;     // the settings file before
        QStringList numbers; // of two batches of one ticket; none: both refused
    };
    const Case cases[] = {
        {u("[Blank]\nSeria=ПР\nNumber=75x\nUse=true\n").toUtf8(), {}},
        {u("[Blank]\nSeria=ПР\nNumber=-99999999999\nUse=true\n").toUtf8(), {}},
        {u("[Blank]\nSeria=ПР\nNumber=-5\nUse=true\n").toUtf8(), {}},
        {u("[Blank]\nSeria=ПР\nNumber=\nUse=true\n").toUtf8(), {}},
        {u("[Blank]\nSeria=ПР\nNumber=1.5\nUse=true\n").toUtf8(), {}},
        // A write cut short: the key without its number.
        {u("[Blank]\nUse=true\nSeria=ПР\nNumber").toUtf8(), {}},
        {u("[Blank]\r\nUse=true\r\nSeria=ПР\r\nNumber\r\n").toUtf8(), {}},
        // The old system's file (Windows-1251) with blanks and quotes around the number.
        {"[Blank]\r\nSeria=\xCF\xD0\r\nNumber = \"75\"\r\nUse=true\r\n", {u("75"), u("77")}},
        {u("[Blank]\nSeria=ПР\nNumber='+007'\nUse=true\n").toUtf8(), {u("7"), u("9")}},
        // No key: the forms start at 0.
        {u("[Blank]\nSeria=ПР\nUse=true\n").toUtf8(), {u("0"), u("2")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        zvtest::writeAll(settingsFile(), c.file);
        TInputSeansData* w = openOnSeance();
        w->DM().actnOneTicket->trigger();
        w->DM().actnOneTicket->trigger();
        EXPECT_EQ(formNumbers(w), c.numbers);
        if (c.numbers.isEmpty()) {
            EXPECT_EQ(shownTexts(), (QStringList{refused, refused}));
            EXPECT_FALSE(w->ticketsModified());
            EXPECT_EQ(zvtest::readAll(settingsFile()), c.file) << "the file changed";
        } else {
            EXPECT_EQ(shownTexts(), QStringList{});
            EXPECT_EQ(rows(w).text(1, tcSeria), u("ПР"));
        }
        w->setTicketsModified(false);
        delete w;
        flush();
    }

    // A start number saved in the settings dialog resumes the forms.
    zv::MessageBox::clearShown();
    zvtest::writeAll(settingsFile(), u("[Blank]\nSeria=ПР\nNumber=75x\nUse=true\n").toUtf8());
    {
        TSeriaNumber d(host, host->mainWindow());
        EXPECT_EQ(d.edtNumber->text(), u(""));
        d.edtNumber->setText(u("300"));
        d.btnSave->click();
    }
    TInputSeansData* w = openOnSeance();
    w->DM().actnOneTicket->trigger();
    EXPECT_EQ(formNumbers(w), QStringList{u("300")});
    EXPECT_EQ(shownTexts(), QStringList{});
    EXPECT_EQ(zvtest::readAll(settingsFile()), u("[Blank]\nSeria=ПР\nNumber=302\nUse=true\n").toUtf8());
    w->setTicketsModified(false);
}

TEST_F(Tickets, TheLargestFormNumberIsGivenOnceAlsoAfterReopening)
{
    struct Case {
        QByteArray file; // the settings file before
        QList<int> batches;
        QStringList numbers;
        QByteArray after;
    };
    const Case cases[] = {
        {u("[Blank]\nSeria=АБ\nNumber=2147483646\nUse=true\n").toUtf8(), {2, 1},
         {u("2147483646"), u("2147483647")}, u("[Blank]\nSeria=АБ\nNumber=2147483648\nUse=true\n").toUtf8()},
        // The old system's file, in Windows-1251 ("АБ"), stays so.
        {"[Blank]\r\nSeria=\xC0\xC1\r\nNumber=2147483647\r\nUse=true\r\n", {1, 1}, {u("2147483647")},
         "[Blank]\r\nSeria=\xC0\xC1\r\nNumber=2147483648\r\nUse=true\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.numbers.join(u(" ")).toStdString());
        zvtest::writeAll(settingsFile(), c.file);
        TInputSeansData* w = openOnSeance();
        for (int n : c.batches)
            addAction(w, n)->trigger();
        EXPECT_EQ(formNumbers(w), c.numbers);
        EXPECT_EQ(shownTexts(), QStringList{kLimitText});
        EXPECT_EQ(zvtest::readAll(settingsFile()), c.after);
        w->DM().actnSaveTickets->trigger();
        QStringList stored;
        for (const QString& n : c.numbers)
            stored << u("АБ-") + n;
        EXPECT_EQ(scalar(u("select list(BLANK_SERIA || '-' || BLANK_NUMBER, ' ') from (select BLANK_SERIA, "
                           "BLANK_NUMBER from SELE_TICKETS order by SALE_ID)")),
                  stored.join(' '));
        delete w;
        flush();

        // A window opened later reads the used-up counter from the file and refuses again.
        w = openOnSeance();
        const int before = rows(w).RowCount();
        for (int n : {1, 2}) {
            zv::MessageBox::clearShown();
            addAction(w, n)->trigger();
            EXPECT_EQ(shownTexts(), QStringList{kLimitText}) << n;
        }
        EXPECT_EQ(rows(w).RowCount(), before);
        QStringList loaded = formNumbers(w); // the saved sales only, in the order of their sale times
        loaded.sort();
        EXPECT_EQ(loaded, c.numbers);
        EXPECT_FALSE(w->ticketsModified());
        EXPECT_EQ(zvtest::readAll(settingsFile()), c.after);
        delete w;
        flush();
        exec("delete from SELE_TICKETS");
    }
}

TEST_F(Tickets, ASettingsFileThatCannotBeWrittenGivesNoFormNumber)
{
    const QByteArray file = u("[Blank]\nSeria=АБ\nNumber=100\nUse=true\n").toUtf8();
    zvtest::writeAll(settingsFile(), file);
    TInputSeansData* w = openOnSeance();
    {
        zvtest::ReadOnlySettings readOnly(settingsFile());
        w->DM().actnTwoTickets->trigger();
        w->DM().actnOneTicket->trigger();
    }
    const QString refused = u("Не удалось записать файл ") + settingsFile() + u(": нет прав на запись");
    EXPECT_EQ(shownTexts(), (QStringList{refused, refused}));
    EXPECT_EQ(formNumbers(w), QStringList{});
    EXPECT_FALSE(w->ticketsModified());
    EXPECT_EQ(zvtest::readAll(settingsFile()), file);

    // Writable again: the numbering goes on from the file's number.
    zv::MessageBox::clearShown();
    w->DM().actnTwoTickets->trigger();
    EXPECT_EQ(formNumbers(w), (QStringList{u("100"), u("101")}));
    EXPECT_EQ(shownTexts(), QStringList{});
    EXPECT_EQ(zvtest::readAll(settingsFile()), u("[Blank]\nSeria=АБ\nNumber=103\nUse=true\n").toUtf8());
}

TEST_F(Tickets, ANewStartNumberOrSeriesSavedInTheSettingsDialogResumesTheForms)
{
    struct Case {
        const char* seria;  // typed into the dialog
        const char* number; // typed into the dialog; "": left as shown
        QString rowSeria;
        QStringList numbers; // of one ticket added afterwards; none: refused
        const char* after;   // [Blank] afterwards
    };
    const Case cases[] = {
        {"АБ", "", {}, {}, "Seria=АБ\nNumber=2147483648\n"},
        {"АБ", "500", u("АБ"), {u("500")}, "Seria=АБ\nNumber=502\n"},
        {"ВГ", "", u("ВГ"), {u("1")}, "Seria=ВГ\nNumber=3\n"},
        {"ВГ", "40", u("ВГ"), {u("40")}, "Seria=ВГ\nNumber=42\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seria << " " << c.number);
        zv::MessageBox::clearShown();
        zvtest::writeAll(settingsFile(), u("[Blank]\nSeria=АБ\nNumber=2147483648\nUse=true\n").toUtf8());
        {
            TSeriaNumber d(host, host->mainWindow());
            EXPECT_EQ(d.edtNumber->text(), u(""));
            d.edtSeria->setText(u(c.seria));
            if (*c.number)
                d.edtNumber->setText(u(c.number));
            d.btnSave->click();
        }
        EXPECT_EQ(shownTexts(), QStringList{});
        TInputSeansData* w = openOnSeance();
        w->DM().actnOneTicket->trigger();
        EXPECT_EQ(formNumbers(w), c.numbers);
        EXPECT_EQ(rows(w).text(1, tcSeria), c.rowSeria);
        EXPECT_EQ(shownTexts(), c.numbers.isEmpty() ? QStringList{kLimitText} : QStringList{});
        EXPECT_EQ(zvtest::readAll(settingsFile()), u("[Blank]\n%1Use=true\n").arg(u(c.after)).toUtf8());
        w->setTicketsModified(false);
        delete w;
        flush();
    }
}

TEST_F(Tickets, WithoutFormsNoSeriesOrNumberAndTheSettingsUntouched)
{
    for (const char* use : {"", "True"}) {
        SCOPED_TRACE(use);
        QFile::remove(settingsFile());
        if (*use)
            setForms(use, "АБ", 100);
        const QByteArray before = zvtest::readAll(settingsFile());
        TInputSeansData* w = openOnSeance();
        w->DM().actnTwoTickets->trigger();
        EXPECT_TRUE(rows(w).text(1, tcSeria).isEmpty());
        EXPECT_TRUE(rows(w).text(2, tcNumber).isEmpty());
        EXPECT_EQ(zvtest::readAll(settingsFile()), before);
        EXPECT_EQ(QFile::exists(settingsFile()), *use != 0);
        // No form can be typed in while forms are not in use: the insert gets nulls.
        EXPECT_FALSE(w->TGrid()->CanEditCell(1, tcSeria));
        EXPECT_FALSE(w->TGrid()->CanEditCell(1, tcNumber));
        w->DM().actnSaveTickets->trigger();
        EXPECT_EQ(scalar(u("select count(*) from SELE_TICKETS where BLANK_SERIA = '' and BLANK_NUMBER = ''")),
                  u("2"));
        exec("delete from SELE_TICKETS");
        delete w;
        flush();
    }
}

// Forms switched on or off between adding tickets and saving them: each new row is stored
// with the form it was given, a handed-out form is never lost.
TEST_F(Tickets, ARowKeepsItsFormWhateverTheSettingSaysAtTheSave)
{
    struct Case {
        const char* useAtAdd;
        const char* useAtSave;
        const char* grid;   // the rows' series and numbers after adding
        const char* stored; // as stored, in sale order
    } cases[] = {{"true", "false", "АА 100,АА 101", "АА-100 АА-101"},
                 {"false", "true", " , ", "- -"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.useAtAdd << " -> " << c.useAtSave);
        setForms(c.useAtAdd, "АА", 100);
        TInputSeansData* w = openOnSeance();
        w->DM().actnTwoTickets->trigger();
        QStringList grid;
        for (int r = 1; r <= 2; ++r)
            grid << rows(w).text(r, tcSeria) + u(" ") + rows(w).text(r, tcNumber);
        EXPECT_EQ(grid.join(QLatin1Char(',')), u(c.grid));
        {
            // As the operator does it: the box in the settings dialog, the rest as shown.
            TSeriaNumber d(host, host->mainWindow());
            d.chkUseSeriaNumber->setChecked(std::string_view(c.useAtSave) == "true");
            d.btnSave->click();
        }
        w->DM().actnSaveTickets->trigger();
        EXPECT_FALSE(w->ticketsModified());
        EXPECT_EQ(scalar(u("select list(BLANK_SERIA || '-' || BLANK_NUMBER, ' ') from (select BLANK_SERIA, "
                           "BLANK_NUMBER from SELE_TICKETS order by SALE_ID)")),
                  u(c.stored));
        // The counter still counts the forms handed out.
        QString seria;
        EXPECT_EQ(sales::ReadBlank(settingsFile(), seria), std::string_view(c.useAtAdd) == "true" ? 103 : 100);
        exec("delete from SELE_TICKETS");
        delete w;
        flush();
    }
}

TEST(SaleMoment, MinuteBeforeTheStartWithTheDrawnSeconds)
{
    struct Case {
        int d, h, mi, s;        // start on day d of March 2026
        int ed, eh, emi;        // expected day, hour, minute
    };
    const Case cases[] = {{7, 18, 0, 0, 7, 17, 59}, {9, 0, 0, 0, 8, 23, 59}, {7, 18, 0, 30, 7, 18, 0},
                          {1, 0, 0, 0, 28, 23, 59}};
    for (const Case& c : cases) {
        const zv::TDateTime t = sales::SaleMoment(zv::EncodeDateTime(2026, 3, c.d, c.h, c.mi, c.s), 58, 998);
        int y, mo, d, h, mi, s, ms;
        zv::DecodeDateTime(t, y, mo, d, h, mi, s, ms);
        EXPECT_EQ(QList<int>({d, h, mi, s, ms}), QList<int>({c.ed, c.eh, c.emi, 58, 998})) << c.d << " " << c.h;
    }
}

TEST_F(Tickets, SaleTimesWithinTheMinuteBeforeTheStart)
{
    exec("insert into SEANSES (SEANS_ID, ROOM_ID, SEANS_DATE, FILM_NAME) values (301, 11, '2026-03-09 00:00:00', "
         "'Полночь')");
    struct Case {
        QStringList path;
        const char* date;
        const char* hourMinute;
    };
    const Case cases[] = {
        {{u("Сеть"), u("Октябрь"), u("Зал 1"), u("07.03.2026"), u("18:00")}, "07.03.2026", "17:59"},
        {{u("Ролан"), u("Малый"), u("09.03.2026"), u("00:00")}, "08.03.2026", "23:59"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        TInputSeansData* w = openOnSeance(c.path);
        w->DM().random().seed(42);
        w->DM().actn20Tickets->trigger();
        QStringList first;
        for (int r = 1; r <= 20; ++r) {
            EXPECT_EQ(rows(w).text(r, tcDate), u(c.date));
            const QString t = rows(w).text(r, tcTime);
            ASSERT_EQ(t.size(), 12) << t.toStdString();
            EXPECT_EQ(t.left(5), u(c.hourMinute));
            const int s = t.mid(6, 2).toInt(), ms = t.mid(9, 3).toInt();
            EXPECT_TRUE(s >= 0 && s <= 58 && ms >= 0 && ms <= 998) << t.toStdString();
            first << t;
        }
        // The same seed draws the same times.
        w->DM().random().seed(42);
        w->DM().actn20Tickets->trigger();
        QStringList second;
        for (int r = 21; r <= 40; ++r)
            second << rows(w).text(r, tcTime);
        EXPECT_EQ(first, second);
        EXPECT_GT(QSet<QString>(first.begin(), first.end()).size(), 1);
        delete w;
        flush();
    }
}

TEST_F(Tickets, SaveInsertsThenUpdatesAndRefreshesTheTotals)
{
    TInputSeansData* w = openOnSeance();
    w->DM().actnTwoTickets->trigger();
    rows(w).setText(2, tcPlace, u("5"));
    w->DM().actnSaveTickets->trigger();
    EXPECT_TRUE(zv::MessageBox::shown().empty());
    EXPECT_EQ(count(), 2);
    EXPECT_GT(rows(w).saleId(1), 0);
    EXPECT_GT(rows(w).saleId(2), 0);
    EXPECT_FALSE(w->ticketsModified());
    EXPECT_EQ(scalar(u("select PLACEY from SELE_TICKETS where SALE_ID = %1").arg(rows(w).saleId(2))), u("5"));
    // Totals in the card and in the tree's record.
    for (const zv::TSeansRec* s : {w->SeansGrid()->seans(), treeSeans(w)}) {
        EXPECT_EQ(s->TotalTickets, 2);
        EXPECT_DOUBLE_EQ(s->TotalSum, 500);
    }
    // The sale time stored is the one shown.
    const QString shown = rows(w).text(1, tcDate) + u(" ") + rows(w).text(1, tcTime);
    const QString stored = scalar(u("select SALE_DATE from SELE_TICKETS where SALE_ID = %1").arg(rows(w).saleId(1)));
    EXPECT_EQ(stored, shown.left(19));

    // A second save updates the stored rows.
    rows(w).setText(1, tcRow, u("7"));
    w->TGrid()->setModified(true);
    w->DM().actnSaveTickets->trigger();
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(scalar(u("select PLACEX from SELE_TICKETS where SALE_ID = %1").arg(rows(w).saleId(1))), u("7"));
    EXPECT_FALSE(w->ticketsModified());
}

TEST_F(Tickets, AFailingInsertKeepsTheMarkAndTheRowNew)
{
    TInputSeansData* w = openOnSeance();
    w->DM().actnTwoTickets->trigger();
    rows(w).setObject(1, tcType, 999); // no such ticket type
    w->DM().actnSaveTickets->trigger();
    ASSERT_EQ(zv::MessageBox::shown().size(), 1u);
    EXPECT_TRUE(zv::MessageBox::shown()[0].text.contains(u("Тип билета не найден")));
    EXPECT_EQ(zv::MessageBox::shown()[0].kind, zv::TMsgKind::Plain);
    EXPECT_EQ(rows(w).saleId(1), kNewSaleId);
    EXPECT_GT(rows(w).saleId(2), 0);
    EXPECT_EQ(count(), 1);
    EXPECT_TRUE(w->ticketsModified());
    EXPECT_EQ(w->SeansGrid()->seans()->TotalTickets, 1);
    // Leaving the seance still asks.
    zv::MessageBox::clearShown();
    zv::MessageBox::queueAnswer(TMsgButton::No);
    click(w, node(w, {u("Ролан")}));
    EXPECT_EQ(shownTexts(), QStringList{kUnsavedQuestion});
    // Mended and saved again: the row is inserted now, once.
    rows(w).setObject(1, tcType, rows(w).typeId(2));
    zv::MessageBox::clearShown();
    w->DM().actnSaveTickets->trigger();
    EXPECT_TRUE(zv::MessageBox::shown().empty());
    EXPECT_EQ(count(), 2);
    EXPECT_FALSE(w->ticketsModified());
}

// The database refuses the middle one of three new sales: the other two are stored, the
// refused row stays new, and the next save stores it once and the others not again.
TEST_F(Tickets, ASaleRefusedMidwayIsStoredOnceByTheNextSave)
{
    TInputSeansData* w = openOnSeance();
    addThreeOnPlacesOneToThree(w);
    exec("create trigger TEST_REFUSE for SELE_TICKETS active before insert or update as begin "
         "if (new.PLACEY = 2) then exception ZV_ERROR 'Место 2 занято'; end");
    w->DM().actnSaveTickets->trigger();
    ASSERT_EQ(shownTexts(), QStringList{u("Место 2 занято")});
    EXPECT_GT(rows(w).saleId(1), 0);
    EXPECT_EQ(rows(w).saleId(2), kNewSaleId);
    EXPECT_GT(rows(w).saleId(3), 0);
    const std::int64_t first = rows(w).saleId(1), third = rows(w).saleId(3);
    EXPECT_EQ(stored(), u("1-1,1-3"));
    EXPECT_TRUE(w->ticketsModified());
    EXPECT_EQ(w->SeansGrid()->seans()->TotalTickets, 2);
    EXPECT_FALSE(tdb->trWrite.active());

    exec("drop trigger TEST_REFUSE");
    rows(w).setText(1, tcRow, u("4"));
    zv::MessageBox::clearShown();
    w->DM().actnSaveTickets->trigger();
    EXPECT_TRUE(zv::MessageBox::shown().empty());
    EXPECT_EQ(rows(w).saleId(1), first);
    EXPECT_EQ(rows(w).saleId(3), third);
    EXPECT_GT(rows(w).saleId(2), 0);
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(stored(), u("4-1,1-2,1-3"));
    EXPECT_FALSE(w->ticketsModified());
    EXPECT_EQ(w->SeansGrid()->seans()->TotalTickets, 3);
}

// The database refuses the update of the middle one of three stored sales: the others are
// updated, the refused one keeps its stored values and its sale, and the next save updates
// it without storing anything twice.
TEST_F(Tickets, AnUpdateRefusedMidwayKeepsTheSaleAndTheNextSaveUpdatesIt)
{
    TInputSeansData* w = openOnSeance();
    addThreeOnPlacesOneToThree(w);
    w->DM().actnSaveTickets->trigger();
    ASSERT_EQ(count(), 3);
    const std::int64_t sale2 = rows(w).saleId(2);
    exec("create trigger TEST_REFUSE for SELE_TICKETS active before update as begin "
         "if (new.PLACEY = 2) then exception ZV_ERROR 'Место 2 занято'; end");
    for (int r = 1; r <= 3; ++r)
        rows(w).setText(r, tcRow, u("5"));
    w->TGrid()->setModified(true);
    zv::MessageBox::clearShown();
    w->DM().actnSaveTickets->trigger();
    ASSERT_EQ(shownTexts(), QStringList{u("Место 2 занято")});
    EXPECT_EQ(rows(w).saleId(2), sale2);
    EXPECT_EQ(stored(), u("5-1,1-2,5-3"));
    EXPECT_TRUE(w->ticketsModified());

    exec("drop trigger TEST_REFUSE");
    zv::MessageBox::clearShown();
    w->DM().actnSaveTickets->trigger();
    EXPECT_TRUE(zv::MessageBox::shown().empty());
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(stored(), u("5-1,5-2,5-3"));
    EXPECT_FALSE(w->ticketsModified());
}

TEST_F(Tickets, SaveSkipsTheEmptyRowAndStopsAtACellThatIsNoNumber)
{
    TInputSeansData* w = openOnSeance();
    w->TGrid()->setModified(true);
    w->DM().actnSaveTickets->trigger();
    EXPECT_TRUE(zv::MessageBox::shown().empty());
    EXPECT_EQ(count(), 0);
    EXPECT_FALSE(w->ticketsModified());

    w->DM().actnThreeTicets->trigger();
    rows(w).setText(2, tcPlace, u("abc"));
    w->DM().actnSaveTickets->trigger();
    ASSERT_EQ(zv::MessageBox::shown().size(), 1u);
    EXPECT_TRUE(zv::MessageBox::shown()[0].text.contains(u("abc")));
    EXPECT_EQ(count(), 1); // row 1 saved, row 2 stopped the save
    EXPECT_TRUE(w->ticketsModified());
    EXPECT_EQ(w->SeansGrid()->seans()->TotalTickets, 1);
}

TEST_F(Tickets, SaveLeavesLockedRowsAlone)
{
    TInputSeansData* w = openOnSeance();
    w->DM().actnTwoTickets->trigger();
    w->DM().actnSaveTickets->trigger();
    exec("update SELE_TICKETS set INCL_TO_XML = 2");
    w->LoadTickets(100);
    rows(w).setText(1, tcRow, u("9")); // as a stale grid might hold it
    w->TGrid()->setModified(true);
    w->DM().actnSaveTickets->trigger();
    EXPECT_TRUE(zv::MessageBox::shown().empty());
    EXPECT_EQ(scalar(u("select count(*) from SELE_TICKETS where PLACEX = 9")), u("0"));
    EXPECT_FALSE(w->ticketsModified());
}

TEST_F(Tickets, DeleteOneRow)
{
    TInputSeansData* w = openOnSeance();
    w->DM().actnThreeTicets->trigger();
    w->DM().actnSaveTickets->trigger();
    w->DM().actnOneTicket->trigger(); // row 4, not stored
    ASSERT_EQ(rows(w).RowCount(), 5);
    const std::int64_t second = rows(w).saleId(2);

    struct Step {
        int row;
        TMsgButton answer;
        int rowsAfter, stored;
    };
    const Step steps[] = {
        {4, TMsgButton::No, 5, 3},  // asked, nothing happens
        {4, TMsgButton::Yes, 4, 3}, // not stored: no database call
        {2, TMsgButton::Yes, 3, 2}, // stored: gone from both
    };
    for (const Step& s : steps) {
        zv::MessageBox::clearShown();
        w->TGrid()->setCurrentRow(s.row);
        selectRows(w, {s.row});
        zv::MessageBox::queueAnswer(s.answer);
        w->DM().actnDelTickets->trigger();
        EXPECT_EQ(shownTexts(), QStringList{u("Внимание!!!\r\nБудет удален текущий билет. Продолжить?")});
        EXPECT_EQ(rows(w).RowCount(), s.rowsAfter);
        EXPECT_EQ(count(), s.stored);
    }
    EXPECT_EQ(scalar(u("select count(*) from SELE_TICKETS where SALE_ID = %1").arg(second)), u("0"));
    EXPECT_EQ(w->SeansGrid()->seans()->TotalTickets, 2);
    EXPECT_EQ(treeSeans(w)->TotalTickets, 2);

    // A row in a stored document stays, in the grid and the database.
    exec("update SELE_TICKETS set INCL_TO_XML = 1");
    w->LoadTickets(100);
    w->TGrid()->setCurrentRow(1);
    selectRows(w, {1});
    zv::MessageBox::queueAnswer(TMsgButton::Yes);
    w->DM().actnDelTickets->trigger();
    EXPECT_EQ(rows(w).RowCount(), 3);
    EXPECT_EQ(count(), 2);
}

TEST_F(Tickets, DeletingASaleADocumentTookSinceTheGridWasReadKeepsItsRow)
{
    TInputSeansData* w = openOnSeance();
    w->DM().actnTwoTickets->trigger();
    w->DM().actnSaveTickets->trigger();
    // A document is formed in the other window while this grid still shows state 0.
    exec("update SELE_TICKETS set INCL_TO_XML = 1");
    for (const bool several : {false, true}) {
        SCOPED_TRACE(several ? "several" : "one");
        zv::MessageBox::clearShown();
        w->TGrid()->setCurrentRow(1);
        selectRows(w, several ? QList<int>{1, 2} : QList<int>{1});
        zv::MessageBox::queueAnswer(TMsgButton::Yes);
        w->DM().actnDelTickets->trigger();
        // Not deleted: the operator is told, and the rows stay as the database holds them.
        EXPECT_EQ(count(), 2);
        EXPECT_EQ(rows(w).RowCount(), 3);
        EXPECT_GT(rows(w).saleId(1), 0);
        EXPECT_GT(rows(w).saleId(2), 0);
        ASSERT_GE(zv::MessageBox::shown().size(), 2u);
        EXPECT_EQ(zv::MessageBox::shown()[1].text, u("Билет включен в XML-файл, удалить его нельзя"));
    }
}

TEST_F(Tickets, DeleteSeveralRowsKeepsOneEmptyRowOnlyWhenNothingIsLeft)
{
    TInputSeansData* w = openOnSeance();
    w->DM().actnFiveTickets->trigger();
    for (int r = 1; r <= 5; ++r)
        rows(w).setText(r, tcPlace, QString::number(r)); // listed in this order when read back
    w->DM().actnSaveTickets->trigger();
    const std::int64_t locked = rows(w).saleId(4);
    exec(qPrintable(u("update SELE_TICKETS set INCL_TO_XML = 1 where SALE_ID = %1").arg(locked)));
    w->LoadTickets(100);
    ASSERT_EQ(rows(w).RowCount(), 6);
    const std::int64_t kept = rows(w).saleId(2);

    // Rows 1, 3 and 4 (4 is in a stored document and stays): row 1 goes like any other.
    selectRows(w, {1, 3, 4});
    zv::MessageBox::queueAnswer(TMsgButton::Yes);
    w->DM().actnDelTickets->trigger();
    EXPECT_EQ(shownTexts(), QStringList{u("ВНИМАНИЕ!!!\r\nБудут удалены все выделенные билеты\r\nПродолжить?")});
    ASSERT_EQ(rows(w).RowCount(), 4);
    EXPECT_EQ(rows(w).saleId(1), kept);
    EXPECT_EQ(rows(w).saleId(2), locked);
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(w->SeansGrid()->seans()->TotalTickets, 3);

    // Everything that may go goes; the locked row stays.
    selectRows(w, {1, 2, 3});
    zv::MessageBox::queueAnswer(TMsgButton::Yes);
    w->DM().actnDelTickets->trigger();
    ASSERT_EQ(rows(w).RowCount(), 2);
    EXPECT_EQ(rows(w).saleId(1), locked);
    EXPECT_EQ(count(), 1);

    // With the last one gone, one empty row is left; a save then stores nothing.
    exec("update SELE_TICKETS set INCL_TO_XML = 0");
    w->LoadTickets(100);
    w->DM().actnOneTicket->trigger();
    selectRows(w, {1, 2});
    zv::MessageBox::queueAnswer(TMsgButton::Yes);
    w->DM().actnDelTickets->trigger();
    ASSERT_EQ(rows(w).RowCount(), 2);
    EXPECT_TRUE(rows(w).isEmptyRow(1));
    EXPECT_EQ(count(), 0);
    zv::MessageBox::clearShown();
    w->DM().actnSaveTickets->trigger();
    EXPECT_TRUE(zv::MessageBox::shown().empty());
    EXPECT_EQ(count(), 0);
}

// The database refuses the middle one of three selected sales: the others are deleted and
// leave the grid, the refused one stays in both, and the totals count what is stored.
TEST_F(Tickets, ADeletionRefusedAmongSeveralKeepsExactlyThatRow)
{
    TInputSeansData* w = openOnSeance();
    addThreeOnPlacesOneToThree(w);
    w->DM().actnSaveTickets->trigger();
    const std::int64_t refused = rows(w).saleId(2);
    exec("create trigger TEST_REFUSE for SELE_TICKETS active before delete as begin "
         "if (old.PLACEY = 2) then exception ZV_ERROR 'Билет удалить нельзя'; end");
    selectRows(w, {1, 2, 3});
    zv::MessageBox::clearShown();
    zv::MessageBox::queueAnswer(TMsgButton::Yes);
    w->DM().actnDelTickets->trigger();
    ASSERT_EQ(zv::MessageBox::shown().size(), 2u);
    EXPECT_EQ(zv::MessageBox::shown()[1].text, u("Билет удалить нельзя"));
    EXPECT_EQ(stored(), u("1-2"));
    ASSERT_EQ(rows(w).RowCount(), 2);
    EXPECT_EQ(rows(w).saleId(1), refused);
    EXPECT_EQ(w->SeansGrid()->seans()->TotalTickets, 1);
    EXPECT_FALSE(tdb->trWrite.active());

    exec("drop trigger TEST_REFUSE");
    w->TGrid()->setCurrentRow(1);
    selectRows(w, {1});
    zv::MessageBox::queueAnswer(TMsgButton::Yes);
    w->DM().actnDelTickets->trigger();
    EXPECT_EQ(count(), 0);
    EXPECT_TRUE(rows(w).isEmptyRow(1));
}

TEST_F(Tickets, ReturnOneRowReloadsTheGridAndCountsTheReturn)
{
    TInputSeansData* w = openOnSeance();
    w->DM().actnTwoTickets->trigger();
    w->DM().actnSaveTickets->trigger();
    const std::int64_t sale = rows(w).saleId(1);
    w->TGrid()->setCurrentRow(1);
    selectRows(w, {1});
    zv::MessageBox::queueAnswer(TMsgButton::Yes);
    w->DM().actnResetTickets->trigger();
    EXPECT_EQ(shownTexts(), QStringList{u("ВНИМАНИЕ!!!\r\nТекущий билет будет возвращен. Продолжить?")});
    EXPECT_EQ(scalar(u("select RETURNED from SELE_TICKETS where SALE_ID = %1").arg(sale)), u("1"));
    // All sales are shown: the two sales and the reversal row of the return.
    EXPECT_EQ(rows(w).RowCount(), 4);
    for (const zv::TSeansRec* s : {w->SeansGrid()->seans(), treeSeans(w)}) {
        EXPECT_EQ(s->AnnulTickets, 1);
        EXPECT_DOUBLE_EQ(s->TotalSum, 250);
    }

    // Returning it again: the database refuses and says why; the grid stays.
    int again = 0;
    for (int r = 1; r < rows(w).RowCount(); ++r)
        if (rows(w).saleId(r) == sale)
            again = r;
    ASSERT_GT(again, 0);
    zv::MessageBox::clearShown();
    w->TGrid()->setCurrentRow(again);
    selectRows(w, {again});
    zv::MessageBox::queueAnswer(TMsgButton::Yes);
    w->DM().actnResetTickets->trigger();
    ASSERT_EQ(zv::MessageBox::shown().size(), 2u);
    EXPECT_EQ(zv::MessageBox::shown()[1].kind, zv::TMsgKind::Plain);
    EXPECT_TRUE(zv::MessageBox::shown()[1].text.contains(u("Билет уже возвращен")));
    EXPECT_EQ(rows(w).saleId(again), sale);
}

TEST_F(Tickets, ReturnRefusesUnsavedRowsAndAsksBeforeDroppingThem)
{
    TInputSeansData* w = openOnSeance();
    w->DM().actnOneTicket->trigger();
    w->DM().actnSaveTickets->trigger();
    w->DM().actnOneTicket->trigger(); // row 2, not stored
    ASSERT_EQ(rows(w).RowCount(), 3);

    // The unsaved row itself: refused, nothing asked.
    w->TGrid()->setCurrentRow(2);
    selectRows(w, {2});
    w->DM().actnResetTickets->trigger();
    EXPECT_EQ(shownTexts(), QStringList{u("Билет не сохранен. Вернуть можно только сохраненный билет.")});
    EXPECT_EQ(zv::MessageBox::shown()[0].kind, zv::TMsgKind::Error);
    selectRows(w, {1, 2});
    zv::MessageBox::clearShown();
    w->DM().actnResetTickets->trigger();
    EXPECT_EQ(zv::MessageBox::shown().size(), 1u);
    EXPECT_EQ(scalar(u("select count(*) from SELE_TICKETS where RETURNED = 1")), u("0"));

    // A stored row while another is unsaved: No keeps everything as it is.
    w->TGrid()->setCurrentRow(1);
    selectRows(w, {1});
    zv::MessageBox::clearShown();
    zv::MessageBox::queueAnswer(TMsgButton::Yes);
    zv::MessageBox::queueAnswer(TMsgButton::No);
    w->DM().actnResetTickets->trigger();
    EXPECT_EQ(shownTexts(), (QStringList{u("ВНИМАНИЕ!!!\r\nТекущий билет будет возвращен. Продолжить?"),
                                         kUnsavedQuestion}));
    EXPECT_EQ(scalar(u("select count(*) from SELE_TICKETS where RETURNED = 1")), u("0"));
    EXPECT_EQ(rows(w).RowCount(), 3);
    EXPECT_TRUE(w->ticketsModified());
    // Yes: returned, and the grid read anew without the unsaved row.
    zv::MessageBox::queueAnswer(TMsgButton::Yes);
    zv::MessageBox::queueAnswer(TMsgButton::Yes);
    w->DM().actnResetTickets->trigger();
    EXPECT_EQ(scalar(u("select count(*) from SELE_TICKETS where RETURNED = 1")), u("1"));
    EXPECT_EQ(rows(w).RowCount(), 3); // the sale and its reversal row
    EXPECT_FALSE(w->ticketsModified());
}

TEST_F(Tickets, AReturnTheDatabaseRefusesKeepsTheUnsavedRowsAndTheMark)
{
    TInputSeansData* w = openOnSeance();
    w->DM().actnOneTicket->trigger();
    w->DM().actnSaveTickets->trigger();
    exec("update SELE_TICKETS set RETURNED = 1"); // returned meanwhile: the return is refused
    w->DM().actnOneTicket->trigger();             // row 2, not stored
    w->TGrid()->setCurrentRow(1);
    selectRows(w, {1});
    zv::MessageBox::clearShown();
    zv::MessageBox::queueAnswer(TMsgButton::Yes);
    zv::MessageBox::queueAnswer(TMsgButton::Yes);
    w->DM().actnResetTickets->trigger();
    ASSERT_EQ(zv::MessageBox::shown().size(), 3u);
    EXPECT_EQ(zv::MessageBox::shown()[2].text, u("Билет уже возвращен"));
    // The grid was not read anew: its unsaved row is still there, and still asked about.
    EXPECT_EQ(rows(w).RowCount(), 3);
    EXPECT_EQ(rows(w).saleId(2), kNewSaleId);
    EXPECT_TRUE(w->ticketsModified());
}

TEST_F(Tickets, ReturnSeveralRowsEachInItsOwnTransaction)
{
    TInputSeansData* w = openOnSeance();
    w->DM().actnThreeTicets->trigger();
    w->DM().actnSaveTickets->trigger();
    // Row 2 is in a sent document: the database refuses it, the others are returned.
    exec(qPrintable(u("update SELE_TICKETS set INCL_TO_XML = 2 where SALE_ID = %1").arg(rows(w).saleId(2))));
    w->DM().actnHideReset->setChecked(true);
    selectRows(w, {1, 2, 3});
    zv::MessageBox::queueAnswer(TMsgButton::Yes);
    w->DM().actnResetTickets->trigger();
    ASSERT_EQ(zv::MessageBox::shown().size(), 2u);
    EXPECT_EQ(zv::MessageBox::shown()[0].text,
              u("ВНИМАНИЕ!!!\r\nБудут возвращены все выделенные билеты\r\nПродолжить?"));
    EXPECT_TRUE(zv::MessageBox::shown()[1].text.contains(u("Билет включен в отправленный XML-файл, вернуть его нельзя")));
    EXPECT_EQ(scalar(u("select count(*) from SELE_TICKETS where RETURNED = 1")), u("2"));
    // Returned sales hidden: only the refused one is listed.
    EXPECT_EQ(rows(w).RowCount(), 2);
    EXPECT_EQ(w->SeansGrid()->seans()->AnnulTickets, 2);
}

TEST_F(Tickets, HideReturnedAsksBeforeDroppingUnsavedRows)
{
    TInputSeansData* w = openOnSeance();
    w->DM().actnTwoTickets->trigger();
    w->DM().actnSaveTickets->trigger();
    w->TGrid()->setCurrentRow(1);
    selectRows(w, {1});
    zv::MessageBox::queueAnswer(TMsgButton::Yes);
    w->DM().actnResetTickets->trigger();
    ASSERT_EQ(rows(w).RowCount(), 4);
    ASSERT_FALSE(w->DM().actnHideReset->isChecked());

    w->DM().actnOneTicket->trigger(); // unsaved
    zv::MessageBox::clearShown();
    zv::MessageBox::queueAnswer(TMsgButton::No);
    w->DM().actnHideReset->trigger();
    EXPECT_EQ(shownTexts(), QStringList{kUnsavedQuestion});
    EXPECT_FALSE(w->DM().actnHideReset->isChecked());
    EXPECT_EQ(rows(w).RowCount(), 5);

    zv::MessageBox::queueAnswer(TMsgButton::Yes);
    w->DM().actnHideReset->trigger();
    EXPECT_TRUE(w->DM().actnHideReset->isChecked());
    EXPECT_EQ(rows(w).RowCount(), 2); // the one sale that stands
    w->DM().actnHideReset->trigger(); // nothing unsaved: no question
    EXPECT_EQ(rows(w).RowCount(), 4);
    EXPECT_EQ(zv::MessageBox::shown().size(), 2u);
}

// Which sales the grid lists: every sale, the returned one and its reversal row included,
// or, hiding returns, exactly the sales that stand.
TEST_F(Tickets, HidingReturnsListsExactlyTheSalesThatStand)
{
    TInputSeansData* w = openOnSeance();
    addThreeOnPlacesOneToThree(w);
    w->DM().actnSaveTickets->trigger();
    const std::int64_t s1 = rows(w).saleId(1), s2 = rows(w).saleId(2), s3 = rows(w).saleId(3);
    w->TGrid()->setCurrentRow(2);
    selectRows(w, {2});
    zv::MessageBox::queueAnswer(TMsgButton::Yes);
    w->DM().actnResetTickets->trigger();
    const std::int64_t reversal =
        scalar(u("select SALE_ID from SELE_TICKETS where REVERSAL_OF = %1").arg(s2)).toLongLong();
    ASSERT_GT(reversal, 0);
    // A sale of another seance is never listed.
    exec("insert into SELE_TICKETS (SALE_ID, SEANS_ID, PLACEX, PLACEY, TICKET_TYPE, PRICE, DISCOUNT, "
         "SALE_DATE, SECTION_ID) select gen_id(GEN_SELE_TICKETS, 1), 300, 1, 1, 1, 250, 0, "
         "'2026-03-08 09:59:00', min(SECTION_ID) from SECTIONS");

    const auto listed = [&](TInputSeansData* in) {
        std::vector<std::int64_t> ids;
        for (int r = 1; r < rows(in).RowCount(); ++r)
            ids.push_back(rows(in).saleId(r));
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    ASSERT_FALSE(w->DM().actnHideReset->isChecked());
    std::vector<std::int64_t> all{s1, s2, reversal, s3};
    std::sort(all.begin(), all.end());
    const std::vector<std::int64_t> standing{std::min(s1, s3), std::max(s1, s3)};
    EXPECT_EQ(listed(w), all);
    w->DM().actnHideReset->trigger();
    ASSERT_TRUE(w->DM().actnHideReset->isChecked());
    EXPECT_EQ(listed(w), standing);
    w->DM().actnHideReset->trigger();
    EXPECT_EQ(listed(w), all);

    // A window opened with the settings key set hides them from the first reading.
    zv::TIniFile(settingsFile()).WriteString(u("Filter"), u("HideReset"), u("true"));
    TInputSeansData* hiding = openOnSeance();
    ASSERT_TRUE(hiding->DM().actnHideReset->isChecked());
    EXPECT_EQ(listed(hiding), standing);
}

TEST_F(Tickets, SaveWithoutASeanceOnTheCard)
{
    TInputSeansData* w = openOnSeance({u("Ролан")});
    w->DM().actnSaveTickets->trigger();
    EXPECT_EQ(shownTexts(), QStringList{u("Не указан сеанс для сохраняемых/обновляемых билетов!")});
}

// A desktop whose short date and time separator differ from the grid's own formats: the day
// node follows the desktop, the sale date and time are read back in the grid's format.
TEST_F(Tickets, SaleMomentsReadBackInTheFormatThatWroteThem)
{
    const QLocale finnish(QLocale::Finnish, QLocale::Finland);
    zv::SetUserLocale(finnish);
    sales::SetTicketLocale(finnish);
    TInputSeansData* w = openOnSeance({u("Сеть"), u("Октябрь"), u("Зал 1"), u("7.3.2026"), u("18.00")});
    ASSERT_NE(w->SeansGrid()->seans(), nullptr);
    w->DM().actnOneTicket->trigger();
    EXPECT_EQ(rows(w).text(1, tcDate), u("07.03.2026"));
    EXPECT_TRUE(rows(w).text(1, tcTime).startsWith(u("17.59."))) << rows(w).text(1, tcTime).toStdString();
    w->DM().actnSaveTickets->trigger();
    EXPECT_TRUE(zv::MessageBox::shown().empty());
    const QString t = rows(w).text(1, tcTime);
    EXPECT_EQ(scalar(u("select SALE_DATE from SELE_TICKETS")),
              u("07.03.2026 17:59:%1").arg(t.mid(6, 2)));
    EXPECT_EQ(scalar(u("select extract(millisecond from SALE_DATE) from SELE_TICKETS")).toDouble(),
              t.mid(9, 3).toDouble());
}

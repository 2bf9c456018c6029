// The main road as an operator walks it, in one process: DocForge's real main window and
// menu; the settings dialog; a ticket type in the directory; a holding, a cinema, a room and
// a seance through the input window's own actions and dialogs; five sales on ticket forms,
// one of them returned; then the XML window forms the seance's document and sends it to the
// tests' collection server, whose reply is recorded.
#include "collectserver.h"
#include "gridedit.h"
#include "common/database.h"
#include "common/dialogs.h"
#include "common/settings.h"
#include "refs/frmTypeTickets.h"
#include "refs/refsGridModel.h"
#include "sales/frmHolding.h"
#include "sales/frmNewSeans.h"
#include "sales/frmOrg.h"
#include "sales/frmRoom.h"
#include "sales/frmSalesPad.h"
#include "sales/salesTree.h"
#include "send/frmSendRecive.h"
#include "send/sendModels.h"
#include "shell/dmMain.h"
#include "shell/frmMain.h"
#include "shell/frmSeriaNumber.h"
#include "shell/host.h"
#include "testdb.h"
#include "testfiles.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <functional>

namespace {

using zvtest::u;

// Runs the event loop three times, each round also delivering pending deferred deletes, so windows
// closed by an action are really gone and events posted by other events are handled before the
// test reads any state.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The next modal dialog, when it is a D, is answered by `fill` as the operator would; any
// other dialog, or one left open, is closed so the road cannot hang.
template <class D> void whenShown(bool& seen, std::function<void(D&)> fill)
{
    // Reset first, so a dialog answered earlier cannot satisfy the caller's ASSERT_TRUE(seen) for
    // this one.
    seen = false;
    // A zero timer fires only once control is back in an event loop, which is the modal dialog's
    // own loop started by the trigger, since that call does not return until the dialog closes;
    // seen is captured by reference and must outlive the timer, while fill is copied because it
    // outlives this function.
    QTimer::singleShot(0, [&seen, fill] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* d = qobject_cast<D*>(modal);
        // Any other window in front is closed and seen stays false, so the caller's assertion
        // fails instead of the road waiting forever.
        if (!d) {
            if (modal)
                modal->close();
            return;
        }
        seen = true;
        fill(*d);
        // If fill left the dialog open, for instance because its OK refused the input, rejecting
        // it ends exec so the trigger returns.
        if (d->isVisible())
            d->reject();
    });
}

// Holding and cinema dialogs share this edit block; every organisation gets the same address.
void fillOrg(sales::TOrgEditBlock& e, const char* ogrn, const char* code, const char* mail, const char* password,
             const char* name)
{
    e.edtOGRN->setText(u(ogrn));
    e.edtRegCode->setText(u(code));
    e.edtEMail->setText(u(mail));
    e.edtPassword->setText(u(password));
    e.edtOrgName->setText(u(name));
    e.edtOrgAddr->setText(u("ул. Мира, 1"));
}

// Texts of every message box recorded in test mode, in the order shown; compared whole or joined
// for a failure message.
QStringList shownTexts()
{
    QStringList out;
    for (const auto& m : zv::MessageBox::shown())
        out << m.text;
    return out;
}

// The window in front, as the given class.
template <class W> W* front(TMain* main)
{
    // Settling first lets a window opened by a menu action become the active subwindow.
    settle();
    // Null when no subwindow is active or the front one is another class, which the caller's
    // ASSERT_NE reports.
    return qobject_cast<W*>(main->mdiArea()->activeSubWindow());
}

// A statement on a connection of its own to the program's database.
QString scalar(const QString& dbFile, const QString& sql)
{
    return zvtest::ScalarOn(dbFile, sql);
}

// The main menu's item under a top-level title, as the operator finds it there.
QAction* menuItem(TMainDM* dm, const char* top, const char* item)
{
    // Only the first top-level menu whose title matches is searched; if the item is not in it,
    // null comes back without trying any later menu of the same title.
    for (const auto& m : dm->mmMain()) {
        if (m.menu->title() != u(top))
            continue;
        // Held in std::function so the lambda can call itself for submenus; the search is
        // depth-first and the first action in menu order whose text matches wins.
        std::function<QAction*(QMenu*)> find = [&](QMenu* menu) -> QAction* {
            for (QAction* a : menu->actions()) {
                if (a->text() == u(item))
                    return a;
                if (a->menu())
                    if (QAction* inner = find(a->menu()))
                        return inner;
            }
            return nullptr;
        };
        return find(m.menu);
    }
    return nullptr;
}

TEST(MainRoad, FromANewHoldingToASentReport)
{
    // Program path, database, ticket header and WorkDir all live here and are removed when the
    // test ends.
    QTemporaryDir dir;
    const QString program = dir.path() + u("/DocForge");
    const QString dbFile = dir.path() + u("/ZORVENA.FDB");
    ASSERT_TRUE(QFile::copy(zvtest::TemplatePath(), dbFile));
    // A copied file keeps the template's permissions, which may not allow the program to write its
    // database.
    QFile::setPermissions(dbFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZV_TICKET_HDR), dir.path() + u("/Ticket.hdr")));
    // The road ends by checking that this directory holds no files.
    ASSERT_TRUE(QDir(dir.path()).mkdir(u("WorkDir")));
    const QString ini = zv::SettingsFileName(program);
    // Started before the settings dialog so its URL can be typed in as the send address.
    zvtest::CollectServer server;

    // DocForge as the operator starts it.
    zv::MessageBox::setTestMode(true);
    zv::MessageBox::clearShown();
    THostApplication host(program);
    // Main window and data module are raw pointers, freed by hand at the end after the subwindows.
    auto* main = new TMain;
    host.setMainForm(main);
    auto* dm = new TMainDM(&host);
    main->setDataModule(dm);
    main->show();
    settle();
    // Nothing below can work without the database the data module opened.
    ASSERT_TRUE(dm->fibZorvena.connected());
    bool seen = false;

    // Сервис → Настройки: ticket forms in use, from "АБ" 100; the send address.
    QAction* settingsItem = menuItem(dm, "Сервис", "Серия и номер бланка");
    ASSERT_NE(settingsItem, nullptr);
    whenShown<TSeriaNumber>(seen, [&](TSeriaNumber& d) {
        EXPECT_EQ(d.ParamPage->currentIndex(), 0);
        d.edtSeria->setText(u("АБ"));
        d.edtNumber->setText(u("100"));
        d.chkUseSeriaNumber->setChecked(true);
        d.btnSave->click();
        d.ParamPage->setCurrentIndex(2);
        d.edtBattleAddr->setText(server.url(u("/report")));
        d.btnSave->click();
        d.btnExit->click();
    });
    // Opens the modal dialog; the timer queued above fills it in.
    settingsItem->trigger();
    ASSERT_TRUE(seen);
    {
        const zv::TIniFile settings(ini);
        EXPECT_EQ(settings.ReadString(u("Blank"), u("Seria"), {}), u("АБ"));
        EXPECT_EQ(settings.ReadInteger(u("Blank"), u("Number"), 0), 100);
        EXPECT_TRUE(settings.ReadBool(u("Blank"), u("Use"), false));
        EXPECT_EQ(settings.ReadString(u("Addr"), u("Battle"), {}), server.url(u("/report")));
    }

    // Справочники → Типы билетов: the first type, which new sales take.
    QAction* typesItem = menuItem(dm, "Справочники", "Типы билетов");
    ASSERT_NE(typesItem, nullptr);
    typesItem->trigger();
    // Null if the directory did not open as the front window.
    auto* types = front<TTypeTicket>(main);
    ASSERT_NE(types, nullptr);
    // A new row is added and typed into through the grid's editor, as the operator does.
    types->DM().actnNewType->trigger();
    zvtest::TypeIntoCell(types->TypeGrid(), 0, TTypeTicket::kNameColumn, u("Полный"));
    zvtest::TypeIntoCell(types->TypeGrid(), 0, TTypeTicket::kPriceColumn, u("150"));
    types->DM().actnSaveType->trigger();
    // The price column keeps two decimals, so the typed 150 reads back as 150.00.
    EXPECT_EQ(scalar(dbFile, u("select TYPENAME || ' ' || PRICE from TICKETTYPES")), u("Полный 150.00"));
    // Closed so the input window opened next is the one in front.
    types->close();
    settle();

    // Работа → Ввод данных.
    QAction* inputItem = menuItem(dm, "Работа", "Ввод данных");
    ASSERT_NE(inputItem, nullptr);
    inputItem->trigger();
    auto* input = front<TInputSeansData>(main);
    ASSERT_NE(input, nullptr);
    // The template database starts with no holdings.
    EXPECT_EQ(input->OrgTree()->topLevelItemCount(), 0);
    // Read anew after each dialog, since each OK leaves the new node current in the tree.
    const auto current = [&] { return input->OrgTree()->currentItem(); };

    whenShown<THolding>(seen, [](THolding& d) {
        fillOrg(d.Edits, "1027700000001", "501", "net@example.org", "секрет", "Сеть Север");
        d.btnOk->click();
    });
    input->DM().actnNewHolding->trigger();
    ASSERT_TRUE(seen);
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(current()->text(0), u("Сеть Север"));

    // The check box is clicked to attach the cinema to a holding, so it appears under the holding
    // node; its code 502 later starts the document's name and fills org_id.
    whenShown<TOrg>(seen, [](TOrg& d) {
        d.chkIncHolding->click();
        d.cmbHolding->setCurrentIndex(d.cmbHolding->findText(u("Сеть Север")));
        fillOrg(d.Edits, "1027700000002", "502", "k@example.org", "p", "Кинотеатр");
        d.btnOk->click();
    });
    input->DM().actnNewOrg->trigger();
    ASSERT_TRUE(seen);
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(current()->text(0), u("Кинотеатр"));
    ASSERT_NE(current()->parent(), nullptr);
    EXPECT_EQ(current()->parent()->text(0), u("Сеть Север"));

    // The room goes to the current tree node, the cinema, whose name the dialog shows.
    whenShown<TRoom>(seen, [](TRoom& d) {
        EXPECT_EQ(d.stOrgName->text(), u("Кинотеатр"));
        d.edtRoomName->setText(u("Красный"));
        d.speLineX->setValue(10);
        d.speLineY->setValue(12);
        d.btnOk->click();
    });
    input->DM().actnAddRoom->trigger();
    ASSERT_TRUE(seen);
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(current()->text(0), u("Красный"));

    whenShown<TNewSeans>(seen, [](TNewSeans& d) {
        EXPECT_EQ(d.stRoomName->text(), u("Красный"));
        // The seance node shows only the time of day, checked as 19:00 below.
        d.dtSeansDate->setDateTime(QDateTime(QDate(2026, 12, 12), QTime(19, 0), Qt::UTC));
        d.edtFilmName->setText(u("Кино & \"кавычки\""));
        d.edtPUNumber->setText(u("121000126"));
        d.btnOk->click();
    });
    input->DM().actnNewSeans->trigger();
    ASSERT_TRUE(seen);
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(current()->text(0), u("19:00"));
    ASSERT_NE(input->SeansGrid()->seans(), nullptr);
    // On failure, the texts of any message boxes shown so far are printed.
    EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join(u(" | ")).toStdString();

    // Five sales on forms АБ-100…104; the next batch would start at 106.
    sales::TTicketGridModel& grid = input->TGrid()->rows();
    // The model then has six rows with the sales in rows 1 to 5; row r carries form number 99 + r,
    // so row 1 holds 100 and row 5 holds 104.
    input->DM().actnFiveTickets->trigger();
    ASSERT_EQ(grid.RowCount(), 6);
    for (int r = 1; r <= 5; ++r) {
        EXPECT_EQ(grid.text(r, sales::tcSeria), u("АБ"));
        EXPECT_EQ(grid.text(r, sales::tcNumber), QString::number(99 + r));
    }
    input->DM().actnSaveTickets->trigger();
    EXPECT_FALSE(input->ticketsModified());
    EXPECT_EQ(zv::TIniFile(ini).ReadInteger(u("Blank"), u("Number"), 0), 106);
    // Firebird's list() over a subquery ordered by SALE_ID gives the forms in the order they were
    // sold.
    EXPECT_EQ(scalar(dbFile, u("select list(BLANK_SERIA || '-' || BLANK_NUMBER, ' ') from (select BLANK_SERIA, "
                               "BLANK_NUMBER from SELE_TICKETS order by SALE_ID)")),
              u("АБ-100 АБ-101 АБ-102 АБ-103 АБ-104"));
    // The seance's totals follow the save.
    EXPECT_EQ(input->SeansGrid()->seans()->TotalTickets, 5);

    // The first sale is returned.
    const std::int64_t returned = grid.saleId(1);
    input->TGrid()->setCurrentRow(1);
    input->TGrid()->selectionModel()->select(grid.index(0, sales::tcRow),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The queued Yes answers the one confirmation the return asks, whose text is checked next.
    zv::MessageBox::queueAnswer(zv::TMsgButton::Yes);
    input->DM().actnResetTickets->trigger();
    EXPECT_EQ(shownTexts(), QStringList{u("ВНИМАНИЕ!!!\r\nТекущий билет будет возвращен. Продолжить?")});
    EXPECT_EQ(scalar(dbFile, u("select RETURNED from SELE_TICKETS where SALE_ID = %1").arg(returned)), u("1"));
    // Six rows: the return is stored as a row of its own, while the original sale is only flagged
    // RETURNED.
    EXPECT_EQ(scalar(dbFile, u("select count(*) from SELE_TICKETS")), u("6"));
    EXPECT_EQ(input->SeansGrid()->seans()->AnnulTickets, 1);
    // Cleared so the checks after sending see only the send's messages.
    zv::MessageBox::clearShown();

    // Работа → Формирование и отправка XML: the cinema's node, its seance.
    QAction* xmlItem = menuItem(dm, "Работа", "Формирование и отправка XML");
    ASSERT_NE(xmlItem, nullptr);
    xmlItem->trigger();
    auto* w = front<TSendRecive>(main);
    ASSERT_NE(w, nullptr);
    postpad::TRecTreeModel* tree = w->treeRows();
    // One top-level node: the holding made above.
    ASSERT_EQ(tree->rowCount(), 1);
    const QModelIndex holdingNode = tree->index(0, 0);
    EXPECT_EQ(holdingNode.data().toString(), u("Сеть Север"));
    // Expanded and settled before its children are counted, as the operator opens it.
    w->RecTree()->expand(holdingNode);
    settle();
    ASSERT_EQ(tree->rowCount(holdingNode), 1);
    const QModelIndex cinemaNode = tree->index(0, 0, holdingNode);
    // Selecting the cinema fills the organisation and holding grids and the list of its seances.
    w->RecTree()->setCurrentIndex(cinemaNode);
    settle();
    ASSERT_NE(w->OrgGrid()->org(), nullptr);
    EXPECT_EQ(w->OrgGrid()->org()->OrgName, u("Кинотеатр"));
    ASSERT_NE(w->HoldingGrid()->org(), nullptr);
    ASSERT_EQ(w->seansRows()->rowCount(), 1);
    // Checking the single seance marks it for the document to be formed.
    ASSERT_TRUE(w->seansRows()->setData(w->seansRows()->index(0, 0), Qt::Checked, Qt::CheckStateRole));

    // Toolbar buttons are found by object name, and the text check catches a name bound to another
    // button.
    auto* forge = w->findChild<QToolButton*>(u("AdvToolBarButton1"));
    ASSERT_NE(forge, nullptr);
    EXPECT_EQ(forge->text(), u("Сформировать XML"));
    forge->click();
    settle();
    ASSERT_EQ(w->sendRows()->rowCount(), 1);
    const QString name = w->sendRows()->rec(0).XmlName;
    EXPECT_TRUE(name.startsWith(u("zvn_502_"))) << name.toStdString();
    // Forming the document leaves no sale with INCL_TO_XML at 0.
    EXPECT_EQ(scalar(dbFile, u("select count(*) from SELE_TICKETS where INCL_TO_XML = 0")), u("0"));

    // "Отправить" on the send button; the server finds one error in the document.
    zvtest::TReplyCase answer;
    // The reply names the formed file and reports one error, which later lands in XML_RESULTS and
    // in a message box.
    answer.body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<files><result filename=\"" + name.toUtf8() +
                  "\" errcount=\"1\"><error code=\"17\">Проверьте место</error></result></files>\r\n";
    server.setReply(answer);
    // The unsent document must be checked for Send to take it.
    ASSERT_TRUE(w->sendRows()->setData(w->sendRows()->index(0, 0), Qt::Checked, Qt::CheckStateRole));
    auto* send = w->findChild<QToolButton*>(u("AdvToolBarButton2"));
    ASSERT_NE(send, nullptr);
    ASSERT_NE(send->menu(), nullptr);
    QAction* sendItem = nullptr;
    // The send button's drop-down menu is searched by item text; if two items matched, the last
    // would be used.
    for (QAction* a : send->menu()->actions())
        if (a->text() == u("Отправить"))
            sendItem = a;
    ASSERT_NE(sendItem, nullptr);
    sendItem->trigger();
    settle();

    // What the server received: one post with the holding's account and the stored document.
    ASSERT_EQ(server.requests().size(), 1u);
    const QByteArray request = server.lastRequest();
    EXPECT_TRUE(request.startsWith("POST /report HTTP/1.0\r\n"));
    EXPECT_TRUE(request.contains("Content-Type: multipart/form-data; boundary="));
    EXPECT_TRUE(request.contains("name=\"login\"\r\n\r\nnet@example.org\r\n"));
    // The password is compared in UTF-8, the encoding the request body is checked in.
    EXPECT_TRUE(request.contains(("name=\"passwd\"\r\n\r\n" + u("секрет") + "\r\n").toUtf8()));
    EXPECT_TRUE(request.contains(("filename=\"" + name + "\"").toUtf8()));
    const QString stored = scalar(dbFile, u("select XML from XML_FILES"));
    // The request carries the document as stored in XML_FILES, byte for byte in UTF-8.
    EXPECT_TRUE(request.contains(stored.toUtf8()));
    EXPECT_TRUE(stored.startsWith(u("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")));
    EXPECT_TRUE(stored.contains(u("seans_date=\"20261212 19:00\" org_id=\"502\" showroom=\"Красный\"")));
    EXPECT_TRUE(stored.contains(u("<film pu_number=\"121000126\">Кино &amp; \"кавычки\"</film>")));
    EXPECT_EQ(stored.count(u("<form ")), 6); // five sales and the return
    EXPECT_EQ(stored.count(u("ticket_type=\"Полный\"")), 6);
    EXPECT_EQ(stored.count(u("sale_date=\"20261212 18:59:")), 5); // the return is dated when made
    // Exactly one form has the price negated, the return; the pattern accepts a point or a comma
    // before the decimals.
    EXPECT_EQ(stored.count(QRegularExpression(u("price=\"-150[.,]00\""))), 1);

    // Sent, answered, recorded: the send date set, the sales locked, the reported error stored.
    const QString sendDate = scalar(dbFile, u("select cast(SEND_DATE as date) from XML_FILES"));
    // Both dates come from the database server, so the check does not depend on the test machine's
    // clock.
    EXPECT_EQ(sendDate, scalar(dbFile, u("select current_date from RDB$DATABASE")));
    EXPECT_EQ(scalar(dbFile, u("select ERR_COUNT from XML_FILES")), u("1"));
    // All six rows, the five sales and the return, end at INCL_TO_XML 2 after sending.
    EXPECT_EQ(scalar(dbFile, u("select count(*) from SELE_TICKETS where INCL_TO_XML = 2")), u("6"));
    EXPECT_EQ(scalar(dbFile, u("select CODE || ' ' || MSG || ' ' || XMLNAME from XML_RESULTS")),
              u("17 Проверьте место ") + name);
    ASSERT_GE(zv::MessageBox::shown().size(), 1u);
    EXPECT_TRUE(shownTexts().join(u("\n")).contains(u("Проверьте место")));
    // The sent document has left the list of unsent ones; nothing is left in transit.
    EXPECT_EQ(w->sendRows()->rowCount(), 0);
    EXPECT_TRUE(QDir(dir.path() + u("/WorkDir")).entryList(QDir::Files).isEmpty());

    // Subwindows go first, then the data module and the main window; the host's main form is
    // cleared last so it holds no pointer to a deleted window.
    const auto left = main->mdiArea()->subWindowList();
    for (QMdiSubWindow* sw : left)
        delete sw;
    delete dm;
    delete main;
    host.setMainForm(nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform lets every window be created with no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The tests' server on 127.0.0.1 is reached directly, whatever proxy the machine has.
    qputenv("no_proxy", "127.0.0.1");
    qputenv("NO_PROXY", "127.0.0.1");
    // The application object must exist before any widget the test creates.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// A termination signal while a dialog or a box is open: the program ends, the dialog is
// cancelled, and nothing it holds reaches the database or the settings file. The signal is
// real: it is raised on this thread and read by the program's own watcher, in the open
// dialog's loop, as in the running program.
#include "shell_fixture.h"

#include "common/settings.h"
#include "sales/frmHList.h"
#include "sales/frmHolding.h"
#include "sales/frmNewSeans.h"
#include "sales/frmOrg.h"
#include "sales/frmRoom.h"
#include "shell/ServiceDialog.h"
#include "shell/frmRestoreDB.h"
#include "shell/frmSeriaNumber.h"
#include "shell/termination.h"
#include "gridedit.h"
#include "send/dmSend.h"
#include "send/frmSendRecive.h"
#include "send/sendModels.h"
#include "testfiles.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTimer>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>

#include <csignal>
#include <functional>

namespace {

using shelltest::Shell;
using zvtest::u;

// What became of the dialog that was open when the signal came.
struct TEnded {
    QString kind;  // its class
    QString text;  // its caption, or a box's text
    bool shown = false;
    bool finished = false;
    int result = -1;     // what the dialog ended with
    bool clicked = false; // a box: a button was pressed
    bool hung = false;   // still open long after the signal
};

class Termination : public Shell {
protected:
    // SIGTERM is blocked on this thread once and read from a descriptor, as in DocForge.
    static int signalFd()
    {
        static const int fd = BlockTerminationSignals();
        return fd;
    }

    void SetUp() override
    {
        ASSERT_GE(signalFd(), 0);
        Shell::SetUp();
        WatchTermination(signalFd(), main);
        seedSeance();
        // A holding without cinemas besides the cinema of the seance.
        exec(u("insert into ORG (ORGID, OGRN, ORG_NAME, ADDRESS, EMAIL, COD_ORG, PSW, ORG_TYPE) values "
               "(1, '1027700000001', 'Сеть', 'Москва', 'net@x.ru', 5, 'pw', 'h')"));
        settingsFile = zv::SettingsFileName(host->exeName());
        zvtest::writeAll(settingsFile, u("[Blank]\r\nSeria=АА\r\nNumber=7\r\nUse=true\r\n"
                                         "[Update]\r\nApp=a\r\nFilms=f\r\nCheckAuto=0\r\n"
                                         "[Addr]\r\nBattle=http://b\r\nTest=http://t\r\n")
                                           .toUtf8());
        settingsBytes = zvtest::readAll(settingsFile);
    }
    void TearDown() override
    {
        // Event loops may run again, and boxes are answered by the tests again.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        zv::MessageBox::setTestMode(true);
        settle();
        Shell::TearDown();
        QFile::remove(settingsFile);
    }

    // The next case starts afresh: a new program on a new database.
    void restart()
    {
        TearDown();
        SetUp();
    }

    // Runs `body` for each case, each after the first on a new program.
    template <class Case, std::size_t N, class Body>
    void forEachCase(const Case (&cases)[N], const Body& body)
    {
        for (std::size_t i = 0; i < N; ++i) {
            SCOPED_TRACE(cases[i].name);
            if (i > 0)
                restart();
            body(cases[i]);
        }
    }

    // Runs `open`, the program's own action that opens a modal dialog or box. Once it waits on
    // screen, `edit` changes it as the operator would, and SIGTERM is raised.
    // With `raiseNow` false, `edit` raises it itself, later.
    TEnded terminateWhileOpen(const std::function<void()>& open,
                              const std::function<void(QDialog*)>& edit = {}, bool raiseNow = true)
    {
        TEnded out;
        QTimer poll;
        poll.setInterval(10);
        QTimer rescue; // a dialog the signal did not end is closed, so the test goes on
        rescue.setSingleShot(true);
        rescue.setInterval(10000);
        QObject::connect(&rescue, &QTimer::timeout, [&out] {
            out.hung = true;
            while (QWidget* w = QApplication::activeModalWidget())
                w->close();
        });
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d || out.shown)
                return;
            poll.stop();
            record(d, out);
            if (edit)
                edit(d);
            rescue.start();
            if (raiseNow)
                ::raise(SIGTERM);
        });
        poll.start();
        open();
        poll.stop();
        rescue.stop();
        settle();
        return out;
    }

    // What `d` is, and later how it ended.
    static void record(QDialog* d, TEnded& out)
    {
        out.shown = true;
        out.kind = QString::fromLatin1(d->metaObject()->className());
        out.text = d->windowTitle();
        auto* box = qobject_cast<QMessageBox*>(d);
        if (box)
            out.text = box->text();
        QObject::connect(d, &QDialog::finished, d, [&out, box](int r) {
            out.finished = true;
            out.result = r;
            out.clicked = box && box->clickedButton();
        });
    }

    // Once a modal window other than `outer` opens over it, records it in `inner` and raises
    // SIGTERM there.
    static void raiseOnNextModal(QTimer& poll, TEnded& inner, const QPointer<QDialog>& outer)
    {
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d || d == outer || inner.shown)
                return;
            poll.stop();
            record(d, inner);
            ::raise(SIGTERM);
        });
    }

    // The program ended and the dialog was cancelled.
    void expectCancelled(const TEnded& e, const char* kind)
    {
        EXPECT_TRUE(e.shown) << kind;
        EXPECT_EQ(e.kind, QString::fromLatin1(kind));
        EXPECT_FALSE(e.hung) << "the signal did not end the dialog";
        EXPECT_TRUE(e.finished);
        EXPECT_EQ(e.result, QDialog::Rejected);
        EXPECT_FALSE(e.clicked);
        EXPECT_TRUE(zv::Terminating());
        EXPECT_FALSE(main->isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty());
    }

    // Everything the dialogs of the input window could store.
    QString businessData() const
    {
        return QStringList{
            scalar(u("select list(ORGID || ':' || ORG_NAME || ':' || coalesce(PARENT_ORG, '-') || ':' || "
                     "coalesce(ADDRESS, ''), ',') from (select * from ORG order by ORGID)")),
            scalar(u("select list(ROOMID || ':' || ROOM_NAME || ':' || LINEX || 'x' || LINEY, ',') from "
                     "(select * from ROOMS order by ROOMID)")),
            scalar(u("select list(SEANS_ID || ':' || FILM_NAME || ':' || SEANS_DATE, ',') from "
                     "(select * from SEANSES order by SEANS_ID)")),
            scalar(u("select list(SALE_ID, ',') from (select SALE_ID from SELE_TICKETS order by SALE_ID)")),
        }
            .join(u(" | "));
    }

    QString settingsFile;
    QByteArray settingsBytes;
};

// ---- the main program's dialogs ----

TEST_F(Termination, SettingsDialogEditedOnEachPage)
{
    struct Case {
        QAction* TMainDM::*action;
        std::function<void(TSeriaNumber*)> edit;
    };
    const Case cases[] = {
        {&TMainDM::actnSeriaNumber,
         [](TSeriaNumber* d) {
             d->edtSeria->setText(u("ЯЯ"));
             d->edtNumber->setText(u("500"));
             d->chkUseSeriaNumber->setChecked(false);
         }},
        {&TMainDM::actnGetUpdates, [](TSeriaNumber* d) { d->edtAppUpdatePath->setText(u("http://new")); }},
        {&TMainDM::actnSendAddr, [](TSeriaNumber* d) { d->edtBattleAddr->setText(u("http://new")); }},
    };
    int page = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(page);
        if (page > 0)
            restart();
        zvtest::writeAll(settingsFile, settingsBytes);
        int front = -1;
        const TEnded e = terminateWhileOpen([&] { (dm->*c.action)->trigger(); },
                                            [&](QDialog* d) {
                                                auto* s = qobject_cast<TSeriaNumber*>(d);
                                                ASSERT_NE(s, nullptr);
                                                front = s->ParamPage->currentIndex();
                                                c.edit(s);
                                            });
        EXPECT_EQ(front, page);
        expectCancelled(e, "TSeriaNumber");
        EXPECT_EQ(QString::fromUtf8(zvtest::readAll(settingsFile)), QString::fromUtf8(settingsBytes));
        ++page;
    }
}

TEST_F(Termination, BackupDialogWithItsFileNamed)
{
    const QString folder = host->programFolder() + u("/Backup");
    QDir().mkpath(folder);
    const QString file = folder + u("/chosen.fbk");
    QFile::remove(file);
    const QStringList before = QDir(folder).entryList(QDir::Files);
    const TEnded e = terminateWhileOpen([&] { dm->actnBackupDB->trigger(); },
                                        [&](QDialog* d) { static_cast<TServiceDialog*>(d)->edtBackupName->setText(file); });
    expectCancelled(e, "TBackupDB");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), before);
    EXPECT_TRUE(dm->fibZorvena.connected());
}

TEST_F(Termination, RestoreDialogWithABackupChosen)
{
    // A backup of an empty structure: restoring it would drop the cinema.
    const QString file = host->programFolder() + u("/empty.fbk");
    QFile::remove(file);
    {
        zvtest::TempDatabase empty;
        empty.db.close();
        zv::TServiceParams p;
        p.database = empty.path();
        p.backupFile = file;
        p.user = QStringLiteral("SYSDBA");
        zv::RunBackupService(p, [](const QString&) {});
    }
    ASSERT_TRUE(QFile::exists(file));
    const QString data = businessData();
    const TEnded e = terminateWhileOpen([&] { dm->actnRestoreDB->trigger(); },
                                        [&](QDialog* d) { static_cast<TServiceDialog*>(d)->edtBackupName->setText(file); });
    expectCancelled(e, "TRestoreDB");
    EXPECT_EQ(businessData(), data);
    EXPECT_FALSE(QFile::exists(dbFile() + u(".restore")));
    QFile::remove(file);
}

// The signal comes while the restore runs: the restored copy does not replace the database.
TEST_F(Termination, RestoreThatRuns)
{
    const QString file = host->programFolder() + u("/now.fbk");
    QFile::remove(file);
    {
        zv::TServiceParams p;
        p.database = dbFile();
        p.backupFile = file;
        p.user = QStringLiteral("SYSDBA");
        zv::RunBackupService(p, [](const QString&) {});
    }
    // Made after the backup: a restore would take it away.
    exec(u("insert into ORG (ORGID, ORG_NAME, COD_ORG, ORG_TYPE) values (3, 'После копии', 12, 'k')"));
    const QString data = businessData();
    bool ran = false;
    const TEnded e = terminateWhileOpen(
        [&] { dm->actnRestoreDB->trigger(); },
        [&](QDialog* d) {
            auto* r = static_cast<TServiceDialog*>(d);
            r->edtBackupName->setText(file);
            // The first line of its protocol: the restore has started and goes on.
            QObject::connect(r->mmProtocol, &QPlainTextEdit::textChanged, r, [&ran, r] {
                if (!ran && r->running() && !r->mmProtocol->toPlainText().isEmpty()) {
                    ran = true;
                    ::raise(SIGTERM);
                    // Read here, whatever the service has posted meanwhile: a run that ends
                    // before the signal is read would not show what the signal does.
                    while (!zv::Terminating())
                        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                }
            });
            QTimer::singleShot(0, r, [d] { static_cast<TRestoreDB*>(d)->btnStartRestore->click(); });
        },
        false);
    EXPECT_TRUE(ran);
    expectCancelled(e, "TRestoreDB");
    EXPECT_EQ(businessData(), data);
    EXPECT_FALSE(QFile::exists(dbFile() + u(".restore")));
    QFile::remove(file);
}

TEST_F(Termination, AboutBox)
{
    const TEnded e = terminateWhileOpen([&] { dm->actnAbout->trigger(); });
    expectCancelled(e, "TAboutBox");
}

// ---- a box or dialog over a dialog ----

// The signal comes while a second modal window is open over the first: the file dialog of the
// backup dialog's browse button, the error box of the room dialog's Ok. Both are cancelled.
TEST_F(Termination, DialogOverADialog)
{
    struct Case {
        const char* name;
        std::function<void()> open;
        const char* outer;
        std::function<void(QDialog*)> openInner; // runs in the outer dialog's loop
        const char* inner;
    };
    const QString file = host->programFolder() + u("/Backup/chosen.fbk");
    const Case cases[] = {
        {"backup, its file dialog", [this] { dm->actnBackupDB->trigger(); }, "TBackupDB",
         [file](QDialog* d) {
             auto* b = static_cast<TServiceDialog*>(d);
             b->edtBackupName->setText(file);
             b->edtBackupName->browseButton()->click();
         },
         "QFileDialog"},
        {"new room, its error box",
         [this] {
             TInputSeansData* w = openSales(u("Октябрь").split('|'));
             ASSERT_NE(w, nullptr);
             w->DM().actnAddRoom->trigger();
         },
         "TRoom",
         [](QDialog* d) {
             auto* r = static_cast<TRoom*>(d);
             r->edtRoomName->setText(u("Зал 2"));
             r->speLineX->setValue(0); // Ok refuses it with a box
             r->btnOk->click();
         },
         "QMessageBox"},
    };
    forEachCase(cases, [&](const Case& c) {
        QDir(host->programFolder() + u("/Backup")).removeRecursively();
        QDir().mkpath(host->programFolder() + u("/Backup"));
        const QString data = businessData();
        zv::MessageBox::setTestMode(false);
        TEnded inner;
        QTimer poll;
        QPointer<QDialog> outer;
        raiseOnNextModal(poll, inner, outer);
        const TEnded e = terminateWhileOpen(c.open,
                                            [&](QDialog* d) {
                                                outer = d;
                                                poll.start();
                                                QTimer::singleShot(0, d, [&c, d] { c.openInner(d); });
                                            },
                                            false);
        poll.stop();
        expectCancelled(e, c.outer);
        EXPECT_TRUE(inner.shown);
        EXPECT_EQ(inner.kind, QString::fromLatin1(c.inner));
        EXPECT_TRUE(inner.finished);
        EXPECT_EQ(inner.result, QDialog::Rejected);
        EXPECT_EQ(businessData(), data);
        EXPECT_TRUE(QDir(host->programFolder() + u("/Backup")).entryList(QDir::Files).isEmpty());
    });
}

// ---- the input window's record dialogs ----

TEST_F(Termination, InputWindowDialogsStoreNothing)
{
    auto fillOrg = [](sales::TOrgEditBlock& e, const char* name) {
        e.edtOGRN->setText(u("1027700000009"));
        e.edtRegCode->setText(u("44"));
        e.edtEMail->setText(u("n@x.ru"));
        e.edtPassword->setText(u("pw"));
        e.edtOrgName->setText(u(name));
        e.edtOrgAddr->setText(u("ул. Новая, 2"));
    };
    struct Case {
        const char* name;
        QStringList path; // the node selected first
        QAction* TSalesPadDM::*action;
        const char* kind;
        std::function<void(QDialog*)> edit;
    };
    const QStringList cinema = u("Октябрь").split('|');
    const QStringList room = u("Октябрь|Зал 1").split('|');
    const Case cases[] = {
        {"new holding", cinema, &TSalesPadDM::actnNewHolding, "THolding",
         [&](QDialog* d) { fillOrg(static_cast<THolding*>(d)->Edits, "Новая сеть"); }},
        {"edit holding", u("Сеть").split('|'), &TSalesPadDM::actnEditHolding, "THolding",
         [&](QDialog* d) { static_cast<THolding*>(d)->Edits.edtOrgAddr->setText(u("Тверь")); }},
        {"new cinema", cinema, &TSalesPadDM::actnNewOrg, "TOrg",
         [&](QDialog* d) { fillOrg(static_cast<TOrg*>(d)->Edits, "Новый"); }},
        {"edit cinema", cinema, &TSalesPadDM::actnEditOrg, "TOrg",
         [&](QDialog* d) { static_cast<TOrg*>(d)->Edits.edtOrgAddr->setText(u("Тверь")); }},
        // The chooser ticks the first holding by itself.
        {"include into a holding", cinema, &TSalesPadDM::actnInclToHolding, "THList", {}},
        {"new room", cinema, &TSalesPadDM::actnAddRoom, "TRoom",
         [&](QDialog* d) { static_cast<TRoom*>(d)->edtRoomName->setText(u("Зал 2")); }},
        {"edit room", room, &TSalesPadDM::actnEditRoom, "TRoom",
         [&](QDialog* d) { static_cast<TRoom*>(d)->edtRoomName->setText(u("Зал 9")); }},
        {"new seance", room, &TSalesPadDM::actnNewSeans, "TNewSeans",
         [&](QDialog* d) {
             auto* s = static_cast<TNewSeans*>(d);
             s->edtFilmName->setText(u("Новый фильм"));
             s->edtPUNumber->setText(u("1"));
         }},
    };
    forEachCase(cases, [&](const Case& c) {
        const QString data = businessData();
        TInputSeansData* w = openSales(c.path);
        ASSERT_NE(w, nullptr);
        ASSERT_NE(w->OrgTree()->currentItem(), nullptr);
        ASSERT_EQ(w->OrgTree()->currentItem()->text(0), c.path.last());
        QAction* action = w->DM().*c.action;
        const TEnded e = terminateWhileOpen([&] { action->trigger(); }, c.edit);
        expectCancelled(e, c.kind);
        EXPECT_EQ(businessData(), data);
        EXPECT_TRUE(zv::MessageBox::shown().empty());
    });
}

// ---- message boxes ----

// A question whose Yes would delete or drop something, open on screen when the signal comes.
TEST_F(Termination, QuestionsAnswerNothing)
{
    struct Case {
        const char* name;
        QStringList path;
        bool sale; // a stored sale of the seance first, selected in the grid
        QAction* TSalesPadDM::*action;
        const char* text;
    };
    const Case cases[] = {
        {"delete a ticket", Shell::seancePath(), true, &TSalesPadDM::actnDelTickets,
         "Внимание!!!\r\nБудет удален текущий билет. Продолжить?"},
        {"return a ticket", Shell::seancePath(), true, &TSalesPadDM::actnResetTickets,
         "ВНИМАНИЕ!!!\r\nТекущий билет будет возвращен. Продолжить?"},
        {"delete a room", u("Октябрь|Зал 1").split('|'), false, &TSalesPadDM::actnDelRoom,
         "ВНИМАНИЕ!!!\r\nБудет удалена информация о кинозале Зал 1\r\nего сеансах, проданных билетах и "
         "результатах обработки XML файлов"},
        {"delete a seance", Shell::seancePath(), true, &TSalesPadDM::actnDelSeans,
         "ВНИМАНИЕ!!!\r\nБудет удален текущий сеанс,\r\nбилеты, проданные на этот сеанс, XML файл, связанный с "
         "текущим сеансом,\r\nрезультаты обработки XML файла\r\nПродолжить?"},
        {"delete a day", u("Октябрь|Зал 1|07.03.2026").split('|'), false, &TSalesPadDM::actnDelSeansesPerDay,
         "ВНИМАНИЕ!!!\r\nБудут удалены сеансы за выбранный день,\r\nбилеты, проданные на эти сеансы, XML файлы, "
         "связанные с этими сеансами,\r\nрезультаты обработки XML файлов\r\nПродолжить?"},
        {"delete a cinema", u("Октябрь").split('|'), false, &TSalesPadDM::actnDelOrg,
         "ВНИМАНИЕ!!!\r\nБудет удалена информация о кинотеатре Октябрь,\r\nего кинозалах, сеансах, "
         "проданных билетах и результатах обработки XML файлов"},
    };
    forEachCase(cases, [&](const Case& c) {
        TInputSeansData* w = openSales(c.path);
        ASSERT_NE(w, nullptr);
        if (c.sale) {
            w->DM().actnOneTicket->trigger();
            w->DM().actnSaveTickets->trigger();
            ASSERT_EQ(storedSales(), 1);
        }
        const QString data = businessData();
        QAction* action = w->DM().*c.action;
        zv::MessageBox::setTestMode(false); // a real box this time
        const TEnded e = terminateWhileOpen([&] { action->trigger(); });
        expectCancelled(e, "QMessageBox");
        EXPECT_EQ(e.text, u(c.text));
        EXPECT_EQ(businessData(), data);
        EXPECT_EQ(scalar(u("select count(*) from SELE_TICKETS where RETURNED <> 0")), u("0"));
    });
}

// Deleting several days answers Yes, then a node that is no day gets its box: the signal
// comes there. The days after it are not deleted.
TEST_F(Termination, ABoxInTheMiddleOfADeletionStopsIt)
{
    TInputSeansData* w = openSales(seancePath());
    ASSERT_NE(w, nullptr);
    QTreeWidgetItem* day = node(w, u("Октябрь|Зал 1|07.03.2026").split('|'));
    QTreeWidgetItem* cinema = node(w, u("Октябрь").split('|'));
    ASSERT_TRUE(day && cinema);
    w->OrgTree()->clearSelection();
    day->setSelected(true);
    cinema->setSelected(true); // the last selected is visited first
    const QString data = businessData();
    zv::MessageBox::setTestMode(false);
    TEnded box;
    QTimer poll;
    QPointer<QDialog> question;
    raiseOnNextModal(poll, box, question);
    const TEnded e = terminateWhileOpen([&] { w->DM().actnDelSeansesPerDay->trigger(); },
                                        [&](QDialog* d) {
                                            question = d;
                                            poll.start();
                                            QTimer::singleShot(0, d, [d] {
                                                static_cast<QMessageBox*>(d)->button(QMessageBox::Yes)->click();
                                            });
                                        },
                                        false);
    poll.stop();
    EXPECT_EQ(e.kind, u("QMessageBox"));
    EXPECT_TRUE(e.clicked); // Yes, by the operator
    EXPECT_TRUE(box.shown);
    EXPECT_EQ(box.kind, u("QMessageBox"));
    EXPECT_EQ(box.text, u("Не выбран день для удаления сеансов"));
    EXPECT_TRUE(zv::Terminating());
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(businessData(), data);
}

// The question before unsaved sales are dropped by leaving their seance in the tree: by a
// click on another node, or by collapsing the room above the seance.
TEST_F(Termination, LeavingTheSeanceQuestion)
{
    for (const bool collapse : {false, true}) {
        SCOPED_TRACE(collapse ? "collapse" : "select");
        if (collapse)
            restart();
        TInputSeansData* w = openSales(seancePath());
        ASSERT_NE(w, nullptr);
        w->DM().actnOneTicket->trigger();
        ASSERT_TRUE(w->ticketsModified());
        QTreeWidgetItem* room = node(w, u("Октябрь|Зал 1").split('|'));
        QTreeWidgetItem* other = node(w, u("Сеть").split('|'));
        ASSERT_TRUE(room && other);
        zv::MessageBox::setTestMode(false);
        const TEnded e = terminateWhileOpen([&] {
            if (collapse) {
                w->OrgTree()->scrollToItem(room);
                QTest::mouseClick(w->OrgTree()->viewport(), Qt::LeftButton, {}, w->OrgTree()->branchSignPos(room));
            } else {
                click(w, other);
            }
        });
        expectCancelled(e, "QMessageBox");
        EXPECT_EQ(e.text, u("ВНИМАНИЕ!!!\r\nДанные о продажах не сохранены. Продолжить?"));
        EXPECT_EQ(storedSales(), 0);
    }
}

// The question of a window with unsaved changes, asked as the program ends: the signal ends
// the program, and the changes are not stored.
TEST_F(Termination, UnsavedChangesQuestionWhileTheProgramEnds)
{
    struct Case {
        const char* name;
        const char* text;
        QString stored; // counts what would be stored
    };
    const Case cases[] = {
        {"sales", "ВНИМАНИЕ!!!\r\nДанные о продажах не сохранены. Продолжить?", u("select count(*) from SELE_TICKETS")},
        {"sections", "Изменения не сохранены. Продолжить выход?",
         u("select count(*) from SECTIONS where SECTION_NAME = 'Балкон'")},
        {"ticket types", "Изменения не сохранены. Продолжить выход?",
         u("select count(*) from TICKETTYPES where TYPENAME = 'Детский'")},
    };
    forEachCase(cases, [&](const Case& c) {
        if (QLatin1String(c.name) == QLatin1String("sales")) {
            TInputSeansData* w = openSales(seancePath());
            ASSERT_NE(w, nullptr);
            w->DM().actnOneTicket->trigger();
            ASSERT_TRUE(w->ticketsModified());
        } else {
            const bool sections = QLatin1String(c.name) == QLatin1String("sections");
            (sections ? dm->actnSection : dm->actnTypeTickets)->trigger();
            settle();
            auto* grid = lastWindow()->findChild<QTableView*>();
            ASSERT_NE(grid, nullptr);
            for (QAction* a : lastWindow()->findChildren<QAction*>())
                if (a->objectName() == "actnNewSection" || a->objectName() == "actnNewType")
                    a->trigger();
            zvtest::TypeIntoCell(grid, grid->model()->rowCount() - 1, 0, sections ? u("Балкон") : u("Детский"));
        }
        zv::MessageBox::setTestMode(false);
        const TEnded e = terminateWhileOpen([&] { dm->actnExit->trigger(); });
        expectCancelled(e, "QMessageBox");
        EXPECT_EQ(e.text, u(c.text));
        EXPECT_EQ(scalar(c.stored), u("0"));
        EXPECT_TRUE(dm->childForms().isEmpty());
    });
}

// ---- the XML window ----

// With an unsent document ticked in the XML window: the question before deleting it, and the
// folder dialog of unloading it.
TEST_F(Termination, XmlWindowQuestionAndFolderDialog)
{
    exec(u("insert into XML_FILES (SEND_ID, SEANS_ID, XML_DATE, XMLNAME, XML) values "
           "(5001, 100, '2026-03-07 23:00:00', 'zvn_37_20260307_230000000.xml', 'a')"));
    const QString folder = host->programFolder() + u("/Unload");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    struct Case {
        const char* name;
        QAction* TSendDM::*action;
        const char* kind;
    };
    const Case cases[] = {{"delete", &TSendDM::actnDelXML, "QMessageBox"},
                          {"unload", &TSendDM::actnUnloadToFile, "QFileDialog"}};
    forEachCase(cases, [&](const Case& c) {
        if (&c != &cases[0]) // on a new program
            exec(u("insert into XML_FILES (SEND_ID, SEANS_ID, XML_DATE, XMLNAME, XML) values "
                   "(5001, 100, '2026-03-07 23:00:00', 'zvn_37_20260307_230000000.xml', 'a')"));
        dm->actnCreateSendXML->trigger();
        settle();
        auto* w = qobject_cast<TSendRecive*>(lastWindow());
        ASSERT_NE(w, nullptr);
        // The cinema of the document, chosen in the tree.
        QAbstractItemModel* tree = w->RecTree()->model();
        for (int r = 0; r < tree->rowCount(); ++r)
            if (tree->index(r, 0).data().toString() == u("Октябрь"))
                w->RecTree()->selectionModel()->setCurrentIndex(tree->index(r, 0),
                                                                QItemSelectionModel::ClearAndSelect);
        settle();
        ASSERT_EQ(w->sendRows()->rowCount(), 1);
        w->sendRows()->setChecked(0, true);
        QAction* action = w->DM().*c.action;
        zv::MessageBox::setTestMode(false);
        const TEnded e = terminateWhileOpen([&] { action->trigger(); }, [&](QDialog* d) {
            // The folder the operator goes to.
            if (auto* files = qobject_cast<QFileDialog*>(d))
                files->setDirectory(folder);
        });
        expectCancelled(e, c.kind);
        EXPECT_EQ(scalar(u("select count(*) from XML_FILES")), u("1"));
        EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
    });
}

} // namespace

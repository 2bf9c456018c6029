// The shell's actions open the dialogs; the runs reconnect the program's connection while
// a child window stays open on it.
#include "testdb.h"

#include "common/dialogs.h"
#include "common/settings.h"
#include "shell/dmMain.h"
#include "shell/frmBackupDB.h"
#include "shell/frmMain.h"
#include "shell/frmRestoreDB.h"
#include "shell/host.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zv;

namespace {

QString u8(const char* s)
{
    return QString::fromUtf8(s);
}

// Answers the next modal dialog: lets `work` press its buttons, then leaves it through
// "Выход".
template <class Dialog> void answerNextDialog(const std::function<void(Dialog*)>& work, bool* seen)
{
    QTimer::singleShot(0, [work, seen] {
        auto* dlg = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        *seen = true;
        // The offscreen platform does not always activate a modal dialog.
        if (dlg->lblDBName->text().isEmpty())
            dlg->FormActivate();
        work(dlg);
        dlg->btnExit->click();
    });
}

QString rows(TDatabase& db, TTransaction& tr)
{
    TQuery q(db, tr);
    q.setSQL("select ID, NAME from T order by ID");
    q.ExecQuery();
    QStringList r;
    for (; !q.eof(); q.next())
        r << q.fieldByName("ID").asString() + "=" + q.fieldByName("NAME").asString();
    tr.Commit();
    return r.join(",");
}

} // namespace

TEST(ShellActions, BackupAndRestoreWhileAChildWindowIsOpen)
{
    MessageBox::setTestMode(true);
    // The program lies beside a fresh database of its own.
    zvtest::TempDatabase t;
    t.exec("create table T (ID integer, NAME varchar(20))");
    t.exec(u8("insert into T values (1, 'один')"));
    t.db.close();
    ASSERT_TRUE(QDir(t.dir()).mkdir("Backup"));
    const QString exe = t.dir() + "/DocForge";
    TIniFile(SettingsFileName(exe)).WriteString("Database", "User", "SYSDBA");
    // The ticket grid's layout file lies beside the program, as the build puts it beside ours.
    QFile::copy(QCoreApplication::applicationDirPath() + "/Ticket.hdr", t.dir() + "/Ticket.hdr");

    THostApplication host(exe);
    auto* main = new TMain;
    host.setMainForm(main);
    auto* dm = new TMainDM(&host);
    main->setDataModule(dm);
    main->show();
    ASSERT_TRUE(dm->fibZorvena.connected());
    ASSERT_EQ(dm->fibZorvena.DBName(), t.path());

    dm->actnInput->trigger();
    ASSERT_EQ(dm->childForms().size(), 1);
    dm->trRead.StartTransaction(); // the window is reading

    QString file;
    bool seen = false;
    answerNextDialog<TBackupDB>(
        [&](TBackupDB* dlg) {
            file = dlg->edtBackupName->text();
            dlg->btnStartBackup->click();
        },
        &seen);
    dm->actnBackupDB->trigger();
    EXPECT_TRUE(seen);
    ASSERT_FALSE(file.isEmpty());
    EXPECT_TRUE(QFile::exists(file));
    ASSERT_EQ(MessageBox::shown().size(), 1u);
    EXPECT_EQ(MessageBox::shown()[0].text, u8("Резервное копирование завершено"));
    ASSERT_TRUE(dm->fibZorvena.connected());

    {
        // The query holds the data module's connection: it goes before the data module.
        TQuery change(dm->fibZorvena, dm->trWrite);
        change.setSQL(u8("update T set NAME = 'иное'"));
        ExecInWriteTransaction(change, dm->trWrite);
        ASSERT_EQ(rows(dm->fibZorvena, dm->trRead), u8("1=иное"));

        seen = false;
        answerNextDialog<TRestoreDB>(
            [&](TRestoreDB* dlg) {
                dlg->edtBackupName->setText(file);
                dlg->btnStartRestore->click();
            },
            &seen);
        dm->trRead.StartTransaction();
        dm->actnRestoreDB->trigger();
        EXPECT_TRUE(seen);
        ASSERT_EQ(MessageBox::shown().size(), 2u);
        EXPECT_EQ(MessageBox::shown()[1].text, u8("Восстановление завершено"));

        // The window is still there and the connection serves both transactions again.
        EXPECT_EQ(dm->childForms().size(), 1);
        EXPECT_EQ(main->mdiArea()->subWindowList().size(), 1);
        ASSERT_TRUE(dm->fibZorvena.connected());
        EXPECT_EQ(rows(dm->fibZorvena, dm->trRead), u8("1=один"));
        ExecInWriteTransaction(change, dm->trWrite);
        EXPECT_EQ(rows(dm->fibZorvena, dm->trRead), u8("1=иное"));
    }

    const QList<QMdiSubWindow*> left = main->mdiArea()->subWindowList(QMdiArea::CreationOrder);
    for (auto it = left.rbegin(); it != left.rend(); ++it)
        delete *it;
    delete dm;
    delete main;
}

// DocForge's real main window and data module on a fresh database, shared by the shell's
// window tests.
#pragma once

#include "common/database.h"
#include "common/dialogs.h"
#include "shell/dmMain.h"
#include "shell/frmMain.h"
#include "shell/host.h"
#include "sales/dmSalesPad.h"
#include "sales/frmSalesPad.h"
#include "sales/salesTree.h"
#include "orgtree.h"
#include "testdb.h"

#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <ostream>

// Texts in failures as text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace shelltest {

class Shell : public ::testing::Test {
protected:
    // A library adopts the first host it is given for the rest of the process, as in the
    // program: so every test shares one host and one program folder, with a fresh database.
    static THostApplication* sharedHost()
    {
        static QTemporaryDir dir;
        static THostApplication host(dir.path() + "/DocForge");
        return &host;
    }

    void start(bool withDatabase = true)
    {
        host = sharedHost();
        const QString dbFile = host->programFolder() + "/ZORVENA.FDB";
        QFile::remove(dbFile);
        if (withDatabase) {
            ASSERT_TRUE(QFile::copy(zvtest::TemplatePath(), dbFile));
            QFile::setPermissions(dbFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        // The input window's grid layout lies beside the program.
        const QString hdr = host->programFolder() + "/Ticket.hdr";
        if (!QFile::exists(hdr))
            QFile::copy(QStringLiteral(ZV_TICKET_HDR), hdr);
        zv::MessageBox::setTestMode(true);
        main = new TMain;
        host->setMainForm(main);
        dm = new TMainDM(host);
        main->setDataModule(dm);
        main->show();
        QApplication::processEvents();
    }
    void SetUp() override { start(); }
    void TearDown() override
    {
        const auto left = main->mdiArea()->subWindowList(QMdiArea::CreationOrder);
        for (auto it = left.rbegin(); it != left.rend(); ++it)
            delete *it;
        delete dm;
        delete main;
        host->setMainForm(nullptr);
        host->setOnMessage(nullptr);
    }

    QStringList menuTitles() const
    {
        QStringList titles;
        for (QAction* a : main->menuBar()->actions())
            titles << a->text();
        return titles;
    }
    QMdiSubWindow* lastWindow() const
    {
        return main->mdiArea()->subWindowList(QMdiArea::CreationOrder).last();
    }
    static void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    QString dbFile() const { return host->programFolder() + "/ZORVENA.FDB"; }
    // A statement on a connection of its own to the program's database, committed.
    void exec(const QString& sql) const { zvtest::ExecOn(dbFile(), sql); }
    // First column of the first row of a select ("" when there is none).
    QString scalar(const QString& sql) const { return zvtest::ScalarOn(dbFile(), sql); }

    // A cinema "Октябрь" with room "Зал 1" (10 x 12) and its seance 100 on 07.03.2026 at
    // 18:00, and the ticket type new sales take.
    void seedSeance() const
    {
        exec(QString::fromUtf8("insert into ORG (ORGID, OGRN, ORG_NAME, ADDRESS, EMAIL, COD_ORG, PSW, ORG_TYPE) "
                               "values (2, '1027700000002', 'Октябрь', 'ул. Ленина, 1', 'okt@x.ru', 37, 'pw', 'k')"));
        exec(QString::fromUtf8("insert into ROOMS (ROOMID, ORG_ID, ROOM_NAME, LINEX, LINEY) values (10, 2, 'Зал 1', 10, 12)"));
        exec(QString::fromUtf8("insert into SEANSES (SEANS_ID, ROOM_ID, SEANS_DATE, FILM_NAME, UD_NUMBER) values "
                               "(100, 10, '2026-03-07 18:00:00', 'Фильм', '121000111')"));
        exec(QString::fromUtf8("insert into TICKETTYPES (TYPEID, TYPENAME, PRICE, DISCOUNT) values (1, 'Взрослый', 250, 0)"));
    }
    int storedSales() const { return scalar(QStringLiteral("select count(*) from SELE_TICKETS")).toInt(); }

    static QTreeWidgetItem* node(TInputSeansData* w, const QStringList& path) { return zvtest::OrgNode(w, path); }
    static void click(TInputSeansData* w, QTreeWidgetItem* item) { zvtest::ClickOrgNode(w, item); }
    // Работа → Ввод данных, and a click on the node at `path`.
    TInputSeansData* openSales(const QStringList& path)
    {
        dm->actnInput->trigger();
        settle();
        auto* w = qobject_cast<TInputSeansData*>(lastWindow());
        if (!w)
            return nullptr;
        if (QTreeWidgetItem* n = node(w, path))
            click(w, n);
        settle();
        return w;
    }
    static QStringList seancePath()
    {
        return QString::fromUtf8("Октябрь|Зал 1|07.03.2026|18:00").split('|');
    }

    THostApplication* host = nullptr;
    TMain* main = nullptr;
    TMainDM* dm = nullptr;
};

} // namespace shelltest

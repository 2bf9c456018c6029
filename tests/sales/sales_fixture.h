// Shared set-up of the sales-input tests: a Russian desktop locale, a fresh database with a
// small business structure, a host whose program folder holds the settings file.
#pragma once

#include "common/dialogs.h"
#include "common/records.h"
#include "common/settings.h"
#include "fakehost.h"
#include "sales/ExportFunc.h"
#include "sales/frmSalesPad.h"
#include "sales/ticketsData.h"
#include "orgtree.h"
#include "testdb.h"
#include "testfiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QMdiArea>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace salestest {

using zvtest::u;

// The question asked before unsaved sales are discarded.
inline const QString kUnsavedQuestion =
    QString::fromUtf8("ВНИМАНИЕ!!!\r\nДанные о продажах не сохранены. Продолжить?");

inline QLocale Russian()
{
    return QLocale(QLocale::Russian, QLocale::Russia);
}

// The structure every window test starts with:
//   holding "Сеть" (1) > cinema "Октябрь" (2, code 37) > room "Зал 1" (10, 12 x 20)
//     > 07.03.2026 > 18:00 (seance 100), 21:30 (seance 5000000000, a non-stop seance of 2 films)
//   cinema "Ролан" (3, outside any holding) > room "Малый" (11) > 08.03.2026 > 10:00 (seance 300)
//   room "Пустой" (12) of "Ролан" without seances
class SalesDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        zv::SetUserLocale(Russian());
        sales::SetTicketLocale(Russian());
        zv::MessageBox::clearShown();
        tdb = std::make_unique<zvtest::TempDatabase>();
        exec("insert into ORG (ORGID, OGRN, ORG_NAME, ADDRESS, EMAIL, COD_ORG, PSW, ORG_TYPE) values "
             "(1, '1027700000001', 'Сеть', 'Москва', 'net@x.ru', 5, 'pw', 'h')");
        exec("insert into ORG (ORGID, OGRN, ORG_NAME, ADDRESS, EMAIL, COD_ORG, PSW, ORG_TYPE, PARENT_ORG) values "
             "(2, '1027700000002', 'Октябрь', 'ул. Ленина, 1', 'okt@x.ru', 37, 'pw', 'k', 1)");
        exec("insert into ORG (ORGID, ORG_NAME, COD_ORG, ORG_TYPE) values (3, 'Ролан', 12, 'k')");
        exec("insert into ROOMS (ROOMID, ORG_ID, ROOM_NAME, LINEX, LINEY) values (10, 2, 'Зал 1', 12, 20)");
        exec("insert into ROOMS (ROOMID, ORG_ID, ROOM_NAME, LINEX, LINEY) values (11, 3, 'Малый', 5, 10)");
        exec("insert into ROOMS (ROOMID, ORG_ID, ROOM_NAME, LINEX, LINEY) values (12, 3, 'Пустой', 5, 10)");
        exec("insert into SEANSES (SEANS_ID, ROOM_ID, SEANS_DATE, FILM_NAME, UD_NUMBER) values "
             "(100, 10, '2026-03-07 18:00:00', 'Фильм', '121000111')");
        exec("insert into SEANSES (SEANS_ID, ROOM_ID, SEANS_DATE, FILM_NAME, UD_NUMBER) values "
             "(5000000000, 10, '2026-03-07 21:30:00', 'Ночь', '')");
        exec("insert into NON_STOP_FILMS (FILMID, SEANS_ID, POS, FILM_NAME, UDNUMBER) values "
             "(1, 5000000000, 1, 'Первый', '111')");
        exec("insert into NON_STOP_FILMS (FILMID, SEANS_ID, POS, FILM_NAME, UDNUMBER) values "
             "(2, 5000000000, 2, 'Второй', '222')");
        exec("insert into SEANSES (SEANS_ID, ROOM_ID, SEANS_DATE, FILM_NAME, UD_NUMBER) values "
             "(300, 11, '2026-03-08 10:00:00', 'Утренний', '333')");
        exec("insert into TICKETTYPES (TYPEID, TYPENAME, PRICE, DISCOUNT) values (1, 'Взрослый', 250, 0)");
    }
    void TearDown() override
    {
        tdb.reset();
    }
    void exec(const char* sql) { tdb->exec(u(sql)); }
    QString scalar(const QString& sql) { return tdb->scalar(sql); }

    std::unique_ptr<zvtest::TempDatabase> tdb;
};

// A database, a host and one open sales-input window. The library adopts the first host
// it is given for the rest of the process, so every test shares one host.
class SalesWindow : public SalesDb {
protected:
    static zvtest::FakeHost* sharedHost()
    {
        static QTemporaryDir dir;
        static zvtest::FakeHost* host = new zvtest::FakeHost(dir.path() + QStringLiteral("/DocForge"));
        return host;
    }

    void SetUp() override
    {
        SalesDb::SetUp();
        zvtest::FakeHost::closed().clear();
        host = sharedHost();
        host->setClientSize(1012, 690);
        host->setOnMessage(nullptr);
        QFile::remove(settingsFile());
        // The grid's layout file lies beside the program.
        const QString hdr = sales::TicketLayoutPath(host->exeName());
        if (!QFile::exists(hdr))
            QFile::copy(QStringLiteral(ZV_TICKET_HDR), hdr);
    }
    void TearDown() override
    {
        QList<QMdiSubWindow*> open = host->mdiArea()->subWindowList(QMdiArea::CreationOrder);
        while (!open.isEmpty())
            delete open.takeLast();
        flush();
        QFile::remove(settingsFile());
        SalesDb::TearDown();
    }
    static void flush()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QString settingsFile() const { return zv::SettingsFileName(host->exeName()); }

    TInputSeansData* open()
    {
        const TWindowRef ref = CreateChildSalesPad(host, &zvtest::FakeHost::ChildClosed, &tdb->db, &tdb->trRead,
                                                   &tdb->trWrite);
        auto* w = qobject_cast<TInputSeansData*>(TChildWindow::fromRef(ref));
        host->mdiArea()->setActiveSubWindow(w);
        flush();
        return w;
    }

    static QTreeWidgetItem* node(TInputSeansData* w, const QStringList& path) { return zvtest::OrgNode(w, path); }
    static void click(TInputSeansData* w, QTreeWidgetItem* item) { zvtest::ClickOrgNode(w, item); }
    static void clickBranchSign(TInputSeansData* w, QTreeWidgetItem* item)
    {
        w->OrgTree()->scrollToItem(item);
        QTest::mouseClick(w->OrgTree()->viewport(), Qt::LeftButton, {}, w->OrgTree()->branchSignPos(item));
    }

    zvtest::FakeHost* host = nullptr;
};

} // namespace salestest

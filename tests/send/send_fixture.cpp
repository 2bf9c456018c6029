#include "send_fixture.h"

#include "common/contract.h"

#include <QApplication>
#include <QDir>
#include <QFile>

extern "C" TWindowRef CreateChildPostPad(IHostApplication*, TCallBackProc, zv::TDatabase*,
                                         zv::TTransaction*, zv::TTransaction*);

namespace sendtest {

QString ProgramDir()
{
    static QTemporaryDir dir;
    return dir.path();
}

void SeedBusiness(zvtest::TempDatabase& d)
{
    const char* rows[] = {
        "insert into ORG (ORGID, OGRN, ORG_NAME, ADDRESS, EMAIL, COD_ORG, PSW, ORG_TYPE) values "
        "(10, '1027700000001', 'Киносеть Север', 'Мурманск', 'north@example.org', 77, 'pw77', 'h')",
        "insert into ORG (ORGID, OGRN, ORG_NAME, ADDRESS, EMAIL, COD_ORG, PSW, ORG_TYPE, PARENT_ORG) "
        "values (11, '1027700000002', 'Кинотеатр в сети', 'Апатиты', 'net@example.org', 7, 'pw7', 'k', 10)",
        "insert into ORG (ORGID, OGRN, ORG_NAME, ADDRESS, EMAIL, COD_ORG, PSW, ORG_TYPE) values "
        "(20, '1027700000003', 'Одиночный', 'Кировск', 'free@example.org', 9, 'pw9', 'k')",
        "insert into ROOMS (ROOMID, ORG_ID, ROOM_NAME, LINEX, LINEY) values (100, 11, 'Большой', 10, 20)",
        "insert into ROOMS (ROOMID, ORG_ID, ROOM_NAME, LINEX, LINEY) values (200, 20, 'Малый', 5, 6)",
        "insert into SEANSES (SEANS_ID, ROOM_ID, SEANS_DATE, FILM_NAME, UD_NUMBER) values "
        "(1000, 100, '2026-03-05 18:30:00', 'Фильм А', '111000111')",
        "insert into SEANSES (SEANS_ID, ROOM_ID, SEANS_DATE, FILM_NAME, UD_NUMBER) values "
        "(1001, 100, '2026-03-06 12:00:00', 'Фильм Б', '222000222')",
        "insert into SEANSES (SEANS_ID, ROOM_ID, SEANS_DATE, FILM_NAME, UD_NUMBER) values "
        "(2000, 200, '2026-03-05 20:15:00', 'Ночь кино', '')",
        "insert into NON_STOP_FILMS (FILMID, SEANS_ID, POS, FILM_NAME, UDNUMBER) values "
        "(1, 2000, 1, 'Первый', 'N1')",
        "insert into NON_STOP_FILMS (FILMID, SEANS_ID, POS, FILM_NAME, UDNUMBER) values "
        "(2, 2000, 2, 'Второй', 'N2')",
        "insert into XML_FILES (SEND_ID, SEANS_ID, XML_DATE, XMLNAME, XML) values "
        "(5001, 1000, '2026-03-05 23:00:01.250', 'zvn_7_20260305_230001250.xml', 'a')",
        "insert into XML_FILES (SEND_ID, SEANS_ID, XML_DATE, XMLNAME, XML, SEND_DATE, RESULT_DATE) "
        "values (5002, 1000, '2026-03-05 22:00:00', 'zvn_7_20260305_220000000.xml', 'b', "
        "'2026-03-05 22:10:00', '2026-03-05 22:10:05')",
        "insert into XML_FILES (SEND_ID, SEANS_ID, XML_DATE, XMLNAME, XML, SEND_DATE, RESULT_DATE, "
        "ERR_COUNT) values (5003, 1001, '2026-03-06 22:00:00', 'zvn_7_20260306_220000000.xml', 'c', "
        "'2026-03-06 22:10:00', '2026-03-06 22:10:05', 2)",
        "insert into XML_FILES (SEND_ID, SEANS_ID, XML_DATE, XMLNAME, XML) values "
        "(5004, 2000, '2026-03-05 23:30:00', 'zvn_9_20260305_233000000.xml', 'd')",
    };
    for (const char* sql : rows)
        d.exec(QString::fromUtf8(sql));
}

void SendTest::SetUp()
{
    // The tests' server on 127.0.0.1 is reached directly, whatever proxy the machine has.
    qputenv("no_proxy", "127.0.0.1");
    qputenv("NO_PROXY", "127.0.0.1");
    postpad::SetUserLocale(Russian());
    zv::MessageBox::clearShown();
    zvtest::FakeHost::closed().clear();
    static zvtest::FakeHost* shared = new zvtest::FakeHost(ProgramDir() + QStringLiteral("/DocForge"));
    host = shared;
    host->setClientSize(1280, 900);
    host->setOnMessage(nullptr);
    QFile::remove(settings());
    tdb = std::make_unique<zvtest::TempDatabase>();
    SeedBusiness(*tdb);
}

void SendTest::TearDown()
{
    QList<QMdiSubWindow*> open = host->mdiArea()->subWindowList(QMdiArea::CreationOrder);
    while (!open.isEmpty())
        delete open.takeLast();
    flushDeletes();
    tdb.reset();
}

QString SendTest::settings() const
{
    return ProgramDir() + QStringLiteral("/DocForge.ini");
}

TSendRecive* SendTest::open()
{
    const TWindowRef ref = CreateChildPostPad(host, &zvtest::FakeHost::ChildClosed, &tdb->db,
                                              &tdb->trRead, &tdb->trWrite);
    return qobject_cast<TSendRecive*>(TChildWindow::fromRef(ref));
}

void SendTest::activate(TSendRecive* w)
{
    host->mdiArea()->setActiveSubWindow(w);
    QCoreApplication::processEvents();
}

} // namespace sendtest

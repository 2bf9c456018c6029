// A fresh database per test, with helpers that count rows and make the structure.
#pragma once

#include "common/dialogs.h"
#include "sales/salesEditData.h"
#include "testdb.h"
#include "testfiles.h"

#include <gtest/gtest.h>
#include <memory>

namespace dlgtest {

using zvtest::u;

// Each test gets a new TempDatabase in SetUp, and TearDown destroys it. Recorded message boxes are
// cleared first, so a test sees only the messages it caused itself.
class DbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zv::MessageBox::clearShown();
        tdb = std::make_unique<zvtest::TempDatabase>();
    }
    void TearDown() override { tdb.reset(); }

    zv::TDatabase& db() { return tdb->db; }
    zv::TTransaction& trRead() { return tdb->trRead; }
    zv::TTransaction& trWrite() { return tdb->trWrite; }
    // QString::toInt returns 0 when the text is not a number, so a failed query reads as a count
    // of zero.
    int count(const QString& sql) { return tdb->scalar(sql).toInt(); }
    QString scalar(const QString& sql) { return tdb->scalar(sql); }

    // Every field is fixed except the name and the code, which defaults to 1.
    static sales::TOrgValues Org(const char* name, std::int32_t code = 1)
    {
        sales::TOrgValues v;
        v.OGRN = u("1027700000000");
        v.Cod = code;
        v.Mail = u("k@mail.ru");
        v.Password = u("pw");
        v.OrgName = u(name);
        v.Address = u("Москва");
        return v;
    }
    // holding and cinema differ only in the kind string passed to InsertOrg. A holding always gets
    // parent -1, and a cinema takes -1 unless a parent is given.
    std::int32_t holding(const char* name)
    {
        return sales::InsertOrg(db(), trWrite(), Org(name), u("h"), -1);
    }
    std::int32_t cinema(const char* name, std::int32_t parent = -1)
    {
        return sales::InsertOrg(db(), trWrite(), Org(name), u("k"), parent);
    }
    std::int32_t room(std::int32_t org, const char* name = "Зал", int x = 10, int y = 20)
    {
        // x and y are cast to 16-bit integers to fit TRoomValues.
        return sales::InsertRoom(db(), trWrite(), org,
                                 sales::TRoomValues{u(name), static_cast<std::int16_t>(x),
                                                    static_cast<std::int16_t>(y)});
    }
    std::int64_t seans(std::int32_t roomId, zv::TDateTime when, const char* film = "Фильм")
    {
        sales::TNewSeansValues v;
        v.SeansDate = when;
        v.FilmName = u(film);
        v.UDNumber = u("0");
        return sales::InsertSeans(db(), trWrite(), roomId, v);
    }
    // A sale of the seance, and a stored document with one server result holding it.
    void saleAndDocument(std::int64_t seansId, const QString& xmlName)
    {
        // INS_NEW_TICKET needs a ticket type, so one is inserted only when the table is empty. The
        // lowest TYPEID and SECTION_ID are then used.
        if (count(QStringLiteral("select count(*) from TICKETTYPES")) == 0)
            tdb->exec(QStringLiteral(
                "insert into TICKETTYPES (TYPENAME, PRICE, DISCOUNT) values ('Полный', 100, 0)"));
        const QString type = scalar(QStringLiteral("select min(TYPEID) from TICKETTYPES"));
        const QString section = scalar(QStringLiteral("select min(SECTION_ID) from SECTIONS"));
        tdb->exec(QStringLiteral("execute procedure INS_NEW_TICKET (1, 1, 100, %1, 0, "
                                 "current_timestamp, %2, %3, '', '')")
                      .arg(type)
                      .arg(seansId)
                      .arg(section));
        tdb->exec(QStringLiteral("execute procedure INS_NEW_XML (%1, current_timestamp, '%2', null)")
                      .arg(seansId)
                      .arg(xmlName));
        // The document's SEND_ID is looked up by its XMLNAME, then the server result is attached
        // to that document.
        const QString sendId =
            scalar(QStringLiteral("select SEND_ID from XML_FILES where XMLNAME = '%1'").arg(xmlName));
        tdb->exec(QStringLiteral("execute procedure INS_NEW_RESULT (1, 'ошибка', '%1', %2)")
                      .arg(xmlName, sendId));
    }

    std::unique_ptr<zvtest::TempDatabase> tdb;
};

} // namespace dlgtest

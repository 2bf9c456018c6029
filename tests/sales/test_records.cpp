#include "common/records.h"
#include "testdb.h"
#include "testfiles.h"

#include <gtest/gtest.h>

using zvtest::u;

namespace {

QLocale Russian()
{
    return QLocale(QLocale::Russian, QLocale::Russia);
}

} // namespace

TEST(Cp1251Cut, CutsToTheFieldLengthInBytes)
{
    struct Case {
        QString text;
        int max;
        QString expected;
    };
    const QString longName = QString(160, QChar(0x0416)); // Ж
    const Case cases[] = {
        {longName, zv::RecLen::OrgName, QString(150, QChar(0x0416))},
        {u("Кино"), 8, u("Кино")},
        {u("Зал №1 «Большой»"), 20, u("Зал №1 «Большой»")},
        {u("日本"), 5, u("??")},
        {u("a😀b"), 3, u("a?b")},      // a surrogate pair is one character
        {u("a😀b"), 2, u("a?")},
        {u("ΩЖ"), 2, u("?Ж")},
        {QString(), 5, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zv::AnsiCut(c.text, c.max), c.expected) << c.text.toStdString();
}

TEST(Cp1251Cut, RoundTripsEveryByteOfTheCodePage)
{
    QByteArray all;
    for (int b = 1; b < 256; ++b)
        if (b != 0x98) // the one byte without a character
            all.append(static_cast<char>(b));
    EXPECT_EQ(zv::ToCp1251(zv::FromCp1251(all)), all);
    EXPECT_EQ(zv::ToCp1251(u("Ёё№")), QByteArray("\xA8\xB8\xB9"));
}

TEST(FixedAmount, TwoDecimalsPaddedToTheWidthWithTheLocalesPoint)
{
    struct Case {
        double value;
        int width;
        const char* point;
        const char* expected;
    };
    const Case cases[] = {
        {150, 4, ",", "150,00"},       {0, 4, ",", "0,00"},          {-12.5, 4, ",", "-12,50"},
        {0.125, 4, ".", "0.12"},       {0.375, 4, ".", "0.38"},      {2.675, 4, ".", "2.67"},
        {1.005, 7, ".", "   1.00"},    {-0.004, 4, ",", "-0,00"},    {12.5, 7, ".", "  12.50"},
        {5, 0, ",", "5,00"},           {1e15, 4, ",", "1000000000000000,00"},
        {999.995, 4, "<>", "1000<>00"}, {99.999, 1, ",", "100,00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zv::FormatFixed2(c.value, c.width, QString::fromUtf8(c.point)), u(c.expected))
            << c.value << " " << c.width;
}

TEST(DayText, UsesTheLocalesShortDateWithAFourDigitYear)
{
    const zv::TDateTime day = zv::EncodeDateTime(2026, 3, 7, 15, 30);
    EXPECT_EQ(zv::ShortDateText(day, Russian()), u("07.03.2026"));
    EXPECT_EQ(zv::ShortDateText(day, QLocale::c()), u("07.03.2026"));
    EXPECT_EQ(zv::ShortDateText(day, QLocale(QLocale::English, QLocale::UnitedStates)), u("3/7/2026"));
    EXPECT_EQ(zv::TimeText(day, Russian()), u("15:30"));
}

class RecordFill : public ::testing::Test {
protected:
    zvtest::TempDatabase tdb;

    template <class F>
    void read(const QString& sql, F f)
    {
        zv::TQuery q(tdb.db, tdb.trRead);
        q.setSQL(sql);
        tdb.trRead.StartTransaction();
        q.ExecQuery();
        for (; !q.eof(); q.next())
            f(q);
        q.close();
        tdb.trRead.Rollback();
    }
};

TEST_F(RecordFill, OrganisationsRoomsDaysAndSeancesFromTheirLists)
{
    const QString name160 = QString(160, QChar(0x0416));
    tdb.exec(u("insert into ORG (ORGID, OGRN, ORG_NAME, ADDRESS, EMAIL, COD_ORG, PSW, ORG_TYPE) "
               "values (7, '1027700000001', '%1', 'ул. Ленина, 1', 'k@x.ru', 37, 'pw', 'h')").arg(name160));
    tdb.exec(u("insert into ORG (ORGID, ORG_NAME, ORG_TYPE, PARENT_ORG, COD_ORG) values (8, 'Октябрь', 'K', 7, 12)"));
    tdb.exec(u("insert into ROOMS (ROOMID, ORG_ID, ROOM_NAME, LINEX, LINEY) values (3, 8, 'Большой зал кинотеатра', 12, 20)"));
    tdb.exec(u("insert into SEANSES (SEANS_ID, ROOM_ID, SEANS_DATE, FILM_NAME, UD_NUMBER) "
               "values (5000000000, 3, '2026-03-07 18:00:00', 'Ночной сеанс', '')"));
    tdb.exec(u("insert into NON_STOP_FILMS (FILMID, SEANS_ID, POS, FILM_NAME, UDNUMBER) values (1, 5000000000, 1, 'Первый', '111')"));
    tdb.exec(u("insert into NON_STOP_FILMS (FILMID, SEANS_ID, POS, FILM_NAME, UDNUMBER) values (2, 5000000000, 2, 'Второй', '222')"));

    std::vector<zv::TOrgRec> orgs;
    read(u("select %1 from GET_ORG_LIST").arg(QLatin1String(zv::kOrgColumns)),
         [&](const zv::TQuery& q) { orgs.push_back(zv::OrgRecFromRow(q)); });
    ASSERT_EQ(orgs.size(), 1u);
    EXPECT_EQ(orgs[0].OrgID, 7);
    EXPECT_EQ(orgs[0].OrgName, QString(150, QChar(0x0416)));
    EXPECT_EQ(orgs[0].Cod, 37);
    EXPECT_EQ(orgs[0].ParentID, -1);
    EXPECT_TRUE(orgs[0].isHolding());

    read(u("select %1 from GET_ORGS_ON_HOLDING(7)").arg(QLatin1String(zv::kOrgColumns)),
         [&](const zv::TQuery& q) { orgs.push_back(zv::OrgRecFromRow(q)); });
    ASSERT_EQ(orgs.size(), 2u);
    EXPECT_EQ(orgs[1].ParentID, 7);
    EXPECT_FALSE(orgs[1].isHolding()); // "K" is a cinema

    std::vector<zv::TRoomRec> rooms;
    read(u("select ROOM_ID, ROOM_NAME, LINEX, LINEY, PLACES, SEANSES from GET_ROOMS_ON_ORG where ORG_ID = 8"),
         [&](const zv::TQuery& q) { rooms.push_back(zv::RoomRecFromRow(q)); });
    ASSERT_EQ(rooms.size(), 1u);
    EXPECT_EQ(rooms[0].RoomName, u("Большой зал кинотеат")); // 20 bytes
    EXPECT_EQ(rooms[0].Places, 240);

    std::vector<zv::TDateRec> days;
    read(u("select ROOM_ID, PROKAT_DAY from GET_DATE_LIST where ROOM_ID = 3"),
         [&](const zv::TQuery& q) { days.push_back(zv::DateRecFromRow(q)); });
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days[0].SeansDate, zv::EncodeDateTime(2026, 3, 7));

    std::vector<zv::TSeansRec> seanses;
    read(u("select SEANS_ID, FILM_NAME, UD_NUMBER, SEANS_DATE, TOTAL_TICKETS, ANNUL_TICKETS, TOTAL_SUM, "
           "DISCOUNT_SUM, FILM_COUNT from GET_FILMS_ON_ROOM where ROOM_ID = 3"),
         [&](const zv::TQuery& q) {
             seanses.push_back(zv::SeansRecFromRow(q));
             seanses.back().NonStop = std::make_shared<zv::TNonStopList>(
                 zv::ReadNonStopFilms(tdb.db, tdb.trRead, seanses.back().SeansID));
         });
    ASSERT_EQ(seanses.size(), 1u);
    EXPECT_EQ(seanses[0].SeansID, 5000000000LL);
    EXPECT_EQ(seanses[0].SeansDate, seanses[0].SeansTime);
    EXPECT_EQ(seanses[0].FilmCount, 2);
    ASSERT_EQ(seanses[0].NonStop->size(), 2u);
    EXPECT_EQ((*seanses[0].NonStop)[1].FilmName, u("Второй"));
}

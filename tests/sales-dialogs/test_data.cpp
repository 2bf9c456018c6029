// The changes against a real database: what is stored, what a deletion takes with it.
#include "dlg_fixture.h"

using namespace sales;
using dlgtest::u;

namespace {

class EditData : public dlgtest::DbTest {};

// At builds a timestamp on day d of March 2010 at h:m with zero seconds, so the seances below
// differ only by day and clock; for example, At(5, 18, 30) is 5 March 2010 18:30.
zv::TDateTime At(int d, int h, int m = 0)
{
    return zv::EncodeDateTime(2010, 3, d, h, m);
}

} // namespace

// An org inserted with type "h" keeps its full name, type and code, and a cinema created under it
// appears in GET_ORGS_ON_HOLDING but not in GET_ORG_LIST. A cinema created without a holding
// appears in GET_ORG_LIST with parent -1.
TEST_F(EditData, NewHoldingAndCinemaStoreTheFullTexts)
{
    TOrgValues v = Org("x");
    // A 200-character non-Latin name checks that the whole text comes back unshortened.
    v.OrgName = QString(200, QChar(u'Ж'));
    v.Cod = 4321;
    // InsertOrg returns the new ORGID, which must be positive; the type string is stored as given
    // in ORG_TYPE, and the numeric code reads back as text.
    const std::int32_t h = InsertOrg(db(), trWrite(), v, u("h"), -1);
    EXPECT_GT(h, 0);
    EXPECT_EQ(scalar(QStringLiteral("select ORG_NAME from ORG where ORGID = %1").arg(h)), v.OrgName);
    EXPECT_EQ(scalar(QStringLiteral("select ORG_TYPE from ORG where ORGID = %1").arg(h)), u("h"));
    EXPECT_EQ(scalar(QStringLiteral("select COD_ORG from ORG where ORGID = %1").arg(h)), u("4321"));

    const std::int32_t c = cinema("Ромашка", h);
    EXPECT_EQ(scalar(QStringLiteral("select PARENT_ORG from GET_ORGS_ON_HOLDING(%1)").arg(h)), QString::number(h));
    EXPECT_EQ(scalar(QStringLiteral("select ORG_ID from GET_ORGS_ON_HOLDING(%1)").arg(h)), QString::number(c));
    // A zero count shows that a cinema inside a holding is left out of GET_ORG_LIST.
    EXPECT_EQ(count(QStringLiteral("select count(*) from GET_ORG_LIST where ORG_ID = %1").arg(c)), 0);
    const std::int32_t root = cinema("Одинокий");
    EXPECT_EQ(scalar(QStringLiteral("select PARENT_ORG from GET_ORG_LIST where ORG_ID = %1").arg(root)), u("-1"));
}

// UpdateOrg rewrites the edited values of cinema c, but its ORG_TYPE stays 'k' and its PARENT_ORG
// stays the holding h.
TEST_F(EditData, UpdateReplacesSixValuesAndKeepsTypeAndHolding)
{
    const std::int32_t h = holding("Сеть");
    const std::int32_t c = cinema("Ромашка", h);
    TOrgValues v = Org("Лютик", 77);
    // An empty e-mail must be written as empty, which shows as two adjacent bars in the joined
    // string below.
    v.Mail.clear();
    // A 300-character address is compared by char_length, so a cut value would fail even if its
    // start matched.
    v.Address = QString(300, QLatin1Char('a'));
    UpdateOrg(db(), trWrite(), c, v);
    EXPECT_EQ(scalar(QStringLiteral("select ORG_NAME||'|'||COD_ORG||'|'||EMAIL||'|'||ORG_TYPE||'|'||PARENT_ORG "
                                    "from ORG where ORGID = %1").arg(c)),
              u("Лютик|77||k|%1").arg(h));
    EXPECT_EQ(scalar(QStringLiteral("select char_length(ADDRESS) from ORG where ORGID = %1").arg(c)), u("300"));
}

// A nine-character password makes the database refuse the insert. InsertOrg must raise
// zv::TFbError, leave the write transaction closed and leave no row behind.
TEST_F(EditData, DatabaseRefusalIsRaisedAndRolledBack)
{
    TOrgValues v = Org("x");
    v.Password = u("123456789"); // longer than the column
    EXPECT_THROW(InsertOrg(db(), trWrite(), v, u("h"), -1), zv::TFbError);
    EXPECT_FALSE(trWrite().active());
    EXPECT_EQ(count(QStringLiteral("select count(*) from ORG")), 0);
}

// Deleting a holding removes both of its cinemas and, below them, their rooms, seances, sales and
// XML documents. The unrelated cinema `other` keeps exactly one row in each table, so every count
// of 1 is its own row.
TEST_F(EditData, DeletingAHoldingTakesItsCinemasAndEverythingBelow)
{
    const std::int32_t h = holding("Сеть");
    const std::int32_t c1 = cinema("Первый", h);
    const std::int32_t c2 = cinema("Второй", h);
    const std::int32_t other = cinema("Чужой");
    // Only s1 gets a sale and a document; the seance in c2 has none, so the cascade is also
    // exercised on a seance without sales.
    const std::int64_t s1 = seans(room(c1), At(5, 18));
    seans(room(c2), At(6, 18));
    const std::int64_t kept = seans(room(other), At(5, 18));
    saleAndDocument(s1, u("a.xml"));
    saleAndDocument(kept, u("b.xml"));

    DeleteOrg(db(), trWrite(), h);
    EXPECT_EQ(count(QStringLiteral("select count(*) from ORG")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from ROOMS")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from SEANSES")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from SELE_TICKETS")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from XML_FILES")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from XML_RESULTS")), 1);
    // The one seance left must be the one in the unrelated cinema.
    EXPECT_EQ(scalar(QStringLiteral("select SEANS_ID from SEANSES")), QString::number(kept));
}

// Deleting a cinema removes its seances, but the holding row above it stays.
TEST_F(EditData, DeletingACinemaKeepsItsHolding)
{
    const std::int32_t h = holding("Сеть");
    const std::int32_t c = cinema("Первый", h);
    seans(room(c), At(5, 18));
    DeleteOrg(db(), trWrite(), c);
    EXPECT_EQ(count(QStringLiteral("select count(*) from ORG where ORGID = %1").arg(h)), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from SEANSES")), 0);
}

// ReadHoldingList returns the holdings ordered by name, not by creation: "Бета" is created first,
// yet "Альфа" comes first. The ordinary cinema is not listed, and the read transaction is closed
// again afterwards.
TEST_F(EditData, HoldingListAndMembership)
{
    const std::int32_t b = holding("Бета");
    const std::int32_t a = holding("Альфа");
    const std::int32_t c = cinema("Ромашка");
    const std::vector<THoldingItem> list = ReadHoldingList(db(), trRead());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].OrgID, a);
    EXPECT_EQ(list[0].OrgName, u("Альфа"));
    EXPECT_EQ(list[1].OrgID, b);
    EXPECT_FALSE(trRead().active());

    // IncludeToHolding moves c under b, so it leaves GET_ORG_LIST. ExcludeFromHolding then brings
    // it back there with parent -1.
    IncludeToHolding(db(), trWrite(), c, b);
    EXPECT_EQ(count(QStringLiteral("select count(*) from GET_ORGS_ON_HOLDING(%1) where ORG_ID = %2").arg(b).arg(c)), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from GET_ORG_LIST where ORG_ID = %1").arg(c)), 0);
    ExcludeFromHolding(db(), trWrite(), c);
    EXPECT_EQ(scalar(QStringLiteral("select PARENT_ORG from GET_ORG_LIST where ORG_ID = %1").arg(c)), u("-1"));
    // A holding is never put into another.
    EXPECT_THROW(IncludeToHolding(db(), trWrite(), a, b), zv::TFbError);
}

// PLACES is derived from the two counts: 50 rows by 50 seats gives 2500. The 30-character name
// must come back whole.
TEST_F(EditData, RoomsStoreFullNameAndCounts)
{
    const std::int32_t c = cinema("Ромашка");
    const QString longName = QString(30, QChar(u'З'));
    const std::int32_t r = InsertRoom(db(), trWrite(), c, TRoomValues{longName, 50, 50});
    EXPECT_EQ(scalar(QStringLiteral("select ROOM_NAME||'|'||PLACES from GET_ROOMS_ON_ORG where ROOM_ID = %1").arg(r)),
              longName + u("|2500"));
    // UpdateRoom takes the owning org as its last argument, and the view still reports ORG_ID c
    // afterwards.
    UpdateRoom(db(), trWrite(), r, TRoomValues{u("Малый"), 5, 6}, c);
    EXPECT_EQ(scalar(QStringLiteral("select ROOM_NAME||'|'||LINEX||'|'||LINEY||'|'||ORG_ID from GET_ROOMS_ON_ORG "
                                    "where ROOM_ID = %1").arg(r)),
              u("Малый|5|6|%1").arg(c));
    const std::int64_t s = seans(r, At(5, 18));
    saleAndDocument(s, u("a.xml"));
    // DeleteRoom cascades through the room's seance to its sale and its XML result.
    DeleteRoom(db(), trWrite(), r);
    EXPECT_EQ(count(QStringLiteral("select count(*) from ROOMS")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from SEANSES")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from SELE_TICKETS")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from XML_RESULTS")), 0);
}

// An ordinary seance stores the film with FILM_COUNT 0, and any ListFilms text is not stored as
// films.
TEST_F(EditData, OrdinarySeance)
{
    const std::int32_t r = room(cinema("Ромашка"));
    TNewSeansValues v;
    v.SeansDate = At(5, 18, 30);
    v.FilmName = u("Аватар");
    v.UDNumber = u("0");
    v.ListFilms = u("ignored"); // an ordinary seance passes no lists
    const std::int64_t id = InsertSeans(db(), trWrite(), r, v);
    EXPECT_EQ(scalar(QStringLiteral("select FILM_NAME||'|'||UD_NUMBER||'|'||FILM_COUNT from GET_FILMS_ON_ROOM "
                                    "where SEANS_ID = %1").arg(id)),
              u("Аватар|0|0"));
    // PROKAT_DAY reads as dd.mm.yyyy followed by a time, so left(10) keeps only the date; the
    // 18:30 seance on the 5th gives "05.03.2010".
    EXPECT_EQ(scalar(QStringLiteral("select PROKAT_DAY from GET_DATE_LIST where ROOM_ID = %1").arg(r)).left(10),
              u("05.03.2010"));
}

// CheckNewSeans turns the dialog input into insert values and returns false when it finds nothing
// wrong. The films are stored in the order given, not sorted, and an empty certificate stays
// empty.
TEST_F(EditData, NonStopSeanceWithThreeFilmsInOrder)
{
    const std::int32_t r = room(cinema("Ромашка"));
    TNewSeansInput in;
    in.kind = 1;
    in.filmName = u("Ночь кино");
    in.seansDate = At(5, 22);
    // Each film is {ID, name, certificate}; -1 is the ID a newly added grid row also carries.
    in.films = {{-1, u("Бета"), u("2")}, {-1, u("Альфа"), u("1")}, {-1, u("Гамма"), u("")}};
    TNewSeansValues v;
    ASSERT_FALSE(CheckNewSeans(in, v));
    const std::int64_t id = InsertSeans(db(), trWrite(), r, v);
    EXPECT_EQ(scalar(QStringLiteral("select FILM_NAME||'|'||UD_NUMBER||'|'||FILM_COUNT from GET_FILMS_ON_ROOM "
                                    "where SEANS_ID = %1").arg(id)),
              u("Ночь кино|0|3"));
    // ReadNonStopFilms expects the caller to open the read transaction, so the test opens it and
    // closes it around the call.
    trRead().setActive(true);
    const zv::TNonStopList films = zv::ReadNonStopFilms(db(), trRead(), id);
    trRead().setActive(false);
    ASSERT_EQ(films.size(), 3u);
    EXPECT_EQ(films[0].FilmName, u("Бета"));
    EXPECT_EQ(films[0].PUNumber, u("2"));
    EXPECT_EQ(films[1].FilmName, u("Альфа"));
    EXPECT_EQ(films[2].FilmName, u("Гамма"));
    EXPECT_EQ(films[2].PUNumber, u(""));
}

// Restarting the generator at 5000000000, above 2^32 = 4294967296, makes every new seance ID too
// big for 32 bits. DeleteSeans must then remove exactly a and leave b.
TEST_F(EditData, SeanceIdentifiersBeyond32Bits)
{
    tdb->exec(QStringLiteral("alter sequence GEN_SEANSES restart with 5000000000"));
    const std::int32_t r = room(cinema("Ромашка"));
    const std::int64_t a = seans(r, At(5, 18));
    const std::int64_t b = seans(r, At(5, 20));
    EXPECT_GT(a, std::int64_t(1) << 32);
    DeleteSeans(db(), trWrite(), a);
    EXPECT_EQ(scalar(QStringLiteral("select SEANS_ID from SEANSES")), QString::number(b));
}

// Only the deleted seance's sale and document go; the other seance keeps one of each.
TEST_F(EditData, DeletingASeanceRemovesItsSalesAndDocuments)
{
    const std::int32_t r = room(cinema("Ромашка"));
    const std::int64_t gone = seans(r, At(5, 18));
    const std::int64_t kept = seans(r, At(5, 20));
    saleAndDocument(gone, u("a.xml"));
    saleAndDocument(kept, u("b.xml"));
    DeleteSeans(db(), trWrite(), gone);
    EXPECT_EQ(count(QStringLiteral("select count(*) from SEANSES")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from SELE_TICKETS where SEANS_ID = %1").arg(gone)), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from XML_FILES")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from XML_RESULTS")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from SELE_TICKETS")), 1);
}

// Four seances lie around the day's edges in room r, and one more lies in another room on the same
// day. Only r's seances on the 5th (at 00:00 and at the last millisecond) are removed, together
// with their sales and documents.
TEST_F(EditData, DeletingADayTakesThatDayOfThatRoomOnly)
{
    const std::int32_t c = cinema("Ромашка");
    const std::int32_t r = room(c);
    const std::int32_t other = room(c, "Второй");
    const std::int64_t first = seans(r, At(5, 0, 0));
    // The last millisecond of the day, 23:59:59.999, must still count as part of that day.
    const std::int64_t last = seans(r, zv::EncodeDateTime(2010, 3, 5, 23, 59, 59, 999));
    seans(r, At(4, 23, 59));
    seans(r, At(6, 0, 0));
    seans(other, At(5, 12));
    saleAndDocument(first, u("a.xml"));
    saleAndDocument(last, u("b.xml"));
    // Any time of the day names the whole day.
    DeleteSeansesPerDay(db(), trWrite(), r, At(5, 14, 45));
    EXPECT_EQ(count(QStringLiteral("select count(*) from SEANSES where ROOM_ID = %1").arg(r)), 2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from SEANSES where ROOM_ID = %1").arg(other)), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from SELE_TICKETS")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from XML_FILES")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from XML_RESULTS")), 0);
}

// DayStart and DayEnd give dd.MM.yyyy HH:mm:ss.zzz literals for the first and last millisecond of
// the given day, whatever its time of day.
TEST(DayBounds, TimestampLiteralsOfTheDay)
{
    EXPECT_EQ(DayStart(zv::EncodeDateTime(2010, 3, 5, 17, 20)), u("05.03.2010 00:00:00.000"));
    EXPECT_EQ(DayEnd(zv::EncodeDateTime(2010, 3, 5)), u("05.03.2010 23:59:59.999"));
}

#include "sales/salesData.h"

#include "common/database.h"
#include "common/settings.h"

namespace sales {

bool IsKnownPair(int depth, int kind)
{
    if (kind < nkHolding || kind > nkSeans)
        return false;
    // Holding branch: depth == kind. Root-cinema branch: depth == kind - 1.
    return depth == kind || (kind >= nkCinema && depth == kind - 1);
}

TExpandLoad ExpandLoadFor(int depth, int kind)
{
    if (!IsKnownPair(depth, kind))
        return TExpandLoad::None;
    switch (kind) {
    case nkHolding:
        return TExpandLoad::HoldingOrgs;
    case nkCinema:
        return TExpandLoad::RoomList;
    case nkRoom:
        return TExpandLoad::DateList;
    case nkDay:
        return TExpandLoad::SeansList;
    case nkSeans:
        return TExpandLoad::Tickets;
    default:
        return TExpandLoad::None;
    }
}

TCardPlan CardPlanFor(int depth, int kind)
{
    TCardPlan p;
    if (!IsKnownPair(depth, kind))
        return p;
    // Levels up from the node to each card's node: the kind of the card's node is known, so
    // it lies kind - cardKind levels up; the holding card is filled only in a holding's
    // branch (depth == kind).
    const bool inHolding = depth == kind;
    if (inHolding)
        p.holding = kind - nkHolding;
    if (kind >= nkCinema)
        p.org = kind - nkCinema;
    if (kind >= nkRoom)
        p.room = kind - nkRoom;
    if (kind == nkSeans)
        p.seans = 0;
    return p;
}

TReadScope::TReadScope(zv::TTransaction& tr) : FTr(tr), FOwn(!tr.active())
{
    FTr.StartTransaction();
}

TReadScope::~TReadScope()
{
    if (!FOwn)
        return;
    try {
        FTr.setActive(false);
    } catch (...) {
    }
}

namespace {

// `open` resolves the columns once the query is open and gives back what reads one row.
template <class F> void eachRow(zv::TDatabase& db, zv::TTransaction& tr, const QString& sql, F&& open)
{
    TReadScope scope(tr);
    zv::TQuery q(db, tr);
    q.setSQL(sql);
    q.ExecQuery();
    auto readRow = open(q);
    for (; !q.eof(); q.next())
        readRow();
    q.close();
}

void readOrgs(zv::TDatabase& db, zv::TTransaction& tr, const QString& source,
              const std::function<void(zv::TOrgRec&&, int)>& row)
{
    eachRow(db, tr, QStringLiteral("select %1 from %2").arg(QLatin1String(zv::kOrgColumns), source),
            [&](const zv::TQuery& q) {
                const zv::TOrgColumns c(q);
                const int child = q.fieldIndex(QStringLiteral("CHILD"));
                return [&q, &row, c, child] { row(zv::OrgRecFromRow(q, c), q.field(child).asInteger()); };
            });
}

} // namespace

void ReadOrgList(zv::TDatabase& db, zv::TTransaction& tr, const std::function<void(zv::TOrgRec&&, int)>& row)
{
    readOrgs(db, tr, QStringLiteral("GET_ORG_LIST"), row);
}

void ReadHoldingOrgs(zv::TDatabase& db, zv::TTransaction& tr, std::int32_t holdingId,
                     const std::function<void(zv::TOrgRec&&, int)>& row)
{
    readOrgs(db, tr, QStringLiteral("GET_ORGS_ON_HOLDING(%1)").arg(holdingId), row);
}

void ReadRoomList(zv::TDatabase& db, zv::TTransaction& tr, std::int32_t orgId,
                  const std::function<void(zv::TRoomRec&&, int)>& row)
{
    eachRow(db, tr,
            QStringLiteral("select ROOM_ID, ROOM_NAME, LINEX, LINEY, PLACES, SEANSES from GET_ROOMS_ON_ORG "
                           "where ORG_ID = %1")
                .arg(orgId),
            [&](const zv::TQuery& q) {
                const zv::TRoomColumns c(q);
                const int seanses = q.fieldIndex(QStringLiteral("SEANSES"));
                return [&q, &row, c, seanses] { row(zv::RoomRecFromRow(q, c), q.field(seanses).asInteger()); };
            });
}

void ReadDateList(zv::TDatabase& db, zv::TTransaction& tr, std::int32_t roomId,
                  const std::function<void(zv::TDateRec&&)>& row)
{
    eachRow(db, tr, QStringLiteral("select ROOM_ID, PROKAT_DAY from GET_DATE_LIST where ROOM_ID = %1").arg(roomId),
            [&](const zv::TQuery& q) {
                const zv::TDateColumns c(q);
                return [&q, &row, c] { row(zv::DateRecFromRow(q, c)); };
            });
}

QString SeansListSQL(const zv::TDateRec& day)
{
    // Timestamp literals always take ':' whatever the desktop's time separator is.
    const QString d = zv::DateText(day.SeansDate);
    return QStringLiteral("select SEANS_ID, FILM_NAME, UD_NUMBER, SEANS_DATE, TOTAL_TICKETS, ANNUL_TICKETS, "
                          "TOTAL_SUM, DISCOUNT_SUM, FILM_COUNT from GET_FILMS_ON_ROOM where (ROOM_ID = %1) and "
                          "(SEANS_DATE between timestamp'%2 00:00:00.000' and timestamp'%2 23:59:59.999')")
        .arg(day.RoomID)
        .arg(d);
}

void ReadSeansList(zv::TDatabase& db, zv::TTransaction& tr, const zv::TDateRec& day,
                   const std::function<void(zv::TSeansRec&&)>& row)
{
    eachRow(db, tr, SeansListSQL(day), [&](const zv::TQuery& q) {
        return [&q, &db, &tr, &row, c = zv::TSeansColumns::Films(q)] {
            zv::TSeansRec s = zv::SeansRecFromRow(q, c);
            if (s.FilmCount != 0)
                s.NonStop = std::make_shared<zv::TNonStopList>(zv::ReadNonStopFilms(db, tr, s.SeansID));
            row(std::move(s));
        };
    });
}

bool UseBlank(const QString& settingsFile)
{
    return zv::TIniFile(settingsFile).ReadBool(QStringLiteral("Blank"), QStringLiteral("Use"), false);
}

bool ReadHideReset(const QString& settingsFile)
{
    return zv::TIniFile(settingsFile).ReadBool(QStringLiteral("Filter"), QStringLiteral("HideReset"), false);
}

} // namespace sales

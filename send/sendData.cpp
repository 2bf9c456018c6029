#include "send/sendData.h"

#include "common/database.h"
#include "common/settings.h"
#include "send/sendFormat.h"
#include "send/sendListFormat.h"

namespace postpad {

namespace {

void ReadOrgs(zv::TDatabase& db, zv::TTransaction& trRead, const QString& sql, std::int32_t level,
              bool rootLevel, const TTreeSink& sink)
{
    WithRead(trRead, [&] {
        zv::TQuery q(db, trRead);
        q.setSQL(sql);
        q.ExecQuery();
        const zv::TOrgColumns c(q);
        const int child = q.fieldIndex(QStringLiteral("CHILD"));
        for (; !q.eof(); q.next()) {
            TTreeRow row;
            TOrgRec org = zv::OrgRecFromRow(q, c);
            row.rec.Level = level;
            row.rec.LevelName = q.field(c.OrgName).asString();
            // At the root only "h" makes a holding; under a holding every row is a cinema.
            row.rec.LevelType = rootLevel && org.isHolding() ? 0 : 1;
            row.hasChildren = q.field(child).asInteger() != 0;
            row.id = org.OrgID;
            row.rec.LevelData = std::move(org);
            sink(std::move(row));
        }
        q.close();
    });
}

constexpr const char* kSeansHead = "select SEANS_ID, FILM_NAME, UD_NUMBER, SEANS_DATE, TICKETS_TOTAL, "
                                   "TICKETS_ANNUL, TICKETS_SUM, DISCOUNT_SUM, FILM_COUNT from GET_ALL_SEANSES";
constexpr const char* kXmlColumns = "select SEND_ID, XMLNAME, XML_DATE, ZIPNAME, ZIP_DATE, SEND_DATE, "
                                    "RESULT_DATE, SEANS_ID, ERR_COUNT from ";

} // namespace

TNodeKind KindOf(std::int32_t level, std::int32_t levelType)
{
    struct TPair {
        std::int32_t level, type;
        TNodeKind kind;
    };
    static constexpr TPair kPairs[] = {
        {0, 0, TNodeKind::Holding},     {0, 1, TNodeKind::FreeCinema}, {1, 1, TNodeKind::HoldingCinema},
        {1, 2, TNodeKind::FreeRoom},    {2, 2, TNodeKind::HoldingRoom}, {2, 3, TNodeKind::FreeDay},
        {3, 3, TNodeKind::HoldingDay}};
    for (const TPair& p : kPairs)
        if (p.level == level && p.type == levelType)
            return p.kind;
    return TNodeKind::None;
}

void ReadOrgList(zv::TDatabase& db, zv::TTransaction& trRead, const TTreeSink& sink)
{
    ReadOrgs(db, trRead,
             QStringLiteral("select ORG_ID, OGRN, ORG_NAME, ADDRESS, EMAIL, COD_ORG, PSW, ORG_TYPE, "
                            "PARENT_ORG, CHILD from GET_ORG_LIST"),
             0, true, sink);
}

void ReadHoldingOrgs(zv::TDatabase& db, zv::TTransaction& trRead, std::int32_t level,
                     std::int32_t holdingID, const TTreeSink& sink)
{
    ReadOrgs(db, trRead,
             QString::asprintf("select ORG_ID, OGRN, ORG_NAME, ADDRESS, EMAIL, COD_ORG, PSW, ORG_TYPE, "
                               "PARENT_ORG, CHILD from GET_ORGS_ON_HOLDING (%d)",
                               holdingID),
             level, false, sink);
}

void ReadRoomList(zv::TDatabase& db, zv::TTransaction& trRead, std::int32_t level, std::int32_t orgID,
                  const TTreeSink& sink)
{
    WithRead(trRead, [&] {
        zv::TQuery q(db, trRead);
        q.setSQL(QString::asprintf("select ROOM_ID, ROOM_NAME, LINEX, LINEY, PLACES, SEANSES from "
                                   "GET_ROOMS_ON_ORG where ORG_ID = %d",
                                   orgID));
        q.ExecQuery();
        const zv::TRoomColumns c(q);
        const int seanses = q.fieldIndex(QStringLiteral("SEANSES"));
        for (; !q.eof(); q.next()) {
            TTreeRow row;
            TRoomRec room = zv::RoomRecFromRow(q, c);
            row.rec.Level = level;
            row.rec.LevelType = 2;
            row.rec.LevelName = q.field(c.RoomName).asString();
            row.hasChildren = q.field(seanses).asInteger() > 0;
            row.id = room.RoomID;
            row.rec.LevelData = std::move(room);
            sink(std::move(row));
        }
        q.close();
    });
}

void ReadDateList(zv::TDatabase& db, zv::TTransaction& trRead, std::int32_t level, std::int32_t roomID,
                  const TTreeSink& sink)
{
    WithRead(trRead, [&] {
        zv::TQuery q(db, trRead);
        q.setSQL(QString::asprintf("select ROOM_ID, PROKAT_DAY from GET_DATE_LIST where ROOM_ID = %d",
                                   roomID));
        q.ExecQuery();
        const zv::TDateColumns c(q);
        for (; !q.eof(); q.next()) {
            TTreeRow row;
            const TDateRec day = zv::DateRecFromRow(q, c);
            row.rec.Level = level;
            row.rec.LevelType = 3;
            row.rec.LevelName = FormatDay(day.SeansDate);
            row.id = -1; // show days are never selected by identifier
            row.rec.LevelData = day;
            sink(std::move(row));
        }
        q.close();
    });
}

TListScope ScopeOfNode(const std::vector<const TTreeRec*>& chain)
{
    TListScope s;
    if (chain.empty() || !chain[0])
        return s;
    auto at = [&](std::size_t i) -> const TTreeRec* { return i < chain.size() ? chain[i] : nullptr; };
    auto orgID = [&](std::size_t i) {
        const TTreeRec* r = at(i);
        return r && r->org() ? std::optional<std::int32_t>(r->org()->OrgID) : std::nullopt;
    };
    auto roomID = [&](std::size_t i) {
        const TTreeRec* r = at(i);
        return r && r->room() ? std::optional<std::int32_t>(r->room()->RoomID) : std::nullopt;
    };
    const TTreeRec& node = *chain[0];
    // Where the holding, cinema and room of the node lie in the chain; -1: none.
    int holding = -1, cinema = -1, room = -1;
    switch (KindOf(node.Level, node.LevelType)) {
    case TNodeKind::Holding: holding = 0; break;
    case TNodeKind::FreeCinema: cinema = 0; break;
    case TNodeKind::HoldingCinema: holding = 1; cinema = 0; break;
    case TNodeKind::FreeRoom: cinema = 1; room = 0; break;
    case TNodeKind::HoldingRoom: holding = 2; cinema = 1; room = 0; break;
    case TNodeKind::FreeDay: cinema = 2; room = 1; break;
    case TNodeKind::HoldingDay: holding = 3; cinema = 2; room = 1; break;
    case TNodeKind::None: return s;
    }
    std::optional<std::int32_t> h, c, r;
    if (holding >= 0 && !(h = orgID(static_cast<std::size_t>(holding))))
        return s;
    if (cinema >= 0 && !(c = orgID(static_cast<std::size_t>(cinema))))
        return s;
    if (room >= 0 && !(r = roomID(static_cast<std::size_t>(room))))
        return s;
    s.HoldingID = h.value_or(-1);
    s.OrgID = c.value_or(0);
    s.RoomID = r.value_or(0);
    s.argCount = r ? 3 : c ? 2 : 1;
    if (node.LevelType == 3) {
        if (!node.date())
            return TListScope{};
        s.DateFrom = node.date()->SeansDate;
        s.DateTo = node.date()->SeansDate;
        s.argCount = 5;
    }
    return s;
}

QString ScopeArgs(const TListScope& scope)
{
    switch (scope.argCount) {
    case 1: return QString::asprintf("(%d)", scope.HoldingID);
    case 2: return QString::asprintf("(%d, %d)", scope.HoldingID, scope.OrgID);
    case 3: return QString::asprintf("(%d, %d, %d)", scope.HoldingID, scope.OrgID, scope.RoomID);
    case 5:
        return QString::asprintf("(%d, %d, %d, timestamp'%s', timestamp'%s')", scope.HoldingID,
                                 scope.OrgID, scope.RoomID, qPrintable(DayStartText(scope.DateFrom)),
                                 qPrintable(DayEndText(scope.DateTo)));
    default: return {};
    }
}

QString SeansListSQL(const TListScope& scope)
{
    return QString::fromLatin1(kSeansHead) + ScopeArgs(scope);
}

QString XmlListSQL(TXmlFilter filter, const TListScope& scope)
{
    const char* proc = filter == TXmlFilter::All    ? "GET_ALL_XML"
                       : filter == TXmlFilter::Send ? "GET_SEND_XML"
                                                    : "GET_NOT_SEND_XML";
    return QString::fromLatin1(kXmlColumns) + QString::fromLatin1(proc) + ScopeArgs(scope);
}

void ReadSeansList(zv::TDatabase& db, zv::TTransaction& trRead, const QString& sql,
                   const TSeansSink& sink)
{
    WithRead(trRead, [&] {
        zv::TQuery q(db, trRead);
        q.setSQL(sql);
        q.ExecQuery();
        const auto c = zv::TSeansColumns::AllSeanses(q);
        for (; !q.eof(); q.next()) {
            TSeansRec s = zv::SeansRecFromRow(q, c);
            if (s.FilmCount != 0) {
                s.NonStop = std::make_shared<zv::TNonStopList>(zv::ReadNonStopFilms(db, trRead, s.SeansID));
            }
            sink(std::move(s));
        }
        q.close();
    });
}

void ReadXmlList(zv::TDatabase& db, zv::TTransaction& trRead, const QString& sql, const TSendSink& sink)
{
    WithRead(trRead, [&] {
        zv::TQuery q(db, trRead);
        q.setSQL(sql);
        q.ExecQuery();
        const auto at = [&q](const char* column) { return q.fieldIndex(QLatin1String(column)); };
        const int sendId = at("SEND_ID"), xmlName = at("XMLNAME"), xmlDate = at("XML_DATE"),
                  zipName = at("ZIPNAME"), zipDate = at("ZIP_DATE"), sendDate = at("SEND_DATE"),
                  resultDate = at("RESULT_DATE"), seansId = at("SEANS_ID"), errCount = at("ERR_COUNT");
        for (; !q.eof(); q.next()) {
            TSendRec r;
            r.SendID = q.field(sendId).asInteger();
            r.XmlName = q.field(xmlName).asString();
            r.XmlDate = q.field(xmlDate).asDateTime();
            r.ZipName = q.field(zipName).asString();
            r.ZipDate = q.field(zipDate).asDateTime();
            r.SendDate = q.field(sendDate).asDateTime();
            r.XmlResultDate = q.field(resultDate).asDateTime();
            r.SeansID = q.field(seansId).asInt64();
            r.ErrCount = q.field(errCount).asInteger();
            sink(std::move(r));
        }
        q.close();
    });
}

TFilterKeys ReadFilterKeys(const QString& settingsFile)
{
    const zv::TIniFile ini(settingsFile);
    const QString section = QStringLiteral("Filter");
    TFilterKeys k;
    k.All = ini.ReadBool(section, QStringLiteral("All"), false);
    k.Send = ini.ReadBool(section, QStringLiteral("Send"), false);
    k.NotSend = ini.ReadBool(section, QStringLiteral("NotSend"), false);
    return k;
}

void WriteFilterKeys(const QString& settingsFile, TXmlFilter filter)
{
    auto flag = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
    // One write: half a filter would open the next window on another one.
    zv::TIniFile(settingsFile)
        .WriteStrings(QStringLiteral("Filter"), {{QStringLiteral("All"), flag(filter == TXmlFilter::All)},
                                                 {QStringLiteral("Send"), flag(filter == TXmlFilter::Send)},
                                                 {QStringLiteral("NotSend"), flag(filter == TXmlFilter::NotSend)}});
}

TDocSeance DocSeanceOf(const TSeansRec& seans)
{
    TDocSeance d;
    d.SeansID = seans.SeansID;
    d.FilmName = seans.FilmName;
    d.PUNumber = seans.PUNumber;
    d.SeansDate = seans.SeansDate;
    d.FilmCount = seans.FilmCount;
    if (seans.NonStop)
        for (const TNonStopRec& f : *seans.NonStop)
            d.NonStop.push_back(TDocFilm{f.FilmName, f.PUNumber});
    return d;
}

void DeleteNotSendXml(zv::TDatabase& db, zv::TTransaction& trWrite, std::int32_t sendID,
                      std::int64_t seansID)
{
    zv::TQuery q(db, trWrite);
    q.setSQL(QStringLiteral("execute procedure DEL_NOT_SEND_XML(?SEND_ID, ?SEANS_ID)"));
    q.paramByName(QStringLiteral("SEND_ID")).setInteger(sendID);
    q.paramByName(QStringLiteral("SEANS_ID")).setInt64(seansID);
    zv::ExecInWriteTransaction(q, trWrite);
}

} // namespace postpad

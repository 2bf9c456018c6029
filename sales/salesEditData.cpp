#include "sales/salesEditData.h"

#include "sales/salesData.h"

#include <limits>

namespace sales {

namespace {

QString u(const char* text)
{
    return QString::fromUtf8(text);
}

TCheckFailure fail(const char* message, const char* control, int row = -1, int column = -1)
{
    return TCheckFailure{u(message), QString::fromLatin1(control), row, column};
}

void ExecStatement(zv::TDatabase& db, zv::TTransaction& trWrite, const QString& sql)
{
    zv::TQuery q(db, trWrite);
    q.setSQL(sql);
    zv::ExecInWriteTransaction(q, trWrite);
}

// The six values of an organisation, typed texts in full.
void BindOrgValues(zv::TQuery& q, const TOrgValues& values)
{
    q.paramByName(QStringLiteral("OGRN")).setString(values.OGRN);
    q.paramByName(QStringLiteral("ORG_NAME")).setString(values.OrgName);
    q.paramByName(QStringLiteral("ADDRESS")).setString(values.Address);
    q.paramByName(QStringLiteral("EMAIL")).setString(values.Mail);
    q.paramByName(QStringLiteral("COD_ORG")).setInteger(values.Cod);
    q.paramByName(QStringLiteral("PSW")).setString(values.Password);
}

QString DayText(zv::TDateTime day)
{
    int y, m, d, hh, mm, ss, ms;
    zv::DecodeDateTime(day, y, m, d, hh, mm, ss, ms);
    return QString::asprintf("%02d.%02d.%04d", d, m, y);
}

} // namespace

// ---- checks ----

bool TextToInt32(const QString& text, std::int32_t& value)
{
    int i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    if (i == text.size())
        return false;
    std::int64_t n = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        n = n * 10 + (c.unicode() - '0');
        if (n > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1)
            return false;
    }
    if (negative)
        n = -n;
    if (n > std::numeric_limits<std::int32_t>::max() || n < std::numeric_limits<std::int32_t>::min())
        return false;
    value = static_cast<std::int32_t>(n);
    return true;
}

TCheckResult CheckHolding(const TOrgEdits& edits, TOrgValues& values)
{
    if (edits.OGRN.isEmpty())
        return fail("Не указан ОГРН киносети!", "edtOGRN");
    values.OGRN = edits.OGRN;
    std::int32_t code = 0;
    if (!TextToInt32(edits.RegCode, code))
        return fail("Не задан код, либо код не целое число!", "edtRegCode");
    values.Cod = code;
    if (edits.EMail.isEmpty())
        return fail("Не задан адрес электронной почты!", "edtEMail");
    values.Mail = edits.EMail;
    if (edits.Password.isEmpty())
        return fail("Не задан пароль!", "edtPassword");
    values.Password = edits.Password;
    if (edits.OrgName.isEmpty())
        return fail("Не задано наименование киносети!", "edtOrgName");
    values.OrgName = edits.OrgName;
    values.Address = edits.OrgAddr;
    return std::nullopt;
}

TCheckResult CheckOrg(const TOrgEdits& edits, const TOrgChoice& choice, TOrgValues& values)
{
    if (edits.OGRN.isEmpty())
        return fail("Не уазан ОГРН кинотеатра!", "edtOGRN");
    values.OGRN = edits.OGRN;
    std::int32_t code = 0;
    if (!TextToInt32(edits.RegCode, code))
        return fail("Не задан код, либо код не целое число!", "edtRegCode");
    values.Cod = code;
    if (choice.incHolding) {
        if (!choice.chosenHolding)
            return fail("Не выбрана киносеть", "cmbHolding");
        values.ParentID = *choice.chosenHolding;
    } else if (!choice.editMode) {
        values.ParentID = -1;
    }
    if (edits.OrgName.isEmpty())
        return fail("Не задано наименование кинотеатра!", "edtOrgName");
    values.OrgName = edits.OrgName;
    if (values.ParentID == -1) {
        // A cinema of its own sends its documents itself: it needs its account.
        if (edits.EMail.isEmpty())
            return fail("Не указан адрес электронной почты!", "edtEMail");
        values.Mail = edits.EMail;
        if (edits.Password.isEmpty())
            return fail("Не задан пароль!", "edtPassword");
        values.Password = edits.Password;
    } else {
        values.Mail = edits.EMail;
        values.Password = edits.Password;
    }
    values.Address = edits.OrgAddr;
    return std::nullopt;
}

TCheckResult CheckHoldingChoice(std::optional<std::int32_t> ticked, std::int32_t& holding)
{
    if (!ticked)
        return fail("Не выбран холдинг!", "VTHoldingList");
    holding = *ticked;
    return std::nullopt;
}

TCheckResult CheckRoom(const QString& roomName, int lineX, int lineY, TRoomValues& values)
{
    values.RoomName = roomName.isEmpty() ? u("зал 1") : roomName;
    if (lineX == 0)
        return fail("Количество рядов в зале не может быть нулевым!", "speLineX");
    values.LineX = static_cast<std::int16_t>(lineX);
    if (lineY == 0)
        return fail("Количество мест в ряду не может быть нулевым!", "speLineY");
    values.LineY = static_cast<std::int16_t>(lineY);
    return std::nullopt;
}

TCheckResult CheckNewSeans(const TNewSeansInput& input, TNewSeansValues& values)
{
    if (input.kind == 0) {
        if (input.filmName.isEmpty())
            return fail("Не задано название фильма", "edtFilmName");
        values.FilmName = input.filmName;
        values.UDNumber = input.puNumber.isEmpty() ? QStringLiteral("0") : input.puNumber;
        values.SeansDate = input.seansDate;
        values.ListFilms.clear();
        values.ListUDs.clear();
        values.SeansKind = 0;
        return std::nullopt;
    }
    if (input.filmName.isEmpty())
        return fail("Не задано название сеанса", "edtFilmName");
    values.FilmName = input.filmName;
    values.UDNumber = QStringLiteral("0");
    values.SeansDate = input.seansDate;
    values.ListFilms.clear();
    values.ListUDs.clear();
    if (input.films.empty())
        return fail("Не задано ни одного фильма", "FilmGrid");
    for (std::size_t i = 0; i < input.films.size(); ++i) {
        const zv::TNonStopRec& film = input.films[i];
        const int row = static_cast<int>(i);
        if (film.FilmName.contains(kFilmDelim)) {
            values.ListFilms.clear();
            values.ListUDs.clear();
            return fail("Название фильма не может содержать символ \"#\": им разделяются "
                        "фильмы сеанса",
                        "FilmGrid", row, 0);
        }
        if (film.PUNumber.contains(kFilmDelim)) {
            values.ListFilms.clear();
            values.ListUDs.clear();
            return fail("Прокатное удостоверение не может содержать символ \"#\": им "
                        "разделяются фильмы сеанса",
                        "FilmGrid", row, 1);
        }
        if (i > 0) {
            values.ListFilms += kFilmDelim;
            values.ListUDs += kFilmDelim;
        }
        values.ListFilms += film.FilmName;
        values.ListUDs += film.PUNumber;
    }
    values.SeansKind = 1;
    return std::nullopt;
}

// ---- records ----

zv::TOrgRec OrgRecOf(std::int32_t orgId, const TOrgValues& values, const QString& orgType,
                     std::int32_t parent)
{
    zv::TOrgRec rec;
    rec.OrgID = orgId;
    WriteOrgValues(rec, values);
    rec.OrgType = orgType;
    rec.ParentID = parent;
    return rec;
}

void WriteOrgValues(zv::TOrgRec& rec, const TOrgValues& values)
{
    rec.OGRN = zv::AnsiCut(values.OGRN, zv::RecLen::OGRN);
    rec.OrgName = zv::AnsiCut(values.OrgName, zv::RecLen::OrgName);
    rec.Mail = zv::AnsiCut(values.Mail, zv::RecLen::Mail);
    rec.Cod = values.Cod;
    rec.Password = zv::AnsiCut(values.Password, zv::RecLen::Password);
    rec.Address = zv::AnsiCut(values.Address, zv::RecLen::Address);
}

zv::TRoomRec RoomRecOf(std::int32_t roomId, const TRoomValues& values)
{
    zv::TRoomRec rec;
    rec.RoomID = roomId;
    rec.RoomName = zv::AnsiCut(values.RoomName, zv::RecLen::RoomName);
    rec.LineX = values.LineX;
    rec.LineY = values.LineY;
    rec.Places = rec.LineX * rec.LineY;
    return rec;
}

// ---- changes ----

std::int32_t InsertOrg(zv::TDatabase& db, zv::TTransaction& trWrite, const TOrgValues& values,
                       const QString& orgType, std::int32_t parent)
{
    zv::TQuery q(db, trWrite);
    q.setSQL(QStringLiteral("EXECUTE PROCEDURE INS_NEW_ORG (?OGRN, ?ORG_NAME, ?ADDRESS, ?EMAIL, "
                            "?COD_ORG, ?PSW, ?ORG_TYPE, ?PARENT_ORG)"));
    BindOrgValues(q, values);
    q.paramByName(QStringLiteral("ORG_TYPE")).setString(orgType);
    q.paramByName(QStringLiteral("PARENT_ORG")).setInteger(parent);
    zv::ExecInWriteTransaction(q, trWrite);
    return q.fieldByName(QStringLiteral("ORGID")).asInteger();
}

void UpdateOrg(zv::TDatabase& db, zv::TTransaction& trWrite, std::int32_t orgId,
               const TOrgValues& values)
{
    zv::TQuery q(db, trWrite);
    q.setSQL(QStringLiteral("EXECUTE PROCEDURE UPDATE_ORG (?ORGID, ?OGRN, ?ORG_NAME, ?ADDRESS, "
                            "?EMAIL, ?COD_ORG, ?PSW)"));
    q.paramByName(QStringLiteral("ORGID")).setInteger(orgId);
    BindOrgValues(q, values);
    zv::ExecInWriteTransaction(q, trWrite);
}

void DeleteOrg(zv::TDatabase& db, zv::TTransaction& trWrite, std::int32_t orgId)
{
    ExecStatement(db, trWrite, QString::asprintf("delete from org where orgid = %d", orgId));
}

std::vector<THoldingItem> ReadHoldingList(zv::TDatabase& db, zv::TTransaction& trRead)
{
    TReadScope scope(trRead);
    zv::TQuery q(db, trRead);
    q.setSQL(QStringLiteral("select ORG_ID, ORG_NAME from GET_HOLDING_LIST"));
    q.ExecQuery();
    std::vector<THoldingItem> items;
    for (; !q.eof(); q.next())
        items.push_back({q.fieldByName(QStringLiteral("ORG_ID")).asInteger(),
                         q.fieldByName(QStringLiteral("ORG_NAME")).asString()});
    q.close();
    return items;
}

std::optional<TOrgValues> ReadOrgValues(zv::TDatabase& db, zv::TTransaction& trRead,
                                        std::int32_t orgId)
{
    TReadScope scope(trRead);
    zv::TQuery q(db, trRead);
    q.setSQL(QString::asprintf("select OGRN, ORG_NAME, ADDRESS, EMAIL, COD_ORG, PSW, PARENT_ORG "
                               "from ORG where ORGID = %d",
                               orgId));
    q.ExecQuery();
    std::optional<TOrgValues> values;
    if (!q.eof()) {
        TOrgValues v;
        v.OGRN = q.fieldByName(QStringLiteral("OGRN")).asString();
        v.OrgName = q.fieldByName(QStringLiteral("ORG_NAME")).asString();
        v.Address = q.fieldByName(QStringLiteral("ADDRESS")).asString();
        v.Mail = q.fieldByName(QStringLiteral("EMAIL")).asString();
        v.Cod = q.fieldByName(QStringLiteral("COD_ORG")).asInteger();
        v.Password = q.fieldByName(QStringLiteral("PSW")).asString();
        const zv::TValue& parent = q.fieldByName(QStringLiteral("PARENT_ORG"));
        v.ParentID = parent.isNull() ? -1 : parent.asInteger();
        values = v;
    }
    q.close();
    return values;
}

std::optional<TRoomValues> ReadRoomValues(zv::TDatabase& db, zv::TTransaction& trRead,
                                          std::int32_t roomId)
{
    TReadScope scope(trRead);
    zv::TQuery q(db, trRead);
    q.setSQL(QString::asprintf(
        "select ROOM_NAME, LINEX, LINEY from ROOMS where ROOMID = %d", roomId));
    q.ExecQuery();
    std::optional<TRoomValues> values;
    if (!q.eof())
        values = TRoomValues{q.fieldByName(QStringLiteral("ROOM_NAME")).asString(),
                             static_cast<std::int16_t>(q.fieldByName(QStringLiteral("LINEX")).asInteger()),
                             static_cast<std::int16_t>(q.fieldByName(QStringLiteral("LINEY")).asInteger())};
    q.close();
    return values;
}

void IncludeToHolding(zv::TDatabase& db, zv::TTransaction& trWrite, std::int32_t orgId,
                      std::int32_t holdingId)
{
    zv::TQuery q(db, trWrite);
    q.setSQL(QStringLiteral("EXECUTE PROCEDURE ADD_TO_HOLDING (?ORGID, ?PARENTID)"));
    q.paramByName(QStringLiteral("ORGID")).setInteger(orgId);
    q.paramByName(QStringLiteral("PARENTID")).setInteger(holdingId);
    zv::ExecInWriteTransaction(q, trWrite);
}

void ExcludeFromHolding(zv::TDatabase& db, zv::TTransaction& trWrite, std::int32_t orgId)
{
    zv::TQuery q(db, trWrite);
    q.setSQL(QStringLiteral("EXECUTE PROCEDURE EXCLUDE_FROM_HOLDING (?ORGID)"));
    q.paramByName(QStringLiteral("ORGID")).setInteger(orgId);
    zv::ExecInWriteTransaction(q, trWrite);
}

std::int32_t InsertRoom(zv::TDatabase& db, zv::TTransaction& trWrite, std::int32_t orgId,
                        const TRoomValues& values)
{
    zv::TQuery q(db, trWrite);
    q.setSQL(QStringLiteral("EXECUTE PROCEDURE INS_NEW_ROOM (?ORG_ID, ?ROOM_NAME, ?LINEX, ?LINEY)"));
    q.paramByName(QStringLiteral("ORG_ID")).setInteger(orgId);
    q.paramByName(QStringLiteral("ROOM_NAME")).setString(values.RoomName);
    q.paramByName(QStringLiteral("LINEX")).setInteger(values.LineX);
    q.paramByName(QStringLiteral("LINEY")).setInteger(values.LineY);
    zv::ExecInWriteTransaction(q, trWrite);
    return q.fieldByName(QStringLiteral("ROOM_ID")).asInteger();
}

void UpdateRoom(zv::TDatabase& db, zv::TTransaction& trWrite, std::int32_t roomId,
                const TRoomValues& values, std::int32_t orgId)
{
    zv::TQuery q(db, trWrite);
    q.setSQL(QStringLiteral(
        "EXECUTE PROCEDURE UPDATE_ROOM (?ROOM_ID, ?ROOM_NAME, ?LINEX, ?LINEY, ?ORG_ID)"));
    q.paramByName(QStringLiteral("ROOM_ID")).setInteger(roomId);
    q.paramByName(QStringLiteral("ROOM_NAME")).setString(values.RoomName);
    q.paramByName(QStringLiteral("LINEX")).setInteger(values.LineX);
    q.paramByName(QStringLiteral("LINEY")).setInteger(values.LineY);
    q.paramByName(QStringLiteral("ORG_ID")).setInteger(orgId);
    zv::ExecInWriteTransaction(q, trWrite);
}

void DeleteRoom(zv::TDatabase& db, zv::TTransaction& trWrite, std::int32_t roomId)
{
    ExecStatement(db, trWrite, QString::asprintf("delete from rooms where roomid = %d", roomId));
}

std::int64_t InsertSeans(zv::TDatabase& db, zv::TTransaction& trWrite, std::int32_t roomId,
                         const TNewSeansValues& values)
{
    zv::TQuery q(db, trWrite);
    q.setSQL(QStringLiteral("EXECUTE PROCEDURE INS_NEW_SEANS (?ROOMID, ?SEANSDATE, ?FILM_NAME, "
                            "?UD_NUMBER, ?LIST_FILMS, ?LIST_UDS, ?DELIM)"));
    q.paramByName(QStringLiteral("ROOMID")).setInteger(roomId);
    q.paramByName(QStringLiteral("SEANSDATE")).setDateTime(values.SeansDate);
    q.paramByName(QStringLiteral("FILM_NAME")).setString(values.FilmName);
    q.paramByName(QStringLiteral("UD_NUMBER")).setString(values.UDNumber);
    const bool nonStop = values.SeansKind == 1;
    q.paramByName(QStringLiteral("LIST_FILMS")).setString(nonStop ? values.ListFilms : QString());
    q.paramByName(QStringLiteral("LIST_UDS")).setString(nonStop ? values.ListUDs : QString());
    q.paramByName(QStringLiteral("DELIM")).setString(kFilmDelim);
    zv::ExecInWriteTransaction(q, trWrite);
    return q.fieldByName(QStringLiteral("SEANS_ID")).asInt64();
}

void DeleteSeans(zv::TDatabase& db, zv::TTransaction& trWrite, std::int64_t seansId)
{
    ExecStatement(db, trWrite,
                  QStringLiteral("delete from seanses where seans_id = %1").arg(seansId));
}

QString DayStart(zv::TDateTime day)
{
    return DayText(day) + QStringLiteral(" 00:00:00.000");
}

QString DayEnd(zv::TDateTime day)
{
    return DayText(day) + QStringLiteral(" 23:59:59.999");
}

void DeleteSeansesPerDay(zv::TDatabase& db, zv::TTransaction& trWrite, std::int32_t roomId,
                         zv::TDateTime day)
{
    ExecStatement(db, trWrite,
                  QStringLiteral("delete from seanses where (room_id = %1) and (seans_date "
                                 "between timestamp'%2' and timestamp'%3')")
                      .arg(roomId)
                      .arg(DayStart(day), DayEnd(day)));
}

} // namespace sales

// The business records the sales-input and XML windows keep for what they read: holdings
// and cinemas, rooms, show days, seances and the films of non-stop seances. Text fields hold
// single-byte copies in Windows-1251, cut to the field's length in bytes.
#pragma once

#include "common/cp1251.h"

#include "common/database.h"

#include <QLocale>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace zv {

// Field lengths in Windows-1251 bytes.
namespace RecLen {
constexpr int OGRN = 15;
constexpr int OrgName = 150;
constexpr int Mail = 30;
constexpr int Password = 8;
constexpr int Address = 255;
constexpr int OrgType = 1;
constexpr int RoomName = 20;
constexpr int FilmName = 255;
constexpr int PUNumber = 20;
} // namespace RecLen

// A single-byte copy cut to maxBytes bytes, held as Unicode again: what a record keeps.
QString AnsiCut(const QString& text, int maxBytes);

// The desktop's number and date conventions, taken once when a window library starts.
QLocale UserLocale();
void SetUserLocale(const QLocale& locale);

// An amount with two decimals, right-aligned to at least `width` characters ("%<width>.2f"),
// with the given decimal separator in place of the point.
QString FormatFixed2(double value, int width, const QString& decimalPoint);
// "%7.2f" with the user's decimal separator: 12.5 -> "  12,50" for a decimal comma.
QString FormatSum7(double value, const QLocale& locale = UserLocale());
// A show day's text: the locale's short date with a four-digit year; the C locale (whose
// short form names the month) gives "dd.mm.yyyy". Day lookups compare this same text.
QString ShortDateText(TDateTime day, const QLocale& locale = UserLocale());
// The same with the format worked out once for a list of days.
QString ShortDateFormat(const QLocale& locale = UserLocale());
QString ShortDateText(TDateTime day, const QString& format);
// "dd.mm.yyyy" and "hh:nn" of a date-time, ':' being the locale's time separator.
QString DateText(TDateTime value);
QString TimeText(TDateTime value, const QLocale& locale = UserLocale());
QString TimeText(TDateTime value, const QString& separator);
// The locale's time separator (":" when it has none of its own).
QString TimeSeparator(const QLocale& locale = UserLocale());

struct TOrgRec {
    std::int32_t OrgID = 0;
    QString OGRN;
    QString OrgName;
    QString Mail;
    std::int32_t Cod = 0;
    QString Password;
    QString Address;
    QString OrgType;
    std::int32_t ParentID = -1;

    // Only "h" makes a holding; any other type is a cinema.
    bool isHolding() const { return OrgType == QLatin1String("h"); }
};

struct TRoomRec {
    std::int32_t RoomID = 0;
    QString RoomName;
    std::int32_t LineX = 0;
    std::int32_t LineY = 0;
    std::int32_t Places = 0;
};

struct TDateRec {
    std::int32_t RoomID = 0;
    TDateTime SeansDate = 0; // only the date part is used
};

struct TNonStopRec {
    std::int32_t ID = 0;
    QString FilmName;
    QString PUNumber;
};

using TNonStopList = std::vector<TNonStopRec>;

struct TSeansRec {
    std::int64_t SeansID = 0;
    QString FilmName; // a non-stop seance's title
    QString PUNumber;
    TDateTime SeansDate = 0;
    TDateTime SeansTime = 0; // the same full value; readers take its time of day
    std::int32_t TotalTickets = 0;
    std::int32_t AnnulTickets = 0;
    double TotalSum = 0;
    double TotalDiscount = 0;
    std::int32_t FilmCount = 0; // > 0: a non-stop seance
    // The films of a non-stop seance; shared by the tree's record and the card's copy.
    std::shared_ptr<TNonStopList> NonStop;

    bool isNonStop() const { return FilmCount > 0; }
};

// Column lists of the list queries.
extern const char* const kOrgColumns; // "ORG_ID, OGRN, ORG_NAME, ... CHILD"

// The positions of a record's columns in an open list query, resolved once before its rows
// are read (a missing column raises TFbError).
struct TOrgColumns {
    explicit TOrgColumns(const TQuery& q);
    int OrgID, OGRN, OrgName, Mail, Cod, Password, Address, OrgType, ParentID;
};
struct TRoomColumns {
    explicit TRoomColumns(const TQuery& q);
    int RoomID, RoomName, LineX, LineY, Places;
};
struct TDateColumns {
    explicit TDateColumns(const TQuery& q);
    int RoomID, SeansDate;
};
struct TNonStopColumns {
    explicit TNonStopColumns(const TQuery& q);
    int ID, FilmName, PUNumber;
};
struct TSeansColumns {
    // GET_FILMS_ON_ROOM (TOTAL_TICKETS, ANNUL_TICKETS, TOTAL_SUM, DISCOUNT_SUM).
    static TSeansColumns Films(const TQuery& q);
    // GET_ALL_SEANSES (TICKETS_TOTAL, TICKETS_ANNUL, TICKETS_SUM, DISCOUNT_SUM).
    static TSeansColumns AllSeanses(const TQuery& q);
    int SeansID, FilmName, PUNumber, SeansDate, TotalTickets, AnnulTickets, TotalSum, TotalDiscount;
    int FilmCount; // -1: the query has no FILM_COUNT
};

// Fills from the current row of a list query, by column name, or by the positions resolved
// once for the query.
TOrgRec OrgRecFromRow(const TQuery& q);    // GET_ORG_LIST, GET_ORGS_ON_HOLDING
TOrgRec OrgRecFromRow(const TQuery& q, const TOrgColumns& c);
TRoomRec RoomRecFromRow(const TQuery& q);  // GET_ROOMS_ON_ORG
TRoomRec RoomRecFromRow(const TQuery& q, const TRoomColumns& c);
TDateRec DateRecFromRow(const TQuery& q);  // GET_DATE_LIST
TDateRec DateRecFromRow(const TQuery& q, const TDateColumns& c);
TNonStopRec NonStopRecFromRow(const TQuery& q); // GET_NON_STOP_FILMS
TNonStopRec NonStopRecFromRow(const TQuery& q, const TNonStopColumns& c);
// GET_FILMS_ON_ROOM (TOTAL_TICKETS, ANNUL_TICKETS, TOTAL_SUM, DISCOUNT_SUM).
TSeansRec SeansRecFromRow(const TQuery& q);
// GET_ALL_SEANSES (TICKETS_TOTAL, TICKETS_ANNUL, TICKETS_SUM, DISCOUNT_SUM).
TSeansRec SeansRecFromAllSeansesRow(const TQuery& q);
// Either list, by the positions of TSeansColumns::Films or ::AllSeanses.
TSeansRec SeansRecFromRow(const TQuery& q, const TSeansColumns& c);

// The films of a non-stop seance, read inside a read the caller has open on `tr` (it is
// neither started nor ended here).
TNonStopList ReadNonStopFilms(TDatabase& db, TTransaction& tr, std::int64_t seansId);

} // namespace zv

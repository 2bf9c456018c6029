#include "common/records.h"

#include <QDate>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace zv {

namespace {

QLocale& storedLocale()
{
    static QLocale locale = QLocale::c();
    return locale;
}

QDate dateOf(TDateTime value)
{
    return QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(value)));
}

int at(const TQuery& q, const char* column)
{
    return q.fieldIndex(QLatin1String(column));
}

QString str(const TQuery& q, int column, int maxBytes)
{
    return AnsiCut(q.field(column).asString(), maxBytes);
}

std::int32_t int32(const TQuery& q, int column)
{
    return q.field(column).asInteger();
}

// Fields every seance list has; the totals' column names differ between the lists.
TSeansColumns seansColumns(const TQuery& q, const char* total, const char* annul, const char* sum)
{
    return TSeansColumns{at(q, "SEANS_ID"),     at(q, "FILM_NAME"), at(q, "UD_NUMBER"),
                         at(q, "SEANS_DATE"),   at(q, total),       at(q, annul),
                         at(q, sum),            at(q, "DISCOUNT_SUM"),
                         q.hasField(QStringLiteral("FILM_COUNT")) ? at(q, "FILM_COUNT") : -1};
}

} // namespace

QString AnsiCut(const QString& text, int maxBytes)
{
    // Most texts already fit: keep them as they are.
    if (text.size() <= maxBytes) {
        bool fits = true;
        for (const QChar c : text)
            if (!InCp1251(c.unicode()) || c.isSurrogate()) {
                fits = false;
                break;
            }
        if (fits)
            return text;
    }
    // Every character is one byte in the code page, so the cut counts characters once
    // the text has gone through it.
    QByteArray bytes = ToCp1251(text);
    if (bytes.size() > maxBytes)
        bytes.truncate(qMax(0, maxBytes));
    return FromCp1251(bytes);
}

QLocale UserLocale()
{
    return storedLocale();
}

void SetUserLocale(const QLocale& locale)
{
    storedLocale() = locale;
}

QString FormatFixed2(double value, int width, const QString& decimalPoint)
{
    // printf's "%*.2f" without its cost: lists format thousands of amounts at a time.
    char buf[352];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 2);
    const qsizetype n = r.ptr - buf;
    if (decimalPoint.size() == 1) { // the usual case: one allocation, no growing
        const qsizetype pad = std::max<qsizetype>(width - n, 0);
        QString text(pad + n, Qt::Uninitialized);
        QChar* out = text.data();
        for (qsizetype i = 0; i < pad; ++i)
            *out++ = QLatin1Char(' ');
        for (qsizetype i = 0; i < n; ++i)
            *out++ = buf[i] == '.' ? decimalPoint.at(0) : QLatin1Char(buf[i]);
        return text;
    }
    QString text;
    text.reserve(std::max<qsizetype>(n, width) + decimalPoint.size());
    for (qsizetype i = n; i < width; ++i)
        text += QLatin1Char(' ');
    const char* dot = static_cast<const char*>(std::memchr(buf, '.', static_cast<size_t>(n)));
    if (!dot || decimalPoint == QLatin1String(".")) {
        text += QLatin1String(buf, n);
    } else {
        text += QLatin1String(buf, dot);
        text += decimalPoint;
        text += QLatin1String(dot + 1, buf + n);
    }
    return text;
}

QString FormatSum7(double value, const QLocale& locale)
{
    return FormatFixed2(value, 7, locale.decimalPoint());
}

QString ShortDateFormat(const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (locale.language() == QLocale::C || format.contains(QLatin1String("MMM")))
        return QStringLiteral("dd.MM.yyyy");
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

QString ShortDateText(TDateTime day, const QString& format)
{
    // Only digits and separators: the C locale writes them as any other.
    return dateOf(day).toString(format);
}

QString ShortDateText(TDateTime day, const QLocale& locale)
{
    return ShortDateText(day, ShortDateFormat(locale));
}

QString DateText(TDateTime value)
{
    return dateOf(value).toString(QStringLiteral("dd.MM.yyyy"));
}

QString TimeSeparator(const QLocale& locale)
{
    if (locale.language() == QLocale::C)
        return QStringLiteral(":");
    // The character between the hours and the minutes of the locale's time format.
    const QString f = locale.timeFormat(QLocale::LongFormat);
    const qsizetype h = f.indexOf(QLatin1Char('h'), 0, Qt::CaseInsensitive);
    if (h < 0)
        return QStringLiteral(":");
    qsizetype i = h;
    while (i < f.size() && f.at(i).toLower() == QLatin1Char('h'))
        ++i;
    if (i >= f.size() || f.at(i).isLetter() || f.at(i) == QLatin1Char('\''))
        return QStringLiteral(":");
    return QString(f.at(i));
}

QString TimeText(TDateTime value, const QString& separator)
{
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(value, y, mo, d, h, mi, s, ms);
    return QString::asprintf("%02d", h) + separator + QString::asprintf("%02d", mi);
}

QString TimeText(TDateTime value, const QLocale& locale)
{
    return TimeText(value, TimeSeparator(locale));
}

const char* const kOrgColumns =
    "ORG_ID, OGRN, ORG_NAME, ADDRESS, EMAIL, COD_ORG, PSW, ORG_TYPE, PARENT_ORG, CHILD";

TOrgColumns::TOrgColumns(const TQuery& q)
    : OrgID(at(q, "ORG_ID")), OGRN(at(q, "OGRN")), OrgName(at(q, "ORG_NAME")), Mail(at(q, "EMAIL")),
      Cod(at(q, "COD_ORG")), Password(at(q, "PSW")), Address(at(q, "ADDRESS")), OrgType(at(q, "ORG_TYPE")),
      ParentID(at(q, "PARENT_ORG"))
{
}

TOrgRec OrgRecFromRow(const TQuery& q, const TOrgColumns& c)
{
    TOrgRec r;
    r.OrgID = int32(q, c.OrgID);
    r.OGRN = str(q, c.OGRN, RecLen::OGRN);
    r.OrgName = str(q, c.OrgName, RecLen::OrgName);
    r.Mail = str(q, c.Mail, RecLen::Mail);
    r.Cod = int32(q, c.Cod);
    r.Password = str(q, c.Password, RecLen::Password);
    r.Address = str(q, c.Address, RecLen::Address);
    r.OrgType = str(q, c.OrgType, RecLen::OrgType);
    const TValue& parent = q.field(c.ParentID);
    r.ParentID = parent.isNull() ? -1 : parent.asInteger();
    return r;
}

TOrgRec OrgRecFromRow(const TQuery& q)
{
    return OrgRecFromRow(q, TOrgColumns(q));
}

TRoomColumns::TRoomColumns(const TQuery& q)
    : RoomID(at(q, "ROOM_ID")), RoomName(at(q, "ROOM_NAME")), LineX(at(q, "LINEX")), LineY(at(q, "LINEY")),
      Places(at(q, "PLACES"))
{
}

TRoomRec RoomRecFromRow(const TQuery& q, const TRoomColumns& c)
{
    TRoomRec r;
    r.RoomID = int32(q, c.RoomID);
    r.RoomName = str(q, c.RoomName, RecLen::RoomName);
    r.LineX = int32(q, c.LineX);
    r.LineY = int32(q, c.LineY);
    r.Places = int32(q, c.Places);
    return r;
}

TRoomRec RoomRecFromRow(const TQuery& q)
{
    return RoomRecFromRow(q, TRoomColumns(q));
}

TDateColumns::TDateColumns(const TQuery& q) : RoomID(at(q, "ROOM_ID")), SeansDate(at(q, "PROKAT_DAY")) {}

TDateRec DateRecFromRow(const TQuery& q, const TDateColumns& c)
{
    TDateRec r;
    r.RoomID = int32(q, c.RoomID);
    r.SeansDate = q.field(c.SeansDate).asDateTime();
    return r;
}

TDateRec DateRecFromRow(const TQuery& q)
{
    return DateRecFromRow(q, TDateColumns(q));
}

TNonStopColumns::TNonStopColumns(const TQuery& q)
    : ID(at(q, "FILMID")), FilmName(at(q, "FILM_NAME")), PUNumber(at(q, "UDNUMBER"))
{
}

TNonStopRec NonStopRecFromRow(const TQuery& q, const TNonStopColumns& c)
{
    TNonStopRec r;
    r.ID = int32(q, c.ID);
    r.FilmName = str(q, c.FilmName, RecLen::FilmName);
    r.PUNumber = str(q, c.PUNumber, RecLen::PUNumber);
    return r;
}

TNonStopRec NonStopRecFromRow(const TQuery& q)
{
    return NonStopRecFromRow(q, TNonStopColumns(q));
}

TSeansColumns TSeansColumns::Films(const TQuery& q)
{
    return seansColumns(q, "TOTAL_TICKETS", "ANNUL_TICKETS", "TOTAL_SUM");
}

TSeansColumns TSeansColumns::AllSeanses(const TQuery& q)
{
    return seansColumns(q, "TICKETS_TOTAL", "TICKETS_ANNUL", "TICKETS_SUM");
}

TSeansRec SeansRecFromRow(const TQuery& q, const TSeansColumns& c)
{
    TSeansRec r;
    r.SeansID = q.field(c.SeansID).asInt64();
    r.FilmName = str(q, c.FilmName, RecLen::FilmName);
    r.PUNumber = str(q, c.PUNumber, RecLen::PUNumber);
    r.SeansDate = q.field(c.SeansDate).asDateTime();
    r.SeansTime = r.SeansDate;
    r.TotalTickets = int32(q, c.TotalTickets);
    r.AnnulTickets = int32(q, c.AnnulTickets);
    r.TotalSum = q.field(c.TotalSum).asDouble();
    r.TotalDiscount = q.field(c.TotalDiscount).asDouble();
    r.FilmCount = c.FilmCount >= 0 ? int32(q, c.FilmCount) : 0;
    return r;
}

TSeansRec SeansRecFromRow(const TQuery& q)
{
    return SeansRecFromRow(q, TSeansColumns::Films(q));
}

TSeansRec SeansRecFromAllSeansesRow(const TQuery& q)
{
    return SeansRecFromRow(q, TSeansColumns::AllSeanses(q));
}

TNonStopList ReadNonStopFilms(TDatabase& db, TTransaction& tr, std::int64_t seansId)
{
    TNonStopList films;
    TQuery q(db, tr);
    q.setSQL(QStringLiteral("select FILMID, FILM_NAME, UDNUMBER from GET_NON_STOP_FILMS where SEANSID = %1")
                 .arg(seansId));
    q.ExecQuery();
    const TNonStopColumns c(q);
    for (; !q.eof(); q.next())
        films.push_back(NonStopRecFromRow(q, c));
    q.close();
    return films;
}

} // namespace zv

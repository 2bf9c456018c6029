#include "common/records.h"

#include <QDate>
#include <cmath>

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

QString str(const TQuery& q, const char* column, int maxBytes)
{
    return AnsiCut(q.fieldByName(QLatin1String(column)).asString(), maxBytes);
}

std::int32_t int32(const TQuery& q, const char* column)
{
    return q.fieldByName(QLatin1String(column)).asInteger();
}

// Fields every seance list has; the totals' column names differ between the lists.
TSeansRec seansFromRow(const TQuery& q, const char* total, const char* annul, const char* sum)
{
    TSeansRec r;
    r.SeansID = q.fieldByName(QStringLiteral("SEANS_ID")).asInt64();
    r.FilmName = str(q, "FILM_NAME", RecLen::FilmName);
    r.PUNumber = str(q, "UD_NUMBER", RecLen::PUNumber);
    r.SeansDate = q.fieldByName(QStringLiteral("SEANS_DATE")).asDateTime();
    r.SeansTime = r.SeansDate;
    r.TotalTickets = int32(q, total);
    r.AnnulTickets = int32(q, annul);
    r.TotalSum = q.fieldByName(QLatin1String(sum)).asDouble();
    r.TotalDiscount = q.fieldByName(QStringLiteral("DISCOUNT_SUM")).asDouble();
    r.FilmCount = q.hasField(QStringLiteral("FILM_COUNT")) ? int32(q, "FILM_COUNT") : 0;
    return r;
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
    QString text = QString::asprintf("%*.2f", width, value);
    if (decimalPoint != QLatin1String("."))
        text.replace(QLatin1Char('.'), decimalPoint);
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

TOrgRec OrgRecFromRow(const TQuery& q)
{
    TOrgRec r;
    r.OrgID = int32(q, "ORG_ID");
    r.OGRN = str(q, "OGRN", RecLen::OGRN);
    r.OrgName = str(q, "ORG_NAME", RecLen::OrgName);
    r.Mail = str(q, "EMAIL", RecLen::Mail);
    r.Cod = int32(q, "COD_ORG");
    r.Password = str(q, "PSW", RecLen::Password);
    r.Address = str(q, "ADDRESS", RecLen::Address);
    r.OrgType = str(q, "ORG_TYPE", RecLen::OrgType);
    const TValue& parent = q.fieldByName(QStringLiteral("PARENT_ORG"));
    r.ParentID = parent.isNull() ? -1 : parent.asInteger();
    return r;
}

TRoomRec RoomRecFromRow(const TQuery& q)
{
    TRoomRec r;
    r.RoomID = int32(q, "ROOM_ID");
    r.RoomName = str(q, "ROOM_NAME", RecLen::RoomName);
    r.LineX = int32(q, "LINEX");
    r.LineY = int32(q, "LINEY");
    r.Places = int32(q, "PLACES");
    return r;
}

TDateRec DateRecFromRow(const TQuery& q)
{
    TDateRec r;
    r.RoomID = int32(q, "ROOM_ID");
    r.SeansDate = q.fieldByName(QStringLiteral("PROKAT_DAY")).asDateTime();
    return r;
}

TNonStopRec NonStopRecFromRow(const TQuery& q)
{
    TNonStopRec r;
    r.ID = int32(q, "FILMID");
    r.FilmName = str(q, "FILM_NAME", RecLen::FilmName);
    r.PUNumber = str(q, "UDNUMBER", RecLen::PUNumber);
    return r;
}

TSeansRec SeansRecFromRow(const TQuery& q)
{
    return seansFromRow(q, "TOTAL_TICKETS", "ANNUL_TICKETS", "TOTAL_SUM");
}

TSeansRec SeansRecFromAllSeansesRow(const TQuery& q)
{
    return seansFromRow(q, "TICKETS_TOTAL", "TICKETS_ANNUL", "TICKETS_SUM");
}

TNonStopList ReadNonStopFilms(TDatabase& db, TTransaction& tr, std::int64_t seansId)
{
    TNonStopList films;
    TQuery q(db, tr);
    q.setSQL(QStringLiteral("select FILMID, FILM_NAME, UDNUMBER from GET_NON_STOP_FILMS where SEANSID = %1")
                 .arg(seansId));
    q.ExecQuery();
    for (; !q.eof(); q.next())
        films.push_back(NonStopRecFromRow(q));
    q.close();
    return films;
}

} // namespace zv

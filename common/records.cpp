#include "common/records.h"

#include <QDate>
#include <array>
#include <cmath>
#include <iconv.h>
#include <mutex>

namespace zv {

namespace {

// The upper half of Windows-1251 as Unicode, read once from the system's converter;
// 0 where the code page has no character (0x98).
struct Cp1251Table {
    std::array<char16_t, 128> high{};
    std::array<unsigned char, 65536> reverse{}; // 0: not in the code page

    Cp1251Table()
    {
        iconv_t cd = iconv_open("UTF-16LE", "WINDOWS-1251");
        for (int b = 0x80; b <= 0xFF; ++b) {
            char in = static_cast<char>(b);
            char16_t out = 0;
            char* inp = &in;
            size_t inLeft = 1;
            char* outp = reinterpret_cast<char*>(&out);
            size_t outLeft = sizeof(out);
            if (cd != reinterpret_cast<iconv_t>(-1) &&
                iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1) && outLeft == 0) {
                high[static_cast<size_t>(b - 0x80)] = out;
                reverse[out] = static_cast<unsigned char>(b);
            } else if (b >= 0xC0) {
                // А..я lie in order; kept even if the converter is missing.
                out = static_cast<char16_t>(0x0410 + (b - 0xC0));
                high[static_cast<size_t>(b - 0x80)] = out;
                reverse[out] = static_cast<unsigned char>(b);
            }
        }
        if (cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd);
    }
};

const Cp1251Table& table()
{
    static const Cp1251Table t;
    return t;
}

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

bool InCp1251(char16_t c)
{
    return c < 0x80 || table().reverse[c] != 0;
}

QByteArray ToCp1251(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    const auto& rev = table().reverse;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i; // one character, outside the code page
            out.append('?');
            continue;
        }
        const char16_t u = c.unicode();
        if (u < 0x80)
            out.append(static_cast<char>(u));
        else
            out.append(rev[u] ? static_cast<char>(rev[u]) : '?');
    }
    return out;
}

QString FromCp1251(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    const auto& high = table().high;
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80)
            out.append(QChar(static_cast<char16_t>(b)));
        else
            out.append(high[b - 0x80] ? QChar(high[b - 0x80]) : QLatin1Char('?'));
    }
    return out;
}

QString AnsiCut(const QString& text, int maxBytes)
{
    // Most texts already fit: keep them as they are.
    if (text.size() <= maxBytes) {
        const auto& rev = table().reverse;
        bool fits = true;
        for (const QChar c : text)
            if (c.unicode() >= 0x80 && !rev[c.unicode()]) {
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

QString FormatSum7(double value, const QLocale& locale)
{
    QString text = QString::asprintf("%7.2f", value);
    const QString sep = locale.decimalPoint();
    if (sep != QLatin1String("."))
        text.replace(QLatin1Char('.'), sep);
    return text;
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

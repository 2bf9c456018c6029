#include "send/sendFormat.h"

#include "common/records.h"

#include <QStringDecoder>
#include <cstring>
#include <iconv.h>
#include <libxml/parser.h>

namespace postpad {

namespace {
QLocale& storedLocale()
{
    static QLocale locale = QLocale::c();
    return locale;
}

// The library takes the desktop's conventions as they are when it is loaded; libxml2 is
// made ready once here, before any thread of ours uses it.
__attribute__((constructor)) void libraryStart()
{
    storedLocale() = QLocale::system();
    xmlInitParser();
}

QString Two(int v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

QString Day(const TDateParts& p)
{
    return QStringLiteral("%1%2%3").arg(p.y, 4, 10, QLatin1Char('0')).arg(Two(p.mo), Two(p.d));
}
} // namespace

QLocale UserLocale()
{
    return storedLocale();
}

void SetUserLocale(const QLocale& locale)
{
    storedLocale() = locale;
}

QString TimeSeparator()
{
    // The character that follows the hours in the locale's short time format.
    const QString f = UserLocale().timeFormat(QLocale::ShortFormat);
    for (qsizetype i = 0; i + 1 < f.size(); ++i)
        if ((f[i] == QLatin1Char('h') || f[i] == QLatin1Char('H')) && f[i + 1] != f[i] &&
            !f[i + 1].isLetter())
            return QString(f[i + 1]);
    return QStringLiteral(":");
}

QString FormatAmount(double value)
{
    return FormatAmount(value, UserLocale().decimalPoint());
}

QString FormatAmount(double value, const QString& decimalPoint)
{
    return zv::FormatFixed2(value, 4, decimalPoint);
}

QString FormatMinutes(zv::TDateTime value)
{
    const TDateParts p = DateParts(value);
    return Day(p) + QLatin1Char(' ') + Two(p.h) + TimeSeparator() + Two(p.mi);
}

QString FormatSeconds(zv::TDateTime value)
{
    return FormatSeconds(value, TimeSeparator());
}

QString FormatSeconds(zv::TDateTime value, const QString& timeSeparator)
{
    const TDateParts p = DateParts(value);
    const QByteArray sep = timeSeparator.toUtf8();
    return QString::asprintf("%04d%02d%02d %02d%s%02d%s%02d", p.y, p.mo, p.d, p.h, sep.constData(), p.mi,
                             sep.constData(), p.s);
}

QString FormatFileStamp(zv::TDateTime value)
{
    const TDateParts p = DateParts(value);
    return Day(p) + QLatin1Char('_') + Two(p.h) + Two(p.mi) + Two(p.s) +
           QStringLiteral("%1").arg(p.ms, 3, 10, QLatin1Char('0'));
}

QString DecodeAnsi(const QByteArray& bytes)
{
    iconv_t cd = iconv_open("UTF-8", "CP1251");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return QString::fromLatin1(bytes);
    QByteArray out(bytes.size() * 3 + 4, '\0');
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = static_cast<size_t>(bytes.size());
    char* dst = out.data();
    size_t outLeft = static_cast<size_t>(out.size());
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &dst, &outLeft) != static_cast<size_t>(-1))
            break;
        // 0x98 has no character in the code page: show a replacement and go on.
        ++in;
        --inLeft;
        if (outLeft >= 3) {
            memcpy(dst, "\xEF\xBF\xBD", 3);
            dst += 3;
            outLeft -= 3;
        }
    }
    iconv_close(cd);
    out.truncate(dst - out.data());
    return QString::fromUtf8(out);
}

TClock SystemClock()
{
    return [] { return zv::NowDateTime(); };
}

void WithRead(zv::TTransaction& trRead, const std::function<void()>& read)
{
    if (trRead.active())
        trRead.setActive(false);
    trRead.setActive(true);
    try {
        read();
    } catch (...) {
        trRead.setActive(false);
        throw;
    }
    trRead.setActive(false);
}

} // namespace postpad

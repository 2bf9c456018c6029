#include "send/sendFormat.h"

#include <QRegularExpression>

namespace send {

namespace {
QLocale& storedLocale()
{
    // Function-local so the library start can set it whatever the order of static set-up.
    static QLocale locale = QLocale::c();
    return locale;
}

struct TParts {
    int y, mo, d, h, mi, s, ms;
};

TParts partsOf(zv::TDateTime value)
{
    TParts p{};
    zv::DecodeDateTime(value, p.y, p.mo, p.d, p.h, p.mi, p.s, p.ms);
    return p;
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
    // The first character after the hours in the locale's short time format.
    const QString fmt = UserLocale().timeFormat(QLocale::ShortFormat);
    const qsizetype h = fmt.indexOf(QRegularExpression(QStringLiteral("[hH]")));
    for (qsizetype i = h < 0 ? 0 : h; i < fmt.size(); ++i) {
        const QChar c = fmt.at(i);
        if (c != QLatin1Char('h') && c != QLatin1Char('H'))
            return c.isLetterOrNumber() || c.isSpace() ? QStringLiteral(":") : QString(c);
    }
    return QStringLiteral(":");
}

zv::TDateTime EmptyDate()
{
    return zv::EncodeDateTime(1899, 1, 1);
}

bool ShownBlank(zv::TDateTime value)
{
    return partsOf(value).y <= 1899;
}

QString FormatAmount(double value)
{
    QString text = QString::asprintf("%4.2f", value);
    const QString sep = UserLocale().decimalPoint();
    if (sep != QLatin1String("."))
        text.replace(QLatin1Char('.'), sep);
    return text;
}

QString FormatDay(zv::TDateTime value)
{
    const TParts p = partsOf(value);
    return QString::asprintf("%02d.%02d.%04d", p.d, p.mo, p.y);
}

QString FormatSeansStart(zv::TDateTime day, zv::TDateTime time)
{
    const TParts t = partsOf(time);
    const QString sep = TimeSeparator();
    return FormatDay(day) + QLatin1Char(' ') + QString::asprintf("%02d", t.h) + sep +
           QString::asprintf("%02d", t.mi) + sep + QStringLiteral("00");
}

QString FormatListDate(zv::TDateTime value)
{
    if (ShownBlank(value))
        return {};
    const TParts p = partsOf(value);
    const QString sep = TimeSeparator();
    return FormatDay(value) + QLatin1Char(' ') + QString::asprintf("%02d", p.h) + sep +
           QString::asprintf("%02d", p.mi) + sep + QString::asprintf("%02d.%03d", p.s, p.ms);
}

// Timestamp literals always take ":" whatever the locale says.
QString DayStartText(zv::TDateTime day)
{
    return FormatDay(day) + QStringLiteral(" 00:00:00.000");
}

QString DayEndText(zv::TDateTime day)
{
    return FormatDay(day) + QStringLiteral(" 23:59:59.999");
}

} // namespace send

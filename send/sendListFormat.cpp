#include "send/sendListFormat.h"

#include "send/sendFormat.h"

namespace postpad {

bool ShownBlank(zv::TDateTime value)
{
    return DateParts(value).y <= 1899;
}

QString FormatDay(zv::TDateTime value)
{
    const TDateParts p = DateParts(value);
    return QString::asprintf("%02d.%02d.%04d", p.d, p.mo, p.y);
}

QString FormatSeansStart(zv::TDateTime day, zv::TDateTime time)
{
    const TDateParts t = DateParts(time);
    const QString sep = TimeSeparator();
    return FormatDay(day) + QLatin1Char(' ') + QString::asprintf("%02d", t.h) + sep +
           QString::asprintf("%02d", t.mi) + sep + QStringLiteral("00");
}

QString FormatListDate(zv::TDateTime value)
{
    if (ShownBlank(value))
        return {};
    const TDateParts p = DateParts(value);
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

} // namespace postpad

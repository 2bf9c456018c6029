// Texts PostPad writes: amounts and dates in the operator's conventions, the clock the
// document and archive names come from. Nothing here needs a widget.
#pragma once

#include "send/postpad.h"

#include "common/database.h"

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <functional>

namespace postpad {

// The desktop's number and time conventions, read once when the library loads.
POSTPAD_API QLocale UserLocale();
// Replaces them (tests pick the convention they need).
POSTPAD_API void SetUserLocale(const QLocale& locale);
// The locale's time separator (":" when its time format shows none).
POSTPAD_API QString TimeSeparator();

// A moment's calendar and clock parts, as the texts below are built from.
struct TDateParts {
    int y, mo, d, h, mi, s, ms;
};
inline TDateParts DateParts(zv::TDateTime value)
{
    TDateParts p{};
    zv::DecodeDateTime(value, p.y, p.mo, p.d, p.h, p.mi, p.s, p.ms);
    return p;
}

// "%4.2f" with the locale's decimal separator: 150 -> "150,00" for a decimal comma.
POSTPAD_API QString FormatAmount(double value);
// "yyyymmdd hh:nn" and "yyyymmdd hh:nn:ss" (the colon being the locale's separator), and
// "yyyymmdd_hhnnsszzz" for file names.
POSTPAD_API QString FormatMinutes(zv::TDateTime value);
POSTPAD_API QString FormatSeconds(zv::TDateTime value);
POSTPAD_API QString FormatFileStamp(zv::TDateTime value);
// The same with the separators given, for many values in a row (reading the locale's
// separators costs more than writing a value).
POSTPAD_API QString FormatAmount(double value, const QString& decimalPoint);
POSTPAD_API QString FormatSeconds(zv::TDateTime value, const QString& timeSeparator);

// Text in the Windows Cyrillic code page, as the reply of a server that names no charset.
POSTPAD_API QString DecodeAnsi(const QByteArray& bytes);

// Where the forming and sending read the time; tests put a clock of their own.
using TClock = std::function<zv::TDateTime()>;
POSTPAD_API TClock SystemClock();

// Runs a read on the read transaction: activated before, deactivated (rolled back) after,
// also when the read fails.
POSTPAD_API void WithRead(zv::TTransaction& trRead, const std::function<void()>& read);

} // namespace postpad

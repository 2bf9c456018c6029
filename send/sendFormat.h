// Texts PostPad shows and writes: amounts and dates in the operator's conventions, the
// day bounds of a query. Nothing here needs a widget.
#pragma once

#include "common/database.h"
#include "send/postpad.h"

#include <QLocale>
#include <QString>

namespace send {

// The desktop's number and time conventions, read once when the library starts.
POSTPAD_API QLocale UserLocale();
// Replaces them (the library start does this; tests pick the convention they need).
POSTPAD_API void SetUserLocale(const QLocale& locale);
// The separator the user's time format puts between hours and minutes.
POSTPAD_API QString TimeSeparator();

// 1 January 1899 00:00: a date that is not set (not packed, sent or answered yet).
POSTPAD_API zv::TDateTime EmptyDate();
// A date of 1899 or earlier is shown blank.
POSTPAD_API bool ShownBlank(zv::TDateTime value);

// "%4.2f" with the user's decimal separator: 150 -> "150,00" for a decimal comma.
POSTPAD_API QString FormatAmount(double value);
// "dd.mm.yyyy".
POSTPAD_API QString FormatDay(zv::TDateTime value);
// "dd.mm.yyyy hh:nn:00": the seance list's start time.
POSTPAD_API QString FormatSeansStart(zv::TDateTime day, zv::TDateTime time);
// "dd.mm.yyyy hh:nn:ss.zzz", blank for a year up to 1899.
POSTPAD_API QString FormatListDate(zv::TDateTime value);
// The first and the last moment of a day as timestamp literal texts:
// "dd.mm.yyyy 00:00:00.000" and "dd.mm.yyyy 23:59:59.999".
POSTPAD_API QString DayStartText(zv::TDateTime day);
POSTPAD_API QString DayEndText(zv::TDateTime day);

} // namespace send

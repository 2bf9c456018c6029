// Texts of the XML window's lists: dates blank up to 1899, seance start times, the day
// bounds of a list query. Nothing here needs a widget.
#pragma once

#include "common/database.h"
#include "send/postpad.h"

#include <QString>

namespace postpad {

// A date of 1899 or earlier is shown blank.
POSTPAD_API bool ShownBlank(zv::TDateTime value);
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

} // namespace postpad

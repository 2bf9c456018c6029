// Conversions between the server's values and the texts the XML documents hold, with
// the date and number settings of the server process.
#pragma once

#include "udf_types.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zv::udf {

// Date and number settings. In the format texts "/" stands for DateSeparator and ":"
// for TimeSeparator; d, m, y, h, n, s are day, month, year, hour, minute, second.
struct FormatSettings {
    char DateSeparator = '-';
    std::string ShortDateFormat = "yyyy/mm/dd";
    char TimeSeparator = ':';
    std::string LongTimeFormat = "hh:nn:ss";
    std::string TimeAMString = "AM";
    std::string TimePMString = "PM";
    char DecimalSeparator = '.';
    char ThousandSeparator = '\0';  // '\0': numbers carry no digit grouping
};

// Settings for a locale name such as "ru_RU.UTF-8", dates from the first name and
// numbers from the second. Unknown names get the settings of the C locale.
FormatSettings SettingsForLocale(std::string_view timeLocale, std::string_view numericLocale);

// Settings from the locale variables of an environment (LC_ALL, then LC_TIME or
// LC_NUMERIC, then LANG), looked up through `getEnv`. Nothing is set or changed.
FormatSettings SettingsFromEnvironment(const std::function<const char*(const char*)>& getEnv);

// The settings of this process, taken from its environment when the library was
// loaded; they never change afterwards, so every thread reads them freely.
const FormatSettings& ProcessSettings();

// The server's timestamp as a date-time (days since 30 December 1899, fraction = time
// of day; before that day the fraction counts the time away from zero).
double TimestampToDateTime(TISC_TIMESTAMP ts);

// A date-time as a timestamp, rounded to the nearest 1/10000 s. Throws for a value that
// no timestamp can hold.
TISC_TIMESTAMP DateTimeToTimestamp(double dateTime);

// The date in the short date format and, unless the time of day is 0, a blank and the
// time in the long time format.
std::string DateTimeToText(double dateTime, const FormatSettings& fs);

// A date, optionally followed by a time of day, read in the order and with the
// separator of the settings; a text containing "." is read as day.month.year, and one
// containing "T" as an ISO date. Nothing when the text holds no date.
std::optional<double> TextToDateTime(std::string_view text, const FormatSettings& fs);

std::string IntegerToText(int32_t value);

// A decimal or hexadecimal 32-bit integer; nothing for any other text.
std::optional<int32_t> TextToInteger(std::string_view text);

// The general format with at most 15 significant digits.
std::string DoubleToText(double value, const FormatSettings& fs);

// A number with the locale's decimal separator and digit grouping, or else a plain
// decimal number; nothing when it is neither.
std::optional<double> TextToDouble(std::string_view text, const FormatSettings& fs);

}  // namespace zv::udf

/*
 * Converts between text and date-times, timestamps, integers and doubles, using a FormatSettings
 * record built from locale names. A date-time is a double that counts days from the date-time
 * zero, with the time of day as the fraction. A timestamp is a date number plus ticks of a
 * ten-thousandth of a second. Text is read by the Scanner-based ScanDate and ScanTime and by
 * ScanNumber, and it is written by FormatParts and DoubleToText. The process-wide settings are
 * read once from the environment.
 */
#include "conversions.h"

#include "core/strs.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace zv::udf {

namespace {

// 86400 seconds times 10000 ticks per second.
constexpr double kTicksPerDay = 864000000.0;
constexpr int64_t kTicksPerDayInt = 864000000;
constexpr int32_t kDateTimeZero = 15018;  // 30 December 1899 as a timestamp date
// Subtracting kDateTimeZero gives 25569 as the date-time of this day.
constexpr int32_t kUnixEpoch = 40587;     // 1 January 1970 as a timestamp date

// ---- calendar ------------------------------------------------------------------

struct Ymd {
    int y;
    unsigned m;
    unsigned d;
};

// Days since 1 January 1970 of a Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Counts years from March, so that the leap day falls at the end of the year. For example,
    // DaysFromCivil(1970, 1, 1) uses y = 1969, era 4 and doe 135080, and returns 584388 + 135080 -
    // 719468 = 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

Ymd CivilFromDays(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Removes the leap days within the 400-year era before dividing by 365.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // The year was counted from March, so January and February belong to the next calendar year.
    return {static_cast<int>(y + (m <= 2)), m, d};
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned DaysInMonth(int y, unsigned m) {
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The caller must pass m in 1..12, because days[m - 1] is indexed without a check.
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

bool ValidDate(int y, unsigned m, unsigned d) {
    // The && order tests m before DaysInMonth indexes its table.
    return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= DaysInMonth(y, m);
}

// The date-time of a valid date, no time of day.
double EncodeDate(int y, unsigned m, unsigned d) {
    // For example, 1 January 1970 gives 0 + 40587 - 15018 = 25569.
    return static_cast<double>(DaysFromCivil(y, m, d) + kUnixEpoch - kDateTimeZero);
}

int CurrentYear() {
    const auto now = std::chrono::system_clock::now();
    // The day is counted from the system clock's epoch, so the year is the UTC year.
    const auto days = std::chrono::floor<std::chrono::days>(now).time_since_epoch().count();
    return CivilFromDays(days).y;
}

// ---- locale names ----------------------------------------------------------------

std::string_view Language(std::string_view name) {
    // For example, "de_DE.UTF-8" gives "de". A name with none of these characters is returned
    // whole.
    return name.substr(0, name.find_first_of("_.@"));
}

// For example, "en_GB.UTF-8" gives "GB". A name without "_" gives an empty view.
std::string_view Territory(std::string_view name) {
    const auto u = name.find('_');
    if (u == std::string_view::npos) return {};
    name = name.substr(u + 1);
    return name.substr(0, name.find_first_of(".@"));
}

void ApplyDateLocale(FormatSettings& fs, std::string_view name) {
    const auto lang = Language(name);
    const auto land = Territory(name);
    // A '/' in ShortDateFormat is a slot that FormatParts fills with DateSeparator, so
    // "dd/mm/yyyy" is written as dd.mm.yyyy here. Languages not listed keep the FormatSettings
    // defaults.
    if (lang == "ru" || lang == "uk" || lang == "be" || lang == "kk") {
        fs.DateSeparator = '.';
        fs.ShortDateFormat = "dd/mm/yyyy";
        fs.TimeSeparator = ':';
        fs.LongTimeFormat = "h:nn:ss";
    } else if (lang == "de") {
        fs.DateSeparator = '.';
        fs.ShortDateFormat = "dd/mm/yyyy";
        fs.TimeSeparator = ':';
        fs.LongTimeFormat = "hh:nn:ss";
    } else if (lang == "fr") {
        fs.DateSeparator = '/';
        fs.ShortDateFormat = "dd/mm/yyyy";
        fs.TimeSeparator = ':';
        fs.LongTimeFormat = "hh:nn:ss";
    } else if (lang == "en" && (land.empty() || land == "US")) {
        fs.DateSeparator = '/';
        fs.ShortDateFormat = "m/d/yyyy";
        fs.TimeSeparator = ':';
        fs.LongTimeFormat = "h:nn:ss ampm";
    } else if (lang == "en") {
        fs.DateSeparator = '/';
        fs.ShortDateFormat = "dd/mm/yyyy";
        fs.TimeSeparator = ':';
        fs.LongTimeFormat = "hh:nn:ss";
    }
}

void ApplyNumericLocale(FormatSettings& fs, std::string_view name) {
    const auto lang = Language(name);
    if (lang == "ru" || lang == "uk" || lang == "be" || lang == "kk" || lang == "fr") {
        fs.DecimalSeparator = ',';
        fs.ThousandSeparator = '\xA0';  // the no-break space of Windows-1251
    } else if (lang == "de") {
        fs.DecimalSeparator = ',';
        fs.ThousandSeparator = '.';
    } else if (lang == "en") {
        fs.DecimalSeparator = '.';
        fs.ThousandSeparator = ',';
    }
}

// ---- formatting --------------------------------------------------------------------

void AppendNumber(std::string& out, int64_t v, int width) {
    char buf[24];
    // The magnitude is written first and the sign is added in front of the zero padding. For
    // example, v = -7 with width 3 gives "-007". Width is a minimum, so longer numbers are never
    // cut.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v < 0 ? -v : v);
    (void)ec;
    const int len = static_cast<int>(end - buf);
    if (v < 0) out += '-';
    for (int i = len; i < width; ++i) out += '0';
    out.append(buf, end);
}

bool StartsNoCase(std::string_view text, std::size_t at, std::string_view word) {
    // The caller must keep `at` within the text. The check compares remaining length so that the
    // loop never reads past the end.
    if (text.size() - at < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        char a = text[at + i], b = word[i];
        // Only ASCII letters are folded.
        if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 32);
        if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 32);
        if (a != b) return false;
    }
    return true;
}

// Writes one date or time format with the given parts.
void FormatParts(std::string& out, std::string_view format, const FormatSettings& fs, int y,
                 unsigned mo, unsigned d, unsigned h, unsigned n, unsigned s) {
    // The 12-hour clock applies only when the format holds "ampm" or "AMPM", although the marker
    // itself is matched in any case.
    const bool twelve = format.find("ampm") != std::string_view::npos ||
                        format.find("AMPM") != std::string_view::npos;
    std::size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        const char lc = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
        if (StartsNoCase(format, i, "ampm")) {
            out += h < 12 ? fs.TimeAMString : fs.TimePMString;
            i += 4;
            continue;
        }
        std::size_t run = 1;
        // A run counts repeated letters in either case, so "yyyy" is a run of 4.
        while (i + run < format.size() &&
               (format[i + run] == c || format[i + run] == (lc == c ? c - 32 : lc)))
            ++run;
        switch (lc) {
            // Runs of 1 or 2 write y % 100 in two digits, and runs of 3 or more write four digits.
            // Minutes use 'n', because 'm' is always the month.
            case 'y': AppendNumber(out, run <= 2 ? y % 100 : y, run <= 2 ? 2 : 4); break;
            case 'm': AppendNumber(out, mo, run >= 2 ? 2 : 1); break;
            case 'd': AppendNumber(out, d, run >= 2 ? 2 : 1); break;
            case 'h': {
                unsigned hh = h;
                // For example, hours 0 and 12 show as 12, and 13 shows as 1.
                if (twelve) hh = h % 12 == 0 ? 12 : h % 12;
                AppendNumber(out, hh, run >= 2 ? 2 : 1);
                break;
            }
            case 'n': AppendNumber(out, n, run >= 2 ? 2 : 1); break;
            case 's': AppendNumber(out, s, run >= 2 ? 2 : 1); break;
            case '/': out.append(run, fs.DateSeparator); break;
            case ':': out.append(run, fs.TimeSeparator); break;
            // Any other character, such as a blank, is copied as written.
            default: out.append(run, c); break;
        }
        i += run;
    }
}

// ---- reading dates ---------------------------------------------------------------------

enum class Order { DMY, MDY, YMD };

Order DateOrder(std::string_view format) {
    const auto d = format.find_first_of("dD");
    const auto m = format.find_first_of("mM");
    const auto y = format.find_first_of("yY");
    // A missing letter is npos and so never counts as first. "m/d/yyyy" gives MDY, and
    // "dd/mm/yyyy" gives DMY.
    if (y < d && y < m) return Order::YMD;
    if (m < d) return Order::MDY;
    return Order::DMY;
}

struct Scanner {
    std::string_view s;
    std::size_t pos = 0;

    void SkipBlanks() {
        while (pos < s.size() && s[pos] == ' ') ++pos;
    }
    bool AtEnd() const { return pos >= s.size(); }
    bool Char(char c) {
        if (pos < s.size() && s[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
    // Up to nine digits; the digit count comes back in `digits`.
    bool Number(unsigned& value, int& digits) {
        value = 0;
        digits = 0;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
            // A tenth digit fails the read, so the value stays below 10^9 and fits in unsigned.
            if (digits == 9) return false;
            value = value * 10 + static_cast<unsigned>(s[pos] - '0');
            ++digits;
            ++pos;
        }
        return digits > 0;
    }
};

bool ScanDate(Scanner& sc, Order order, char sep, double& out) {
    sc.SkipBlanks();
    unsigned n[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int count = 0;
    if (!sc.Number(n[0], digits[0])) return false;
    count = 1;
    while (count < 3) {
        const std::size_t back = sc.pos;
        if (!sc.Char(sep)) break;
        if (!sc.Number(n[count], digits[count])) {
            // The position is restored to before the separator before failing.
            sc.pos = back;
            return false;
        }
        ++count;
    }
    if (count < 2) return false;
    unsigned day = 0, month = 0;
    long year = 0;
    int yearDigits = 0;
    if (count == 2) {
        // Two parts mean day and month of the current year. A year-first format reads them as
        // month then day.
        year = CurrentYear();
        yearDigits = 4;
        if (order == Order::MDY || order == Order::YMD) {
            month = n[0];
            day = n[1];
        } else {
            day = n[0];
            month = n[1];
        }
    } else {
        switch (order) {
            case Order::DMY: day = n[0]; month = n[1]; year = n[2]; yearDigits = digits[2]; break;
            case Order::MDY: month = n[0]; day = n[1]; year = n[2]; yearDigits = digits[2]; break;
            case Order::YMD: year = n[0]; yearDigits = digits[0]; month = n[1]; day = n[2]; break;
        }
    }
    if (yearDigits <= 2) {
        // Two-digit years fall into the hundred years around the current one.
        const long base = CurrentYear() - 50;
        year += base / 100 * 100;
        if (year < base) year += 100;
    }
    // The year is checked against 9999 before it is narrowed to int.
    if (year > 9999 || !ValidDate(static_cast<int>(year), month, day)) return false;
    out = EncodeDate(static_cast<int>(year), month, day);
    return true;
}

bool ScanTime(Scanner& sc, const FormatSettings& fs, double& out) {
    sc.SkipBlanks();
    unsigned h = 0, n = 0, s = 0, ms = 0;
    int digits = 0;
    if (!sc.Number(h, digits)) return false;
    if (!sc.Char(fs.TimeSeparator)) return false;
    if (!sc.Number(n, digits)) return false;
    if (sc.Char(fs.TimeSeparator)) {
        if (!sc.Number(s, digits)) return false;
        if (sc.Char('.')) {
            unsigned frac = 0;
            if (!sc.Number(frac, digits)) return false;
            // The fraction is scaled to exactly three digits, so ".5" gives 500 ms and ".12345"
            // gives 123.
            while (digits > 3) {
                frac /= 10;
                --digits;
            }
            while (digits < 3) {
                frac *= 10;
                ++digits;
            }
            ms = frac;
        }
    }
    sc.SkipBlanks();
    bool am = false, pm = false;
    if (!fs.TimeAMString.empty() && StartsNoCase(sc.s, sc.pos, fs.TimeAMString)) {
        am = true;
        sc.pos += fs.TimeAMString.size();
    } else if (!fs.TimePMString.empty() && StartsNoCase(sc.s, sc.pos, fs.TimePMString)) {
        pm = true;
        sc.pos += fs.TimePMString.size();
    }
    if (am || pm) {
        if (h < 1 || h > 12) return false;
        // 12 AM becomes 0, 12 PM stays 12, and 1 PM becomes 13.
        h = h % 12 + (pm ? 12 : 0);
    }
    if (h > 23 || n > 59 || s > 59) return false;
    // The result is a fraction of a day, so 6:00 gives 0.25.
    out = ((h * 3600.0 + n * 60.0 + s) * 1000.0 + ms) / 86400000.0;
    return true;
}

// ---- reading numbers -------------------------------------------------------------------

// Reads [blanks][sign]digits[sep digits][e[sign]digits][blanks], digit grouping allowed
// in the integer part when `group` is not '\0'.
std::optional<double> ScanNumber(std::string_view s, char decimal, char group) {
    // The text is rebuilt in the plain form that from_chars reads. A leading '+' is dropped.
    std::string clean;
    clean.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        if (s[i] == '-') clean += '-';
        ++i;
    }
    int mantissaDigits = 0;
    bool lastWasDigit = false;
    while (i < s.size()) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            clean += c;
            ++mantissaDigits;
            lastWasDigit = true;
        } else if (group != '\0' && c == group && lastWasDigit && i + 1 < s.size() &&
                   s[i + 1] >= '0' && s[i + 1] <= '9') {
            lastWasDigit = false;
        } else {
            break;
        }
        ++i;
    }
    if (i < s.size() && s[i] == decimal) {
        clean += '.';
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            clean += s[i++];
            ++mantissaDigits;
        }
    }
    // A sign or separator with no digits is not a number.
    if (mantissaDigits == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        clean += 'e';
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) clean += s[i++];
        int expDigits = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            clean += s[i++];
            ++expDigits;
        }
        if (expDigits == 0) return std::nullopt;
    }
    while (i < s.size() && s[i] == ' ') ++i;
    if (i != s.size()) return std::nullopt;
    double v = 0;
    const char* first = clean.data();
    const char* last = clean.data() + clean.size();
    auto [end, ec] = std::from_chars(first, last, v, std::chars_format::general);
    // Overflow makes from_chars report an error, and any non-finite value is refused as well.
    if (ec != std::errc() || end != last || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace

std::optional<int32_t> TextToInteger(std::string_view text) {
    int32_t v = 0;
    if (!zv::TryStrToInt(text, v)) return std::nullopt;
    return v;
}

// ---- settings ----------------------------------------------------------------------

FormatSettings SettingsForLocale(std::string_view timeLocale, std::string_view numericLocale) {
    // Time fields come from the time locale and separators from the numeric locale. Fields that
    // neither name sets keep their defaults.
    FormatSettings fs;
    ApplyDateLocale(fs, timeLocale);
    ApplyNumericLocale(fs, numericLocale);
    return fs;
}

FormatSettings SettingsFromEnvironment(const std::function<const char*(const char*)>& getEnv) {
    auto pick = [&](const char* category) -> std::string_view {
        // LC_ALL takes precedence over the category, which takes precedence over LANG, and an
        // empty value counts as unset. "C" matches no listed language, so the defaults remain.
        for (const char* name : {"LC_ALL", category, "LANG"}) {
            const char* v = getEnv(name);
            if (v != nullptr && *v != '\0') return v;
        }
        return "C";
    };
    return SettingsForLocale(pick("LC_TIME"), pick("LC_NUMERIC"));
}

namespace {
// Taken once when the library is loaded, before any call can reach it.
const FormatSettings gProcessSettings =
    SettingsFromEnvironment([](const char* name) -> const char* { return std::getenv(name); });
}  // namespace

// Returns the record built at load, shared by every call.
const FormatSettings& ProcessSettings() { return gProcessSettings; }

// ---- timestamps and date-times ---------------------------------------------------

double TimestampToDateTime(TISC_TIMESTAMP ts) {
    const double days = static_cast<double>(static_cast<int64_t>(ts.timestamp_date) - kDateTimeZero);
    const double time = static_cast<double>(ts.timestamp_time) / kTicksPerDay;
    // For negative days the time of day moves away from zero. For example, one day before zero
    // plus half a day gives -1.5.
    return days < 0 ? days - time : days + time;
}

TISC_TIMESTAMP DateTimeToTimestamp(double dateTime) {
    if (!std::isfinite(dateTime) || dateTime > 3.0e6 || dateTime < -7.0e5)
        throw std::range_error("Invalid argument to date encode");
    const double days = std::trunc(dateTime);
    // Ticks come from the absolute fraction, so -1.5 gives date -1 with 432000000 ticks, which is
    // the inverse of TimestampToDateTime.
    int64_t ticks = std::llround(std::fabs(dateTime - days) * kTicksPerDay);
    int64_t date = static_cast<int64_t>(days);
    // Rounding can reach a whole day, such as 1.99999999999. The ticks then wrap to 0, and the
    // date moves one day away from zero.
    if (ticks >= kTicksPerDayInt) {
        ticks -= kTicksPerDayInt;
        date += dateTime < 0 ? -1 : 1;
    }
    return {static_cast<int32_t>(date + kDateTimeZero), static_cast<uint32_t>(ticks)};
}

std::string DateTimeToText(double dateTime, const FormatSettings& fs) {
    const TISC_TIMESTAMP ts = DateTimeToTimestamp(dateTime);
    const Ymd ymd = CivilFromDays(static_cast<int64_t>(ts.timestamp_date) - kUnixEpoch);
    std::string out;
    // Sub-second ticks are truncated. For example, 0.75 gives 648000000 ticks, which is 64800
    // seconds, written as 18:00:00.
    const unsigned seconds = ts.timestamp_time / 10000;
    FormatParts(out, fs.ShortDateFormat, fs, ymd.y, ymd.m, ymd.d, 0, 0, 0);
    // An exact midnight writes the date alone.
    if (ts.timestamp_time != 0) {
        out += ' ';
        FormatParts(out, fs.LongTimeFormat, fs, ymd.y, ymd.m, ymd.d, seconds / 3600,
                    seconds / 60 % 60, seconds % 60);
    }
    return out;
}

std::optional<double> TextToDateTime(std::string_view text, const FormatSettings& fs) {
    Order order = DateOrder(fs.ShortDateFormat);
    char sep = fs.DateSeparator;
    // A '.' switches this text to day.month.year order. A time with a fraction, such as
    // "10:20:30.5", fails as a date and is then read as a time alone.
    if (text.find('.') != std::string_view::npos) {
        // Day.month.year for this text only; the settings stay as they are.
        order = Order::DMY;
        sep = '.';
    }
    // A 'T' sends the whole text to the ISO reader, and its EXMLError becomes no value.
    if (text.find('T') != std::string_view::npos) {
        try {
            return zv::ParseIsoDate(text);
        } catch (const zv::EXMLError&) {
            return std::nullopt;
        }
    }
    Scanner sc{text};
    double date = 0, time = 0;
    if (ScanDate(sc, order, sep, date)) {
        sc.SkipBlanks();
        // The date may stand alone, or it may be followed by a time. Anything else after it is
        // refused.
        if (sc.AtEnd()) return date;
        if (!ScanTime(sc, fs, time)) return std::nullopt;
        sc.SkipBlanks();
        if (!sc.AtEnd()) return std::nullopt;
        return date + time;
    }
    // A fresh scanner starts again at the beginning when no date was found.
    Scanner only{text};
    if (ScanTime(only, fs, time)) {
        only.SkipBlanks();
        if (only.AtEnd()) return time;
    }
    return std::nullopt;
}

// ---- integers and doubles -------------------------------------------------------------

std::string IntegerToText(int32_t value) { return std::to_string(value); }

std::string DoubleToText(double value, const FormatSettings& fs) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    if (value == 0) return "0";
    char buf[40];
    // Fourteen digits after the point give 15 significant digits.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    (void)ec;
    std::string_view sci(buf, static_cast<std::size_t>(end - buf));
    // sci: [-]d.dddddddddddddde[+-]xx
    const bool negative = sci.front() == '-';
    if (negative) sci.remove_prefix(1);
    const auto epos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, epos))
        if (c != '.') digits += c;
    int exponent = 0;
    std::string_view ex = sci.substr(epos + 1);
    if (!ex.empty() && ex.front() == '+') ex.remove_prefix(1);
    std::from_chars(ex.data(), ex.data() + ex.size(), exponent);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out;
    if (negative) out += '-';
    // For example, 1.5e20 is written as "1.5E20" with the locale's decimal separator. No digit
    // grouping is ever written.
    if (exponent >= 15 || exponent < -5) {
        out += digits[0];
        if (digits.size() > 1) {
            out += fs.DecimalSeparator;
            out.append(digits, 1);
        }
        out += 'E';
        out += std::to_string(exponent);
    } else if (exponent >= 0) {
        const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
        // For example, 100 pads "1" to "100". 1234.5 has digits "12345" and whole 4, so it is
        // written as "1234" plus the separator and "5".
        if (digits.size() <= whole) {
            out += digits;
            out.append(whole - digits.size(), '0');
        } else {
            out.append(digits, 0, whole);
            out += fs.DecimalSeparator;
            out.append(digits, whole);
        }
    } else {
        out += '0';
        out += fs.DecimalSeparator;
        // For example, 0.00012 has exponent -4, giving three zeros after "0" and the separator,
        // and then "12".
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
    }
    return out;
}

std::optional<double> TextToDouble(std::string_view text, const FormatSettings& fs) {
    // Under German settings, for example, "1.234,5" gives 1234.5. A text that the grouped pass
    // rejects gets a second reading with no grouping.
    if (auto v = ScanNumber(text, fs.DecimalSeparator, fs.ThousandSeparator)) return v;
    return ScanNumber(text, fs.DecimalSeparator, '\0');
}

}  // namespace zv::udf

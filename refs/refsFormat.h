// Texts the directories write and read: amounts in the operator's number format, dates,
// single-byte copies of names. Nothing here needs a widget.
#pragma once

#include "refs/refbook.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <optional>
#include <stdexcept>

namespace refs {

// The desktop's number and date conventions, read once when the library starts.
REFBOOK_API QLocale UserLocale();
// Replaces them (the library start does this; tests pick the convention they need).
REFBOOK_API void SetUserLocale(const QLocale& locale);

// A text that is not a number where a number is required.
class REFBOOK_API EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const QString& text);
};

// "%4.2f" with the user's decimal separator: 150 -> "150,00" for a decimal comma.
REFBOOK_API QString FormatAmount(double value);
// The reverse, strictly: an optional sign, digits and at most one decimal separator of the
// user's locale, blanks around allowed. Anything else (a dot under a decimal comma, a
// group separator, an exponent) raises EConvertError.
REFBOOK_API double ParseAmount(const QString& text);

// Dates are days since 30.12.1899; the fraction (time of day) is dropped.
REFBOOK_API QDate DateOfDays(double days);
// "dd.mm.yyyy".
REFBOOK_API QString FormatDate(const QDate& date);

// A single-byte copy in the Windows Cyrillic code page, cut to maxChars characters:
// characters the code page lacks become '?'.
REFBOOK_API QString AnsiCopy(const QString& text, int maxChars);

} // namespace refs

#include "refs/refsFormat.h"

#include <QRegularExpression>
#include <cmath>
#include <charconv>

namespace refs {

namespace {
QLocale& storedLocale()
{
    // Function-local so the library start can set it whatever the order of static set-up.
    static QLocale locale = QLocale::c();
    return locale;
}

// The upper half of Windows-1251, 0x80..0xBF (0xC0..0xFF are А..я in order).
constexpr char16_t kCp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
    0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0xFFFF, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
    0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
    0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
    0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

bool inCp1251(char16_t c)
{
    if (c < 0x80)
        return true;
    if (c >= 0x0410 && c <= 0x044F)
        return true;
    for (char16_t h : kCp1251High)
        if (h == c)
            return true;
    return false;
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

EConvertError::EConvertError(const QString& text) : std::runtime_error(text.toStdString()) {}

QString FormatAmount(double value)
{
    QString text = QString::asprintf("%4.2f", value);
    const QString sep = UserLocale().decimalPoint();
    if (sep != QLatin1String("."))
        text.replace(QLatin1Char('.'), sep);
    return text;
}

double ParseAmount(const QString& text)
{
    const QString sep = UserLocale().decimalPoint();
    const QRegularExpression re(
        QStringLiteral("^[ \\t]*([+-]?(?:[0-9]+(?:%1[0-9]*)?|%1[0-9]+)(?:[eE][+-]?[0-9]+)?)[ \\t]*$")
            .arg(QRegularExpression::escape(sep)));
    const auto fail = [&]() -> double {
        throw EConvertError(QString::fromUtf8("'%1' не является правильным числом").arg(text));
    };
    const auto m = re.match(text);
    if (!m.hasMatch())
        return fail();
    QString plain = m.captured(1);
    if (plain.startsWith(QLatin1Char('+')))
        plain.remove(0, 1);
    plain.replace(sep, QStringLiteral("."));
    const QByteArray bytes = plain.toLatin1();
    double value = 0;
    const auto [end, ec] = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), value);
    if (ec != std::errc() || end != bytes.constData() + bytes.size() || !std::isfinite(value))
        return fail();
    return value;
}

QDate DateOfDays(double days)
{
    return QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(days)));
}

QString FormatDate(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

QString AnsiCopy(const QString& text, int maxChars)
{
    QString out;
    out.reserve(qMin<qsizetype>(text.size(), maxChars));
    for (qsizetype i = 0; i < text.size() && out.size() < maxChars; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i; // one character outside the code page
            out.append(QLatin1Char('?'));
            continue;
        }
        out.append(inCp1251(c.unicode()) ? c : QLatin1Char('?'));
    }
    return out;
}

} // namespace refs

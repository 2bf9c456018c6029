#include "refs/refsFormat.h"

#include "common/cp1251.h"
#include "common/records.h"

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
    return zv::FormatFixed2(value, 4, UserLocale().decimalPoint());
}

double ParseAmount(const QString& text)
{
    const QString sep = UserLocale().decimalPoint();
    const QRegularExpression re(
        QStringLiteral("^[ \\t]*([+-]?(?:[0-9]+(?:%1[0-9]*)?|%1[0-9]+))[ \\t]*$")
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
        out.append(zv::InCp1251(c.unicode()) ? c : QLatin1Char('?'));
    }
    return out;
}

} // namespace refs

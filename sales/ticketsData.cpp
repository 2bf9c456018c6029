#include "sales/ticketsData.h"

#include "common/database.h"
#include "common/records.h"
#include "sales/TicketGrid.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

namespace sales {

namespace {

QLocale& storedLocale()
{
    // Taken from the desktop at first use; function-local so static set-up order is no matter.
    static QLocale locale = QLocale::system();
    return locale;
}

using zv::InReadTransaction;

QString field(const zv::TQuery& q, const char* name)
{
    return q.fieldByName(QLatin1String(name)).asString();
}

// The locale's separators, read once per use rather than once per cell.
struct TSeparators {
    QString decimal = TicketLocale().decimalPoint();
    QString time = TimeSeparator();
};

QString formatAmount(double value, const TSeparators& sep)
{
    return zv::FormatFixed2(value, 4, sep.decimal);
}

// printf's "%0*d": a grid of sales formats tens of thousands of these at a time.
void appendPadded(QString& out, int value, int width)
{
    long long v = value;
    if (v < 0) {
        out += QLatin1Char('-');
        v = -v;
        --width;
    }
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    for (auto n = r.ptr - buf; n < width; ++n)
        out += QLatin1Char('0');
    out += QLatin1String(buf, r.ptr);
}

// `width` digits of a value known to fit them.
void putDigits(QChar*& out, int value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = QLatin1Char(static_cast<char>('0' + value % 10));
        value /= 10;
    }
    out += width;
}

// The parts of a sale moment as DecodeDateTime gives them.
struct TMoment {
    int y, mo, d, h, mi, s, ms;

    explicit TMoment(double dateTime) { zv::DecodeDateTime(dateTime, y, mo, d, h, mi, s, ms); }
    bool sameDay(const TMoment& o) const { return y == o.y && mo == o.mo && d == o.d; }
};

bool within(int v, int limit)
{
    return v >= 0 && v < limit;
}

void formatSaleDate(const TMoment& m, QString& date)
{
    // The usual case in one allocation; anything else through the general path below.
    if (within(m.y, 10000) && within(m.mo, 100) && within(m.d, 100)) {
        date = QString(10, Qt::Uninitialized);
        QChar* p = date.data();
        putDigits(p, m.d, 2);
        *p++ = QLatin1Char('.');
        putDigits(p, m.mo, 2);
        *p++ = QLatin1Char('.');
        putDigits(p, m.y, 4);
        return;
    }
    date.clear();
    date.reserve(10);
    appendPadded(date, m.d, 2);
    date += QLatin1Char('.');
    appendPadded(date, m.mo, 2);
    date += QLatin1Char('.');
    appendPadded(date, m.y, 4);
}

void formatSaleTime(const TMoment& m, const TSeparators& sep, QString& time)
{
    if (within(m.h, 100) && within(m.mi, 100) && within(m.s, 100) && within(m.ms, 1000) &&
        sep.time.size() == 1) {
        time = QString(12, Qt::Uninitialized);
        QChar* p = time.data();
        putDigits(p, m.h, 2);
        *p++ = sep.time.at(0);
        putDigits(p, m.mi, 2);
        *p++ = sep.time.at(0);
        putDigits(p, m.s, 2);
        *p++ = QLatin1Char('.');
        putDigits(p, m.ms, 3);
        return;
    }
    time.clear();
    time.reserve(10 + 2 * sep.time.size());
    appendPadded(time, m.h, 2);
    time += sep.time;
    appendPadded(time, m.mi, 2);
    time += sep.time;
    appendPadded(time, m.s, 2);
    time += QLatin1Char('.');
    appendPadded(time, m.ms, 3);
}

// The texts of a seance's sales repeat: a handful of row and place numbers, prices and
// discounts, mostly one day. Each distinct text is made once and shared by the cells that
// show it, so a grid of sales costs an allocation per sale time rather than per cell.
class TSharedTexts {
public:
    explicit TSharedTexts(const TSeparators& sep) : FSep(sep) {}

    QString number(int value)
    {
        if (!within(value, kNumbers))
            return QString::number(value);
        if (FNumbers.empty())
            FNumbers.resize(kNumbers);
        QString& text = FNumbers[static_cast<size_t>(value)];
        if (text.isNull())
            text = QString::number(value);
        return text;
    }

    QString amount(double value)
    {
        for (const auto& [known, text] : FAmounts)
            if (std::memcmp(&known, &value, sizeof value) == 0) // -0.0 is written apart from 0.0
                return text;
        QString text = formatAmount(value, FSep);
        if (FAmounts.size() < kAmounts)
            FAmounts.emplace_back(value, text);
        return text;
    }

    // Names read from the database (sections, ticket types, form series): the first copy of
    // each stands for the equal ones after it.
    QString name(const QString& text)
    {
        for (const QString& known : FNames)
            if (known == text)
                return known;
        if (FNames.size() < kNames)
            FNames.push_back(text);
        return text;
    }

    void moment(double dateTime, QString& date, QString& time)
    {
        const TMoment m(dateTime);
        if (!FDay || !FDay->sameDay(m)) {
            FDay = m;
            formatSaleDate(m, FDate);
        }
        date = FDate;
        formatSaleTime(m, FSep, time);
    }

private:
    static constexpr int kNumbers = 1000;
    static constexpr size_t kAmounts = 16;
    static constexpr size_t kNames = 32;

    const TSeparators& FSep;
    std::vector<QString> FNumbers;
    std::vector<std::pair<double, QString>> FAmounts;
    std::vector<QString> FNames;
    std::optional<TMoment> FDay;
    QString FDate;
};

} // namespace

// ---- texts ----

QLocale TicketLocale()
{
    return storedLocale();
}

void SetTicketLocale(const QLocale& locale)
{
    storedLocale() = locale;
}

QString FormatTicketAmount(double value)
{
    return formatAmount(value, TSeparators());
}

std::optional<double> ParseTicketAmount(const QString& text)
{
    const QString sep = TicketLocale().decimalPoint();
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QString plain = trimmed;
    plain.replace(sep, QStringLiteral("."));
    if (plain.startsWith(QLatin1Char('+')))
        plain.remove(0, 1);
    const QByteArray bytes = plain.toLatin1();
    double value = 0;
    const auto [end, ec] = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), value);
    if (ec != std::errc() || end != bytes.constData() + bytes.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString TimeSeparator()
{
    // The character after the hours in the locale's time format ("HH:mm" -> ":").
    const QString format = TicketLocale().timeFormat(QLocale::ShortFormat);
    qsizetype i = 0;
    while (i < format.size() && (format.at(i) == QLatin1Char('h') || format.at(i) == QLatin1Char('H')))
        ++i;
    if (i > 0 && i < format.size() && !format.at(i).isLetterOrNumber() && !format.at(i).isSpace())
        return format.at(i);
    return QStringLiteral(":");
}

QString FormatSaleDate(double dateTime)
{
    QString date;
    formatSaleDate(TMoment(dateTime), date);
    return date;
}

QString FormatSaleTime(double dateTime)
{
    QString time;
    formatSaleTime(TMoment(dateTime), TSeparators(), time);
    return time;
}

std::optional<double> ParseSaleDateTime(const QString& date, const QString& time)
{
    static const QRegularExpression dateRe(QStringLiteral("^(\\d{2})\\.(\\d{2})\\.(\\d{4})$"));
    const QString sep = QRegularExpression::escape(TimeSeparator());
    const QRegularExpression timeRe(
        QStringLiteral("^(\\d{2})%1(\\d{2})%1(\\d{2})\\.(\\d{3})$").arg(sep));
    const auto dm = dateRe.match(date);
    const auto tm = timeRe.match(time);
    if (!dm.hasMatch() || !tm.hasMatch())
        return std::nullopt;
    const int d = dm.captured(1).toInt(), mo = dm.captured(2).toInt(), y = dm.captured(3).toInt();
    const int h = tm.captured(1).toInt(), mi = tm.captured(2).toInt();
    const int s = tm.captured(3).toInt(), ms = tm.captured(4).toInt();
    if (!QDate::isValid(y, mo, d) || h > 23 || mi > 59 || s > 59)
        return std::nullopt;
    return zv::EncodeDateTime(y, mo, d, h, mi, s, ms);
}

// ---- reference lists ----

std::vector<TTicketTypeRec> LoadTicketTypes(zv::TDatabase& db, zv::TTransaction& trRead)
{
    return InReadTransaction(trRead, [&] {
        zv::TQuery q(db, trRead);
        q.setSQL(QStringLiteral("select typeid, typename, price, discount from tickettypes"));
        q.ExecQuery();
        std::vector<TTicketTypeRec> list;
        for (; !q.eof(); q.next()) {
            TTicketTypeRec r;
            r.TYpeID = q.fieldByName(QStringLiteral("TYPEID")).asInteger();
            r.TypeName = field(q, "TYPENAME");
            r.Price = q.fieldByName(QStringLiteral("PRICE")).asDouble();
            r.Discount = q.fieldByName(QStringLiteral("DISCOUNT")).asDouble();
            list.push_back(std::move(r));
        }
        q.close();
        return list;
    });
}

std::vector<TSectionRec> LoadSections(zv::TDatabase& db, zv::TTransaction& trRead)
{
    return InReadTransaction(trRead, [&] {
        zv::TQuery q(db, trRead);
        q.setSQL(QStringLiteral("select SECTION_ID, SECTION_NAME from SECTIONS"));
        q.ExecQuery();
        std::vector<TSectionRec> list;
        for (; !q.eof(); q.next())
            list.push_back({q.fieldByName(QStringLiteral("SECTION_ID")).asInteger(),
                            field(q, "SECTION_NAME")});
        q.close();
        return list;
    });
}

// ---- sales of a seance ----

QString TicketsQuery(std::int64_t seansId, bool hideReturned)
{
    return QStringLiteral("select PLACEX, PLACEY, TYPENAME, PRICE, DISCOUNT, SALEDATE, SEANSID, "
                          "SALEID, TYPEID, BLANK_SERIA, BLANK_NUMBER, INCLTOXML, SECTION_NAME, "
                          "SECTION_ID from %1 where SEANSID = %2 order by PLACEX, PLACEY, SALEDATE")
        .arg(hideReturned ? QStringLiteral("GET_TICKET_ON_SEANS")
                          : QStringLiteral("GET_ALL_TICKET_ON_SEANS"))
        .arg(seansId);
}

int LoadTickets(TTicketGridModel& grid, zv::TDatabase& db, zv::TTransaction& trRead,
                std::int64_t seansId, bool hideReturned)
{
    std::vector<TTicketRow> rows;
    // A reload (after each sale) reads about as many rows as the grid shows.
    rows.reserve(static_cast<size_t>(grid.rowCount()));
    const TSeparators sep;
    TSharedTexts texts(sep);
    try {
        InReadTransaction(trRead, [&] {
            zv::TQuery q(db, trRead);
            q.setSQL(TicketsQuery(seansId, hideReturned));
            q.ExecQuery();
            const int placeX = q.fieldIndex(QStringLiteral("PLACEX")), saleId = q.fieldIndex(QStringLiteral("SALEID")),
                      placeY = q.fieldIndex(QStringLiteral("PLACEY")),
                      sectionName = q.fieldIndex(QStringLiteral("SECTION_NAME")),
                      sectionId = q.fieldIndex(QStringLiteral("SECTION_ID")),
                      typeName = q.fieldIndex(QStringLiteral("TYPENAME")), typeId = q.fieldIndex(QStringLiteral("TYPEID")),
                      price = q.fieldIndex(QStringLiteral("PRICE")), discount = q.fieldIndex(QStringLiteral("DISCOUNT")),
                      seria = q.fieldIndex(QStringLiteral("BLANK_SERIA")),
                      number = q.fieldIndex(QStringLiteral("BLANK_NUMBER")),
                      saleDate = q.fieldIndex(QStringLiteral("SALEDATE")),
                      inclToXml = q.fieldIndex(QStringLiteral("INCLTOXML"));
            for (; !q.eof(); q.next()) {
                TTicketRow r;
                r.cells[tcRow] = texts.number(q.field(placeX).asInteger());
                r.objects[tcRow] = q.field(saleId).asInt64();
                r.cells[tcPlace] = texts.number(q.field(placeY).asInteger());
                r.cells[tcSection] = texts.name(q.field(sectionName).asString());
                r.objects[tcSection] = q.field(sectionId).asInteger();
                r.cells[tcType] = texts.name(q.field(typeName).asString());
                r.objects[tcType] = q.field(typeId).asInteger();
                r.cells[tcPrice] = texts.amount(q.field(price).asDouble());
                r.cells[tcDiscount] = texts.amount(q.field(discount).asDouble());
                r.cells[tcSeria] = texts.name(q.field(seria).asString());
                r.cells[tcNumber] = q.field(number).asString();
                texts.moment(q.field(saleDate).asDateTime(), r.cells[tcDate], r.cells[tcTime]);
                r.objects[tcTime] = q.field(inclToXml).asInteger();
                rows.push_back(std::move(r));
            }
            q.close();
            return 0;
        });
    } catch (...) {
        grid.setRows(std::move(rows)); // what was read before the error stays
        throw;
    }
    const int count = static_cast<int>(rows.size());
    grid.setRows(std::move(rows));
    return count;
}

// ---- the layout file ----

ETicketLayoutError::ETicketLayoutError(const QString& text) : std::runtime_error(text.toStdString()) {}

TTicketLayout DefaultTicketLayout()
{
    TTicketLayout l;
    const char* const titles[kTicketColumnCount] = {
        "",             "Ряд",          "Место",        "Секция",       "Тип билета",   "Цена билета",
        "Скидка",       "Серия бланка", "Номер бланка", "Дата продажи", "Время продажи"};
    const int widths[kTicketColumnCount] = {20, 35, 45, 80, 100, 75, 60, 75, 75, 80, 90};
    for (int c = 0; c < kTicketColumnCount; ++c) {
        l.titles[static_cast<size_t>(c)] = QString::fromUtf8(titles[c]);
        l.widths[static_cast<size_t>(c)] = widths[c];
    }
    return l;
}

namespace {
constexpr int kMaxColumnWidth = 1000;
constexpr qint64 kMaxLayoutFileSize = 64 * 1024;

bool toInt(const QString& text, int& out)
{
    bool ok = false;
    out = text.trimmed().toInt(&ok);
    return ok;
}
} // namespace

TTicketLayout ParseTicketLayout(const QByteArray& content, const QString& fileName)
{
    const auto fail = [&](const QString& why) -> TTicketLayout {
        throw ETicketLayoutError(
            QStringLiteral("Файл разметки таблицы билетов \"%1\" не подходит: %2").arg(fileName, why));
    };
    QStringList lines = QString::fromUtf8(content).split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        return fail(QStringLiteral("файл пуст"));

    const QStringList size = lines.first().split(QLatin1Char(','));
    int cols = 0, rows = 0;
    if (size.size() != 2 || !toInt(size[0], cols) || !toInt(size[1], rows))
        return fail(QStringLiteral("первая строка должна содержать число столбцов и строк"));
    if (cols != kTicketColumnCount || rows != 2)
        return fail(QStringLiteral("ожидается 11 столбцов и 2 строки, в файле %1 и %2").arg(cols).arg(rows));

    TTicketLayout layout;
    layout.widths = DefaultTicketLayout().widths;
    for (qsizetype n = 1; n < lines.size(); ++n) {
        const QString& line = lines.at(n);
        const QString where = QStringLiteral("строка %1: ").arg(n + 1);
        if (line.trimmed().isEmpty())
            continue;
        if (line.startsWith(QLatin1String("cw")) && line.size() > 3) {
            const QStringList parts = line.mid(3).split(QLatin1Char(','));
            int c = 0, w = 0;
            if (parts.size() != 2 || !toInt(parts[0], c) || !toInt(parts[1], w))
                return fail(where + QStringLiteral("неверная ширина столбца"));
            if (c < 0 || c >= kTicketColumnCount)
                return fail(where + QStringLiteral("нет столбца %1").arg(c));
            if (w < 0 || w > kMaxColumnWidth)
                return fail(where + QStringLiteral("ширина %1 вне пределов 0..%2").arg(w).arg(kMaxColumnWidth));
            layout.widths[static_cast<size_t>(c)] = w;
            continue;
        }
        const qsizetype first = line.indexOf(QLatin1Char(','));
        const qsizetype second = first < 0 ? -1 : line.indexOf(QLatin1Char(','), first + 1);
        int c = 0, r = 0;
        if (second < 0 || !toInt(line.left(first), c) || !toInt(line.mid(first + 1, second - first - 1), r))
            return fail(where + QStringLiteral("строка не описывает ни ширину, ни ячейку"));
        if (c < 0 || c >= kTicketColumnCount || r < 0 || r >= 2)
            return fail(where + QStringLiteral("нет ячейки %1,%2").arg(c).arg(r));
        const QString text = line.mid(second + 1);
        if (r == 1) {
            if (!text.isEmpty())
                return fail(where + QStringLiteral("строка данных должна быть пустой"));
            continue;
        }
        layout.titles[static_cast<size_t>(c)] = text;
    }
    return layout;
}

TTicketLayout LoadTicketLayout(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ETicketLayoutError(QStringLiteral("Не удалось открыть файл разметки таблицы билетов \"%1\": %2")
                                     .arg(QDir::toNativeSeparators(path), file.errorString()));
    if (file.size() > kMaxLayoutFileSize)
        throw ETicketLayoutError(
            QStringLiteral("Файл разметки таблицы билетов \"%1\" не подходит: файл слишком велик")
                .arg(QDir::toNativeSeparators(path)));
    return ParseTicketLayout(file.read(kMaxLayoutFileSize), QDir::toNativeSeparators(path));
}

QString TicketLayoutPath(const QString& exeName)
{
    return QFileInfo(exeName).absolutePath() + QStringLiteral("/Ticket.hdr");
}

} // namespace sales

/*
 * Wraps the Firebird client API for the rest of the program: an attachment to the embedded engine,
 * read-committed transactions that roll back when idle, queries with named parameters, typed
 * values, day-count date conversion and the service manager's backup and restore. A TDatabase
 * keeps a list of the transactions built on it so that closing rolls them back; each TTransaction
 * and TQuery holds a reference to its database. A TQuery is prepared by ExecQuery and reused while
 * its text and attachment stay the same, binds parameters by position and turns each fetched row
 * into TValues. Failing calls raise a TFbError built from the status vector.
 */
#include "common/database.h"

#include <ibase.h>

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zv {

namespace {

// Dialect 3 is used both for the attachment and for every prepare, describe, execute and fetch.
constexpr int kDialect = 3;
// UTF8: the connection's character set, used for every text we send.
constexpr short kConnectionCharset = 4;
// 1858-11-17 (Firebird's day 0) to 1899-12-30 (our day 0).
constexpr int kDateOffset = 15018;
// 86400 seconds times 10,000 ticks per second; half a day is 432000000 ticks.
constexpr std::int64_t kTicksPerDay = 864000000; // 1/10,000 s

QString statusText(const ISC_STATUS* status)
{
    QStringList lines;
    const ISC_STATUS* p = status;
    char buf[1024];
    // fb_interpret advances p past each message it formats, so every message of the vector becomes
    // one line.
    while (fb_interpret(buf, sizeof buf, &p) > 0)
        lines << QString::fromUtf8(buf);
    return lines.join(QLatin1Char('\n'));
}

// One error code of a status vector with the arguments that follow it.
struct StatusItem {
    ISC_STATUS code = 0;
    QStringList strings;
};

std::vector<StatusItem> statusItems(const ISC_STATUS* status)
{
    std::vector<StatusItem> items;
    const ISC_STATUS* p = status;
    // The vector is a run of typed entries ended by isc_arg_end; each type says how many words
    // follow it.
    while (*p != isc_arg_end) {
        const ISC_STATUS type = *p++;
        switch (type) {
        case isc_arg_gds:
        case isc_arg_warning:
            // An error or warning code opens a new item; the strings after it belong to that item.
            items.push_back({*p++, {}});
            break;
        case isc_arg_cstring: {
            // A counted string: its length, then a pointer to bytes that need not end in a null.
            const auto len = static_cast<int>(*p++);
            const char* s = reinterpret_cast<const char*>(*p++);
            if (!items.empty() && s)
                items.back().strings << QString::fromUtf8(s, len);
            break;
        }
        case isc_arg_string:
        case isc_arg_interpreted:
        case isc_arg_sql_state: {
            const char* s = reinterpret_cast<const char*>(*p++);
            // The SQL state takes a pointer but is not kept; strings that come before any code are
            // dropped.
            if (type != isc_arg_sql_state && !items.empty() && s)
                items.back().strings << QString::fromUtf8(s);
            break;
        }
        default:
            // Any other argument type carries a single word, which is skipped.
            ++p; // a number
            break;
        }
    }
    return items;
}

// What the operator reads for an error the operator can cause; empty for any other.
QString operatorText(const ISC_STATUS* status)
{
    const std::vector<StatusItem> items = statusItems(status);
    auto has = [&](ISC_STATUS code) {
        return std::any_of(items.begin(), items.end(), [&](const StatusItem& i) { return i.code == code; });
    };
    // For each exception, message ends as the last string of the last isc_random item in the run
    // after it, so a name followed by a message yields the message; an exception with no such text
    // falls through to the checks below.
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].code != isc_except)
            continue;
        // The exception's name, then its message, each as a "random" text; the place in
        // the procedure follows as a stack trace.
        QString message;
        for (size_t j = i + 1; j < items.size() && items[j].code == isc_random; ++j)
            if (!items[j].strings.isEmpty())
                message = items[j].strings.last();
        if (!message.isEmpty())
            return message;
    }
    // A foreign-key violation reports the missing parent when the target is absent, and otherwise
    // the record still in use.
    if (has(isc_foreign_key)) {
        if (has(isc_foreign_key_target_doesnt_exist))
            return QString::fromUtf8("Связанная запись не найдена: возможно, она уже удалена.");
        return QString::fromUtf8("Запись нельзя удалить или изменить: она используется в продажах "
                                 "или документах.");
    }
    if (has(isc_unique_key_violation) || has(isc_no_dup))
        return QString::fromUtf8("Такая запись уже есть: значение должно быть уникальным.");
    if (has(isc_string_truncation))
        return QString::fromUtf8("Слишком длинное значение: текст не помещается в поле базы данных.");
    // Empty makes OperatorMessage fall back to the technical text.
    return {};
}

[[noreturn]] void raise(const ISC_STATUS* status)
{
    // status[1] is the first error code of the vector, kept as the gds code; the operator text may
    // be empty.
    throw TFbError(statusText(status), isc_sqlcode(status), status[1], operatorText(status));
}

void check(const ISC_STATUS* status)
{
    // A vector whose first code is zero means success, whatever follows it.
    if (status[0] == 1 && status[1] != 0)
        raise(status);
}

// A value the one-byte length cannot carry is refused: cut or spilled over, its tail would
// be read as further parameters.
void appendString(std::string& buf, char tag, const QByteArray& value, TParamTooLong::Param param)
{
    // Refused before anything is written, so the buffer is left as it was.
    if (value.size() > TParamTooLong::kMaxBytes)
        throw TParamTooLong(param, value.size());
    buf.push_back(tag);
    // Tag, length byte, then the bytes: a 5-byte user name adds 7 bytes in all.
    buf.push_back(static_cast<char>(value.size()));
    buf.append(value.constData(), static_cast<size_t>(value.size()));
}

// Only the embedded engine may serve an attachment: a file it cannot open is reported as
// such, and the name, the account and its key never go to a server over the network.
constexpr char kEmbeddedOnly[] = "Providers = Engine12";

void appendEmbeddedOnly(std::string& buf, char tag)
{
    buf.push_back(tag);
    // sizeof counts the terminating null, which is not sent.
    buf.push_back(static_cast<char>(sizeof kEmbeddedOnly - 1));
    buf.append(kEmbeddedOnly, sizeof kEmbeddedOnly - 1);
}

// The user name, password and engine choice every attachment carries. The block says its
// strings are UTF-8: unmarked, the client converts them from the locale's character set and,
// under a C locale or one not generated, refuses any letter outside ASCII.
void appendAccount(std::string& buf, char utf8Tag, char userTag, char passwordTag, char configTag,
                   const QString& user, const QString& password)
{
    buf.push_back(utf8Tag);
    // The UTF-8 marker carries a zero length and no value.
    buf.push_back(0);
    appendString(buf, userTag, user.toUtf8(), TParamTooLong::Param::User);
    appendString(buf, passwordTag, password.toUtf8(), TParamTooLong::Param::Password);
    appendEmbeddedOnly(buf, configTag);
}

void toIscTimestamp(TDateTime v, ISC_TIMESTAMP& ts)
{
    // Negative values count whole days back while the fraction still runs forward.
    double days = std::trunc(v);
    double frac = std::fabs(v - days);
    // For -1.25 this gives days -1 and ticks 216000000, stored as date 15017 and time 6:00.
    std::int64_t ticks = std::llround(frac * static_cast<double>(kTicksPerDay));
    std::int64_t day = static_cast<std::int64_t>(days);
    // Rounding can reach a whole day, e.g. 0.99999999999 gives 864000000 ticks; that becomes
    // midnight of the next day, or of the day before for a negative value.
    if (ticks >= kTicksPerDay) {
        ticks -= kTicksPerDay;
        day += v < 0 ? -1 : 1;
    }
    ts.timestamp_date = static_cast<ISC_DATE>(day + kDateOffset);
    ts.timestamp_time = static_cast<ISC_TIME>(ticks);
}

TDateTime fromIsc(ISC_DATE date, ISC_TIME time)
{
    // The inverse of toIscTimestamp: date 15017 at 6:00 gives day -1 and frac 0.25, returned as
    // -1.25 because below day 0 the fraction is subtracted.
    double day = static_cast<double>(date) - kDateOffset;
    double frac = static_cast<double>(time) / static_cast<double>(kTicksPerDay);
    return day >= 0 ? day + frac : day - frac;
}

} // namespace

TFbError::TFbError(const QString& text, long sqlcode, long gdscode)
    : std::runtime_error(text.toStdString()), FSqlCode(sqlcode), FGdsCode(gdscode)
{
}

TFbError::TFbError(const QString& text, long sqlcode, long gdscode, const QString& operatorText)
    : std::runtime_error(text.toStdString()), FSqlCode(sqlcode), FGdsCode(gdscode),
      FOperatorText(operatorText)
{
}

namespace {
QString paramTooLongText(TParamTooLong::Param param, qsizetype bytes)
{
    // The third message covers Param::CharacterSet.
    const char* what = param == TParamTooLong::Param::User       ? "Имя пользователя базы данных слишком длинное"
                       : param == TParamTooLong::Param::Password ? "Пароль базы данных слишком длинный"
                                                                 : "Имя набора символов соединения слишком длинное";
    return QString::fromUtf8("%1: %2 байт, допустимо не больше %3. Подключение не выполнено.")
        .arg(QString::fromUtf8(what))
        .arg(bytes)
        .arg(TParamTooLong::kMaxBytes);
}
} // namespace

TParamTooLong::TParamTooLong(Param param, qsizetype bytes)
    : TFbError(paramTooLongText(param, bytes), 0, 0, paramTooLongText(param, bytes)), FParam(param),
      FBytes(bytes)
{
}

QString OperatorMessage(const std::exception& e)
{
    // Falls back to what(), which for a TFbError is its technical text.
    if (const auto* fb = dynamic_cast<const TFbError*>(&e); fb && !fb->operatorText().isEmpty())
        return fb->operatorText();
    return QString::fromUtf8(e.what());
}

// ---- dates ----

static std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Counts the year from March so the leap day is the last day, in 400-year eras of 146097 days.
    // For 1970-01-01, y becomes 1969, doy 306, doe 135080, and era 4 gives 584388 + 135080 -
    // 719468 = 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468; // days since 1970-01-01
}

static void civilFromDays(std::int64_t z, int& y, int& m, int& d)
{
    // The inverse of daysFromCivil: shift the base to the start of an era, find the era, the year
    // of era and the day of year counted from March, then turn March-based months into
    // January-based ones, moving January and February into the next year.
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

// 1899-12-30 is 25569 days before 1970-01-01.
constexpr std::int64_t kUnixOffset = 25569;

// 1899-12-30 gives daysFromCivil -25569 and so days 0; 1899-12-29 06:00 gives days -1 and frac
// 0.25, returned as -1.25.
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec)
{
    const double days = static_cast<double>(daysFromCivil(year, static_cast<unsigned>(month),
                                                          static_cast<unsigned>(day)) +
                                            kUnixOffset);
    const double frac = (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec) / 86400000.0;
    return days >= 0 ? days + frac : days - frac;
}

void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute,
                    int& second, int& msec)
{
    // The same split as toIscTimestamp, in milliseconds: 0.5 decodes to 1899-12-30 12:00:00.000.
    double days = std::trunc(value);
    double frac = std::fabs(value - days);
    std::int64_t ms = std::llround(frac * 86400000.0);
    std::int64_t d = static_cast<std::int64_t>(days);
    if (ms >= 86400000) {
        ms -= 86400000;
        d += value < 0 ? -1 : 1;
    }
    civilFromDays(d - kUnixOffset, year, month, day);
    hour = static_cast<int>(ms / 3600000);
    minute = static_cast<int>(ms / 60000 % 60);
    second = static_cast<int>(ms / 1000 % 60);
    msec = static_cast<int>(ms % 1000);
}

TDateTime NowDateTime()
{
    // The machine's local time, not UTC.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    return EncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec());
}

// ---- connection ----

TDatabase::TDatabase() = default;

TDatabase::~TDatabase()
{
    // Errors of close are swallowed so that the destructor never throws.
    try {
        close();
    } catch (...) {
    }
}

void TDatabase::connect()
{
    // A second call while attached does nothing, even if the name or account changed since.
    if (connected())
        return;
    std::string dpb;
    dpb.push_back(isc_dpb_version1);
    appendAccount(dpb, isc_dpb_utf8_filename, isc_dpb_user_name, isc_dpb_password, isc_dpb_config,
                  FUser, FPassword);
    appendString(dpb, isc_dpb_lc_ctype, FLcCtype.toUtf8(), TParamTooLong::Param::CharacterSet);
    dpb.push_back(isc_dpb_sql_dialect);
    // The dialect is a four-byte little-endian value: 3, 0, 0, 0.
    dpb.push_back(4);
    for (int i = 0; i < 4; ++i)
        dpb.push_back(static_cast<char>(i == 0 ? kDialect : 0));
    ISC_STATUS_ARRAY status{};
    isc_db_handle h = 0;
    const QByteArray name = FDBName.toUtf8();
    isc_attach_database(status, static_cast<short>(name.size()), name.constData(), &h,
                        static_cast<short>(dpb.size()), dpb.data());
    check(status);
    // The handle is kept only after the attach succeeded; on failure check throws and the object
    // stays unconnected.
    FHandle = h;
}

void TDatabase::close()
{
    if (!connected())
        return;
    for (TTransaction* tr : FTransactions) {
        // A rollback that fails still leaves the transaction without a handle, so none survives
        // the detach.
        if (tr->active()) {
            try {
                tr->Rollback();
            } catch (...) {
                tr->forget();
            }
        }
    }
    ISC_STATUS_ARRAY status{};
    isc_db_handle h = FHandle;
    isc_detach_database(status, &h);
    // Cleared before the check, so even a failed detach leaves this object closed.
    FHandle = 0;
    check(status);
}

void TDatabase::registerTransaction(TTransaction* tr)
{
    // Pointers only; each transaction removes itself in its destructor.
    FTransactions.push_back(tr);
}

void TDatabase::unregisterTransaction(TTransaction* tr)
{
    FTransactions.erase(std::remove(FTransactions.begin(), FTransactions.end(), tr),
                        FTransactions.end());
}

// ---- transactions ----

TTransaction::TTransaction(TDatabase& db, int idleTimeoutMs) : FDB(db)
{
    // The database must outlive the transaction, which unregisters itself on destruction.
    FDB.registerTransaction(this);
    // The idle timer runs only while a transaction is active.
    FTimer.setInterval(idleTimeoutMs);
    QObject::connect(&FTimer, &QTimer::timeout, this, &TTransaction::onTick);
}

TTransaction::~TTransaction()
{
    if (active()) {
        try {
            Rollback();
        } catch (...) {
        }
    }
    FDB.unregisterTransaction(this);
}

void TTransaction::setActive(bool value)
{
    // true starts (nothing happens when already active); false rolls back only an active
    // transaction.
    if (value)
        StartTransaction();
    else if (active())
        Rollback();
}

void TTransaction::StartTransaction()
{
    if (active())
        return;
    if (!FDB.connected())
        throw TFbError(QString::fromUtf8("Нет соединения с базой данных"));
    // Read-write, no wait on locks, read committed, reading the latest committed record version;
    // the same settings serve reads and writes.
    static const char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_nowait,
                               isc_tpb_read_committed, isc_tpb_rec_version};
    ISC_STATUS_ARRAY status{};
    isc_tr_handle h = 0;
    isc_start_transaction(status, &h, 1, FDB.handlePtr(), static_cast<short>(sizeof tpb), tpb);
    check(status);
    FHandle = h;
    // Marked as used so the first tick after the start does not roll it back.
    FUsed = true;
    FTimer.start();
}

void TTransaction::Commit()
{
    // Committing an inactive transaction is an error, not a no-op.
    if (!active())
        throw TFbError(QString::fromUtf8("Транзакция не начата"));
    ISC_STATUS_ARRAY status{};
    isc_tr_handle h = FHandle;
    isc_commit_transaction(status, &h);
    // A failed commit throws before the handle is cleared, so the transaction stays active and can
    // still be rolled back.
    check(status);
    FHandle = 0;
    FTimer.stop();
}

void TTransaction::Rollback()
{
    if (!active())
        throw TFbError(QString::fromUtf8("Транзакция не начата"));
    ISC_STATUS_ARRAY status{};
    isc_tr_handle h = FHandle;
    isc_rollback_transaction(status, &h);
    // Whatever the server says, this transaction is over for us.
    FHandle = 0;
    FTimer.stop();
    check(status);
}

void TTransaction::forget()
{
    FHandle = 0;
    FTimer.stop();
}

void TTransaction::onTick()
{
    // A tick that comes after the transaction ended just stops the timer.
    if (!active()) {
        FTimer.stop();
        return;
    }
    // One tick clears FUsed and the next finds it clear and rolls back, so an idle transaction
    // ends between one and two intervals after FUsed was last set.
    if (FUsed) {
        FUsed = false;
        return;
    }
    try {
        Rollback();
    } catch (...) {
        // A failed idle rollback still drops the handle.
        forget();
    }
}

// ---- values ----

namespace {
// Joins several lambdas into one visitor for std::visit.
template <class... Ts> struct Overload : Ts... {
    using Ts::operator()...;
};
template <class... Ts> Overload(Ts...) -> Overload<Ts...>;

[[noreturn]] void convError(const char* to)
{
    throw TFbError(QString::fromUtf8("Значение нельзя преобразовать в %1").arg(QString::fromUtf8(to)));
}
} // namespace

std::int64_t TValue::asInt64() const
{
    // Null is 0, a double rounds to the nearest integer (2.5 gives 3), text is trimmed and must
    // parse whole, a date-time keeps its whole days (-1.25 gives -1); a blob does not convert.
    return std::visit(Overload{[](std::monostate) -> std::int64_t { return 0; },
                               [](std::int32_t v) -> std::int64_t { return v; },
                               [](std::int64_t v) -> std::int64_t { return v; },
                               [](double v) -> std::int64_t { return std::llround(v); },
                               [](const QString& v) -> std::int64_t {
                                   bool ok = false;
                                   const qlonglong r = v.trimmed().toLongLong(&ok);
                                   if (!ok)
                                       convError("целое число");
                                   return r;
                               },
                               [](const DateTime& v) -> std::int64_t {
                                   return static_cast<std::int64_t>(v.value);
                               },
                               [](const Blob&) -> std::int64_t { convError("целое число"); }},
                      FValue);
}

std::int32_t TValue::asInteger() const
{
    // Narrowed from 64 bits by a plain cast.
    return static_cast<std::int32_t>(asInt64());
}

double TValue::asDouble() const
{
    return std::visit(Overload{[](std::monostate) { return 0.0; },
                               [](std::int32_t v) { return static_cast<double>(v); },
                               [](std::int64_t v) { return static_cast<double>(v); },
                               [](double v) { return v; },
                               [](const QString& v) {
                                   bool ok = false;
                                   const double r = v.trimmed().toDouble(&ok);
                                   if (!ok)
                                       convError("число");
                                   return r;
                               },
                               [](const DateTime& v) { return v.value; },
                               [](const Blob&) -> double { convError("число"); }},
                      FValue);
}

QString TValue::asString() const
{
    return std::visit(
        Overload{[](std::monostate) { return QString(); },
                 [](std::int32_t v) { return QString::number(v); },
                 [](std::int64_t v) { return QString::number(v); },
                 [](double v) { return QString::number(v, 'g', 15); },
                 [](const QString& v) { return v; },
                 [](const DateTime& v) {
                     int y, mo, d, h, mi, s, ms;
                     DecodeDateTime(v.value, y, mo, d, h, mi, s, ms);
                     // Milliseconds are dropped: 0.5 prints as 30.12.1899 12:00:00.
                     return QString::asprintf("%02d.%02d.%04d %02d:%02d:%02d", d, mo, y, h, mi, s);
                 },
                 [](const Blob& v) { return QString::fromUtf8(v); }},
        FValue);
}

TDateTime TValue::asDateTime() const
{
    if (const auto* dt = std::get_if<DateTime>(&FValue))
        return dt->value;
    // A plain number is read as a day count, so 1.5 is 1899-12-31 12:00.
    return asDouble();
}

QByteArray TValue::asBlob() const
{
    if (const auto* b = std::get_if<Blob>(&FValue))
        return *b;
    if (isNull())
        return {};
    // Null gives an empty array; any other non-blob value goes through its text in UTF-8.
    return asString().toUtf8();
}

// ---- statements ----

namespace {

// Splits ?NAME placeholders out of a statement, outside quotes and comments. (":NAME"
// stays as it is: procedure bodies use it for their own variables.)
QString parseParams(const QString& sql, QStringList& names)
{
    // For example, "where A = ?id and B = 'x?y' -- ?z" becomes "where A = ? and B = 'x?y' -- ?z"
    // with names ["ID"].
    QString out;
    out.reserve(sql.size());
    const int n = static_cast<int>(sql.size());
    int i = 0;
    auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); };
    while (i < n) {
        const QChar c = sql[i];
        // A quoted run is copied whole; a doubled quote inside it is an escaped quote, and an
        // unterminated one runs to the end of the text.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int start = i++;
            while (i < n) {
                if (sql[i] == c) {
                    if (i + 1 < n && sql[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            out += sql.mid(start, i - start);
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            const int start = i;
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
            out += sql.mid(start, i - start);
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            // An unclosed block comment runs to the end of the text.
            const int end = sql.indexOf(QLatin1String("*/"), i + 2);
            const int stop = end < 0 ? n : end + 2;
            out += sql.mid(i, stop - i);
            i = stop;
        } else if (c == QLatin1Char('?')) {
            ++i;
            const int start = i;
            while (i < n && isNameChar(sql[i]))
                ++i;
            // A bare '?' adds an empty name; each placeholder adds one entry, repeated names
            // included, so the list follows the server's positional markers.
            names << sql.mid(start, i - start).toUpper();
            out += QLatin1Char('?');
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// The bytes an XSQLVAR points at and its null indicator; the vector must not be reallocated once
// sqldata holds its address.
struct SqlVar {
    std::vector<char> data;
    short ind = 0;
};

struct Sqlda {
    std::vector<char> raw;
    std::vector<SqlVar> vars;
    XSQLDA* da() { return reinterpret_cast<XSQLDA*>(raw.data()); }
    void alloc(int n)
    {
        // At least one slot, so a first describe can report how many slots the statement needs.
        raw.assign(XSQLDA_LENGTH(std::max(n, 1)), 0);
        da()->version = SQLDA_VERSION1;
        da()->sqln = static_cast<ISC_SHORT>(std::max(n, 1));
    }
};

QByteArray readBlob(isc_db_handle* db, isc_tr_handle* tr, ISC_QUAD id)
{
    ISC_STATUS_ARRAY status{};
    isc_blob_handle bh = 0;
    isc_open_blob2(status, db, tr, &bh, &id, 0, nullptr);
    check(status);
    QByteArray result;
    char buf[32768];
    for (;;) {
        unsigned short got = 0;
        const ISC_STATUS rc = isc_get_segment(status, &bh, &got, sizeof buf, buf);
        // isc_segment means the segment was longer than the buffer; the part read is still
        // appended and the loop reads on.
        if (rc != 0 && rc != isc_segment) {
            if (rc == isc_segstr_eof)
                break;
            ISC_STATUS_ARRAY s2{};
            isc_close_blob(s2, &bh);
            // The blob is closed with a status of its own so that the original error is the one
            // raised.
            raise(status);
        }
        result.append(buf, got);
    }
    isc_close_blob(status, &bh);
    return result;
}

ISC_QUAD writeBlob(isc_db_handle* db, isc_tr_handle* tr, const QByteArray& bytes)
{
    ISC_STATUS_ARRAY status{};
    isc_blob_handle bh = 0;
    ISC_QUAD id{};
    isc_create_blob2(status, db, tr, &bh, &id, 0, nullptr);
    check(status);
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        // A segment length is 16 bits, so 100000 bytes are written as 65535 and 34465.
        const auto len = static_cast<unsigned short>(std::min<qsizetype>(65535, bytes.size() - pos));
        isc_put_segment(status, &bh, len, bytes.constData() + pos);
        if (status[0] == 1 && status[1]) {
            ISC_STATUS_ARRAY s2{};
            isc_cancel_blob(s2, &bh);
            raise(status);
        }
        pos += len;
    }
    isc_close_blob(status, &bh);
    check(status);
    return id;
}

} // namespace

// State behind a TQuery: the prepared statement, its described input and output areas with their
// buffers, the parameter values and the current row.
struct TQuery::Impl {
    QByteArray parsedSql; // the text with its ?NAME placeholders made positional
    QString preparedSql;
    // The attachment handle the statement was prepared on; after a reconnect the handles differ
    // and the statement is prepared again.
    unsigned dbHandle = 0;
    isc_stmt_handle stmt = 0;
    int stmtType = 0;
    bool cursorOpen = false;
    QStringList paramNames;
    std::vector<TValue> params;
    Sqlda in;
    Sqlda out;
    QStringList fieldNames;
    std::vector<TValue> row;
    QHash<QString, int> fieldIndex;
    std::vector<QByteArray> inBuffers;

    void drop(bool alive)
    {
        // The server is told only when the statement's attachment is still open; otherwise only
        // the local state is reset.
        if (stmt && alive) {
            ISC_STATUS_ARRAY status{};
            isc_dsql_free_statement(status, &stmt, DSQL_drop);
        }
        stmt = 0;
        cursorOpen = false;
        preparedSql.clear();
    }
};

// The query holds references to its database and transaction, which must outlive it.
TQuery::TQuery(TDatabase& db, TTransaction& tr) : d(std::make_unique<Impl>()), FDB(db), FTr(tr)
{
}

TQuery::~TQuery()
{
    d->drop(FDB.connected() && *FDB.handlePtr() == d->dbHandle);
}

void TQuery::setSQL(const QString& sql)
{
    // Setting the same text again keeps the prepared statement, the parameter values and any open
    // cursor.
    if (sql == FSQL)
        return;
    close();
    FSQL = sql;
    QStringList names;
    d->parsedSql = parseParams(sql, names).toUtf8();
    d->paramNames = names;
    // A new text resets every parameter to null; the old prepared statement is replaced at the
    // next ExecQuery.
    d->params.assign(static_cast<size_t>(names.size()), TValue());
}

TValue& TQuery::paramByName(const QString& name)
{
    // Names match in any case; a name used twice resolves to its first position.
    const int i = d->paramNames.indexOf(name.toUpper());
    if (i < 0)
        throw TFbError(QString::fromUtf8("Параметр \"%1\" не найден").arg(name));
    return d->params[static_cast<size_t>(i)];
}

void TQuery::close()
{
    // DSQL_close ends the cursor but keeps the statement prepared.
    if (d->cursorOpen && d->stmt && FDB.connected() && *FDB.handlePtr() == d->dbHandle) {
        ISC_STATUS_ARRAY status{};
        isc_dsql_free_statement(status, &d->stmt, DSQL_close);
    }
    d->cursorOpen = false;
    FEof = true;
}

void TQuery::ExecQuery()
{
    if (!FDB.connected())
        throw TFbError(QString::fromUtf8("Нет соединения с базой данных"));
    close();
    // A query starts its transaction on demand, so reads need no explicit start.
    if (!FTr.active())
        FTr.StartTransaction();
    FTr.touch();
    ISC_STATUS_ARRAY status{};
    isc_db_handle* db = FDB.handlePtr();
    isc_tr_handle* tr = FTr.handlePtr();

    // Prepared again when the attachment changed or the text differs from the prepared one; the
    // old statement is freed on the server only if its attachment is the current one.
    if (d->stmt && (d->dbHandle != *db || d->preparedSql != FSQL))
        d->drop(d->dbHandle == *db);
    if (!d->stmt) {
        const QByteArray& text = d->parsedSql;
        isc_dsql_allocate_statement(status, db, &d->stmt);
        check(status);
        d->dbHandle = *db;
        d->out.alloc(1);
        isc_dsql_prepare(status, tr, &d->stmt, 0, text.constData(), kDialect, d->out.da());
        // A failed prepare frees the new handle so the next call starts afresh.
        if (status[0] == 1 && status[1]) {
            ISC_STATUS_ARRAY s2{};
            isc_dsql_free_statement(s2, &d->stmt, DSQL_drop);
            d->stmt = 0;
            raise(status);
        }
        const int nOut = d->out.da()->sqld;
        // The first describe had one slot; sqld tells how many columns there are, and a second
        // describe fills the larger area.
        if (nOut > d->out.da()->sqln) {
            d->out.alloc(nOut);
            isc_dsql_describe(status, &d->stmt, kDialect, d->out.da());
            check(status);
        }
        d->in.alloc(1);
        isc_dsql_describe_bind(status, &d->stmt, kDialect, d->in.da());
        check(status);
        const int nIn = d->in.da()->sqld;
        if (nIn > d->in.da()->sqln) {
            d->in.alloc(nIn);
            isc_dsql_describe_bind(status, &d->stmt, kDialect, d->in.da());
            check(status);
        }
        static const char info[] = {isc_info_sql_stmt_type};
        char res[16]{};
        isc_dsql_sql_info(status, &d->stmt, sizeof info, info, sizeof res, res);
        check(status);
        // The reply is the item byte, a two-byte length and the value, read little-endian by
        // isc_vax_integer.
        const short len = static_cast<short>(isc_vax_integer(res + 1, 2));
        d->stmtType = static_cast<int>(isc_vax_integer(res + 3, len));
        // Output buffers, and the column names as the server gives them.
        XSQLDA* o = d->out.da();
        o->sqln = o->sqld;
        d->out.vars.assign(static_cast<size_t>(o->sqld), {});
        d->fieldNames.clear();
        d->fieldIndex.clear();
        for (int i = 0; i < o->sqld; ++i) {
            XSQLVAR& v = o->sqlvar[i];
            SqlVar& b = d->out.vars[static_cast<size_t>(i)];
            int size = v.sqllen;
            // A VARCHAR column needs its two length bytes on top of sqllen.
            if ((v.sqltype & ~1) == SQL_VARYING)
                size += 2;
            // At least 8 bytes, so small types and nulls always have room.
            b.data.assign(static_cast<size_t>(std::max(size, 8)), 0);
            v.sqldata = b.data.data();
            v.sqlind = &b.ind;
            // Every column gets a null indicator, whether or not it allows nulls.
            v.sqltype |= 1;
            const QString name = QString::fromUtf8(v.aliasname, v.aliasname_length).toUpper();
            d->fieldNames << name;
            // With repeated column names, lookups by name find the first.
            if (!d->fieldIndex.contains(name))
                d->fieldIndex.insert(name, i);
        }
        d->preparedSql = FSQL;
    }

    // Inputs by position; a named parameter is bound wherever its name stands.
    XSQLDA* in = d->in.da();
    // The server's count of markers must equal the slots from parseParams; otherwise nothing is
    // bound and the statement does not run.
    if (static_cast<size_t>(in->sqld) != d->params.size())
        throw TFbError(QString::fromUtf8("Параметров в запросе: %1, передано: %2")
                           .arg(in->sqld)
                           .arg(d->params.size()));
    in->sqln = in->sqld;
    d->in.vars.assign(static_cast<size_t>(in->sqld), {});
    for (int i = 0; i < in->sqld; ++i) {
        XSQLVAR& v = in->sqlvar[i];
        SqlVar& b = d->in.vars[static_cast<size_t>(i)];
        const TValue& val = d->params[static_cast<size_t>(i)];
        const bool wantsBlob = (v.sqltype & ~1) == SQL_BLOB;
        // The value's own type replaces the described one, with scale 0, and the server converts
        // it to the column's type.
        auto setRaw = [&](short type, const void* p, size_t n) {
            b.data.assign(static_cast<const char*>(p), static_cast<const char*>(p) + n);
            v.sqltype = static_cast<short>(type | 1);
            v.sqlscale = 0;
            v.sqllen = static_cast<short>(n);
            v.sqldata = b.data.data();
            b.ind = 0;
            v.sqlind = &b.ind;
        };
        std::visit(Overload{[&](std::monostate) {
                                // A null keeps the described type; only the indicator of -1
                                // matters.
                                b.data.assign(8, 0);
                                v.sqltype |= 1;
                                v.sqldata = b.data.data();
                                b.ind = -1;
                                v.sqlind = &b.ind;
                            },
                            [&](std::int32_t x) {
                                // An integer bound to a blob is stored as its decimal text, e.g.
                                // 42 as "42".
                                if (wantsBlob) {
                                    const ISC_QUAD id = writeBlob(db, tr, QByteArray::number(x));
                                    setRaw(SQL_BLOB, &id, sizeof id);
                                } else {
                                    ISC_LONG y = x;
                                    setRaw(SQL_LONG, &y, sizeof y);
                                }
                            },
                            [&](std::int64_t x) {
                                ISC_INT64 y = x;
                                setRaw(SQL_INT64, &y, sizeof y);
                            },
                            [&](double x) { setRaw(SQL_DOUBLE, &x, sizeof x); },
                            [&](const QString& s) {
                                const QByteArray u = s.toUtf8();
                                if (wantsBlob) {
                                    const ISC_QUAD id = writeBlob(db, tr, u);
                                    setRaw(SQL_BLOB, &id, sizeof id);
                                    return;
                                }
                                // The buffer with its two-byte prefix must fit sqllen's 16-bit
                                // range: 32765 + 2 = 32767.
                                if (u.size() > 32765)
                                    throw TFbError(QString::fromUtf8("Слишком длинная строка для параметра"));
                                std::vector<char> buf(static_cast<size_t>(u.size()) + 2);
                                const auto n = static_cast<unsigned short>(u.size());
                                std::memcpy(buf.data(), &n, 2);
                                std::memcpy(buf.data() + 2, u.constData(), static_cast<size_t>(u.size()));
                                setRaw(SQL_VARYING, buf.data(), buf.size());
                                // sqllen is the text length, not the buffer length that setRaw
                                // set.
                                v.sqllen = static_cast<short>(u.size());
                                // The text is marked as the connection's character set, UTF-8.
                                v.sqlsubtype = kConnectionCharset;
                            },
                            [&](const TValue::DateTime& dt) {
                                ISC_TIMESTAMP ts;
                                toIscTimestamp(dt.value, ts);
                                setRaw(SQL_TIMESTAMP, &ts, sizeof ts);
                            },
                            [&](const TValue::Blob& bytes) {
                                const ISC_QUAD id = writeBlob(db, tr, bytes);
                                setRaw(SQL_BLOB, &id, sizeof id);
                            }},
                   val.storage());
    }

    // A select opens a cursor; any other statement runs once.
    const bool isSelect = d->stmtType == isc_info_sql_stmt_select ||
                          d->stmtType == isc_info_sql_stmt_select_for_upd;
    d->row.assign(static_cast<size_t>(d->out.da()->sqld), TValue());
    FRowCount = 0;
    if (isSelect) {
        isc_dsql_execute(status, tr, &d->stmt, kDialect, in->sqld ? in : nullptr);
        check(status);
        d->cursorOpen = true;
        FEof = false;
        // The first row is fetched at once, so after ExecQuery the fields hold it, or Eof is true
        // when there is none.
        next();
        return;
    }
    XSQLDA* o = d->out.da();
    // The output area is passed only when the statement returns values, as an EXECUTE PROCEDURE
    // with return parameters does.
    isc_dsql_execute2(status, tr, &d->stmt, kDialect, in->sqld ? in : nullptr,
                      o->sqld ? o : nullptr);
    check(status);
    FEof = true;
    if (o->sqld) {
        // An executed procedure's outputs: one row, kept after the commit.
        convertRow();
        FRowCount = 1;
    }
}

void TQuery::convertRow()
{
    XSQLDA* o = d->out.da();
    for (int i = 0; i < o->sqld; ++i) {
        XSQLVAR& v = o->sqlvar[i];
        TValue& f = d->row[static_cast<size_t>(i)];
        // A negative indicator means null.
        if (v.sqlind && *v.sqlind < 0) {
            f.clear();
            continue;
        }
        const char* p = v.sqldata;
        auto text = [&](const char* s, int n) {
            // OCTETS come back byte for byte; everything else is the connection's UTF-8.
            return v.sqlsubtype == 1 ? QString::fromLatin1(s, n) : QString::fromUtf8(s, n);
        };
        auto integer = [&](std::int64_t x) {
            if (v.sqlscale < 0)
                f.setDouble(static_cast<double>(x) * std::pow(10.0, v.sqlscale));
            else if ((v.sqltype & ~1) == SQL_INT64)
                f.setInt64(x);
            else
                f.setInteger(static_cast<std::int32_t>(x));
        };
        switch (v.sqltype & ~1) {
        case SQL_VARYING: {
            unsigned short n;
            std::memcpy(&n, p, 2);
            f.setString(text(p + 2, n));
            break;
        }
        case SQL_TEXT:
            // A fixed-length CHAR keeps its trailing padding.
            f.setString(text(p, v.sqllen));
            break;
        case SQL_SHORT: {
            ISC_SHORT x;
            std::memcpy(&x, p, sizeof x);
            integer(x);
            break;
        }
        case SQL_LONG: {
            ISC_LONG x;
            std::memcpy(&x, p, sizeof x);
            integer(x);
            break;
        }
        case SQL_INT64: {
            ISC_INT64 x;
            std::memcpy(&x, p, sizeof x);
            integer(x);
            break;
        }
        case SQL_FLOAT: {
            float x;
            std::memcpy(&x, p, sizeof x);
            f.setDouble(x);
            break;
        }
        case SQL_DOUBLE:
        case SQL_D_FLOAT: {
            double x;
            std::memcpy(&x, p, sizeof x);
            f.setDouble(x);
            break;
        }
        case SQL_TIMESTAMP: {
            ISC_TIMESTAMP ts;
            std::memcpy(&ts, p, sizeof ts);
            f.setDateTime(fromIsc(ts.timestamp_date, ts.timestamp_time));
            break;
        }
        case SQL_TYPE_DATE: {
            ISC_DATE x;
            std::memcpy(&x, p, sizeof x);
            f.setDateTime(fromIsc(x, 0));
            break;
        }
        case SQL_TYPE_TIME: {
            ISC_TIME x;
            std::memcpy(&x, p, sizeof x);
            // A time alone is a fraction of day 0: 6:00 gives 0.25.
            f.setDateTime(static_cast<double>(x) / static_cast<double>(kTicksPerDay));
            break;
        }
        case SQL_BOOLEAN: {
            f.setInteger(*p ? 1 : 0);
            break;
        }
        case SQL_BLOB: {
            ISC_QUAD id;
            std::memcpy(&id, p, sizeof id);
            const QByteArray bytes = readBlob(FDB.handlePtr(), FTr.handlePtr(), id);
            // A text blob becomes a string decoded as UTF-8; any other subtype stays as bytes.
            if (v.sqlsubtype == 1)
                f.setString(QString::fromUtf8(bytes));
            else
                f.setBlob(bytes);
            break;
        }
        default:
            // An unsupported type stops the row, leaving the fields before it already converted.
            throw TFbError(QString::fromUtf8("Неподдерживаемый тип столбца %1").arg(v.sqltype & ~1));
        }
    }
}

void TQuery::next()
{
    // After the end, or after close, next does nothing.
    if (FEof)
        return;
    if (!d->cursorOpen) {
        FEof = true;
        return;
    }
    FTr.touch();
    ISC_STATUS_ARRAY status{};
    const ISC_STATUS rc = isc_dsql_fetch(status, &d->stmt, kDialect, d->out.da());
    // 100 means no more rows: the cursor is closed and Eof set, while the fields keep the last
    // row.
    if (rc == 100) {
        close();
        return;
    }
    check(status);
    convertRow();
    // FRowCount counts rows fetched so far, not the size of the result.
    ++FRowCount;
}

const TValue& TQuery::fieldByName(const QString& name) const
{
    return d->row[static_cast<size_t>(fieldIndex(name))];
}

int TQuery::fieldIndex(const QString& name) const
{
    // Most callers already write the name as the server gives it: no upper-cased copy then.
    auto it = d->fieldIndex.constFind(name);
    // Stored names are upper-cased at prepare, so a name in another case is found on this second
    // lookup.
    if (it == d->fieldIndex.constEnd())
        it = d->fieldIndex.constFind(name.toUpper());
    if (it == d->fieldIndex.constEnd())
        throw TFbError(QString::fromUtf8("Поле \"%1\" не найдено").arg(name));
    return *it;
}

const TValue& TQuery::field(int index) const
{
    // Any index is out of range before the first ExecQuery, while the row is empty.
    if (index < 0 || static_cast<size_t>(index) >= d->row.size())
        throw TFbError(QString::fromUtf8("Поля номер %1 нет в запросе").arg(index));
    return d->row[static_cast<size_t>(index)];
}

bool TQuery::hasField(const QString& name) const
{
    // Stored names are upper-cased at prepare, so this lookup ignores case.
    return d->fieldIndex.contains(name.toUpper());
}

QStringList TQuery::fieldNames() const
{
    return d->fieldNames;
}

// ---- services ----

namespace {

class Service {
public:
    // Attaches to the local service manager with the same account block and engine choice as a
    // database attachment.
    Service(const TServiceParams& p)
    {
        std::string spb;
        spb.push_back(isc_spb_version);
        spb.push_back(isc_spb_current_version);
        appendAccount(spb, isc_spb_utf8_filename, isc_spb_user_name, isc_spb_password,
                      isc_spb_config, p.user, p.password);
        ISC_STATUS_ARRAY status{};
        static const char name[] = "service_mgr";
        isc_service_attach(status, 0, name, &FHandle, static_cast<unsigned short>(spb.size()),
                           spb.data());
        check(status);
    }
    ~Service()
    {
        ISC_STATUS_ARRAY status{};
        // Errors of the detach are ignored.
        if (FHandle)
            isc_service_detach(status, &FHandle);
    }
    void start(const std::string& request)
    {
        // Its length and those of its names are two bytes: a longer one is never cut.
        if (request.size() > 0xffff)
            throw TFbError(QString::fromUtf8("Слишком длинное имя файла: запрос к базе данных "
                                             "не помещается в %1 байт.")
                               .arg(0xffff));
        ISC_STATUS_ARRAY status{};
        isc_service_start(status, &FHandle, nullptr, static_cast<unsigned short>(request.size()),
                          request.data());
        check(status);
    }
    // Reads the service's output line by line until it ends; errors of the run raise.
    void readLines(const std::function<void(const QString&)>& onLine)
    {
        static const char request[] = {isc_info_svc_line};
        std::vector<char> buf(16384);
        for (;;) {
            ISC_STATUS_ARRAY status{};
            isc_service_query(status, &FHandle, nullptr, 0, nullptr, sizeof request, request,
                              static_cast<unsigned short>(buf.size()), buf.data());
            check(status);
            const char* p = buf.data();
            // Any other first byte in the reply ends the reading.
            if (*p != isc_info_svc_line)
                return;
            ++p;
            // A two-byte little-endian length, then the bytes of the line.
            const auto len = static_cast<unsigned short>(isc_vax_integer(p, 2));
            p += 2;
            if (len == 0) {
                // An empty line with nothing pending ends the output.
                return;
            }
            // A null onLine still drains the output.
            if (onLine)
                onLine(QString::fromUtf8(p, len));
        }
    }

private:
    isc_svc_handle FHandle = 0;
};

void addString(std::string& spb, char tag, const QByteArray& value)
{
    spb.push_back(tag);
    const auto n = static_cast<unsigned short>(value.size());
    // A little-endian 16-bit length: 300 bytes are written as 0x2C, 0x01. Service::start refuses
    // any request over 0xffff bytes, so a longer name never reaches the server cut.
    spb.push_back(static_cast<char>(n & 0xff));
    spb.push_back(static_cast<char>(n >> 8));
    spb.append(value.constData(), static_cast<size_t>(value.size()));
}

void addInt(std::string& spb, char tag, std::uint32_t value)
{
    spb.push_back(tag);
    // Four bytes, least significant first.
    for (int i = 0; i < 4; ++i)
        spb.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// The shutdown mode of a database (0: online), read through an attachment of its own.
int shutdownMode(const TServiceParams& p)
{
    std::string dpb;
    dpb.push_back(isc_dpb_version1);
    appendAccount(dpb, isc_dpb_utf8_filename, isc_dpb_user_name, isc_dpb_password, isc_dpb_config,
                  p.user, p.password);
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    const QByteArray name = p.database.toUtf8();
    isc_attach_database(status, static_cast<short>(name.size()), name.constData(), &db,
                        static_cast<short>(dpb.size()), dpb.data());
    check(status);
    isc_tr_handle tr = 0;
    static const char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                               isc_tpb_rec_version};
    ISC_SHORT mode = -1;
    short ind = 0;
    std::vector<char> raw(XSQLDA_LENGTH(1), 0);
    auto* out = reinterpret_cast<XSQLDA*>(raw.data());
    out->version = SQLDA_VERSION1;
    out->sqln = 1;
    out->sqld = 1;
    // SQL_SHORT + 1 asks for a null indicator.
    out->sqlvar[0].sqltype = SQL_SHORT + 1;
    out->sqlvar[0].sqllen = sizeof mode;
    out->sqlvar[0].sqldata = reinterpret_cast<char*>(&mode);
    out->sqlvar[0].sqlind = &ind;
    static const char sql[] = "select MON$SHUTDOWN_MODE from MON$DATABASE";
    isc_start_transaction(status, &tr, 1, &db, static_cast<short>(sizeof tpb), tpb);
    // The select runs only if the transaction started.
    if (!status[1])
        isc_dsql_exec_immed2(status, &db, &tr, 0, sql, kDialect, nullptr, out);
    ISC_STATUS_ARRAY ignored{};
    // The transaction and the attachment are closed with statuses of their own, so the status
    // checked afterwards is that of the start or the select.
    if (tr)
        isc_rollback_transaction(ignored, &tr);
    ISC_STATUS_ARRAY detach{};
    isc_detach_database(detach, &db);
    // Checked only after the clean-up, so a failure still detaches.
    check(status);
    return mode;
}

} // namespace

void RunBackupService(const TServiceParams& p, const std::function<void(const QString&)>& onLine)
{
    Service svc(p);
    std::string req;
    req.push_back(isc_action_svc_backup);
    addString(req, isc_spb_dbname, p.database.toUtf8());
    addString(req, isc_spb_bkp_file, p.backupFile.toUtf8());
    if (p.verbose)
        req.push_back(isc_spb_verbose);
    svc.start(req);
    svc.readLines(onLine);
}

void RunRestoreService(const TServiceParams& p, const std::function<void(const QString&)>& onLine)
{
    Service svc(p);
    std::string req;
    req.push_back(isc_action_svc_restore);
    addString(req, isc_spb_bkp_file, p.backupFile.toUtf8());
    addString(req, isc_spb_dbname, p.database.toUtf8());
    // Replace overwrites an existing database; create refuses to.
    std::uint32_t options = p.replace ? isc_spb_res_replace : isc_spb_res_create;
    if (p.noValidity)
        options |= isc_spb_res_no_validity;
    addInt(req, isc_spb_options, options);
    // A page size of zero or less is not sent.
    if (p.pageSize > 0)
        addInt(req, isc_spb_res_page_size, static_cast<std::uint32_t>(p.pageSize));
    if (p.verbose)
        req.push_back(isc_spb_verbose);
    svc.start(req);
    svc.readLines(onLine);
    // A cut-off backup or a missing volume ends the run without an error of the service;
    // the database it leaves is still shut down, as every restore keeps it until done.
    if (shutdownMode(p) != 0)
        throw TFbError(QString::fromUtf8("Восстановление не завершено: файл резервной копии неполный."));
}

void ExecInWriteTransaction(TQuery& query, TTransaction& trWrite)
{
    // Does nothing when trWrite is already active; its earlier work is then committed along with
    // this statement.
    trWrite.StartTransaction();
    try {
        // The query runs in the transaction it was built with; only trWrite is committed or rolled
        // back here.
        query.ExecQuery();
        trWrite.Commit();
    } catch (...) {
        // Rolled back only if the failure left it active; a failed rollback is swallowed so that
        // the original error propagates.
        if (trWrite.active()) {
            try {
                trWrite.Rollback();
            } catch (...) {
            }
        }
        throw;
    }
}

} // namespace zv

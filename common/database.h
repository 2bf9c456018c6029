// The database layer: the only code that talks to the Firebird client library.
// A connection, transactions with the idle rollback, literal SQL and procedure calls
// with named parameters, and the backup and restore services.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <variant>
#include <vector>

namespace zv {

// A database error carrying the server's own text.
class TFbError : public std::runtime_error {
public:
    explicit TFbError(const QString& text, long sqlcode = 0, long gdscode = 0);
    // With the text an operator is shown in place of the server's (empty: the server's).
    TFbError(const QString& text, long sqlcode, long gdscode, const QString& operatorText);
    QString text() const { return QString::fromUtf8(what()); }
    long sqlcode() const { return FSqlCode; }
    long gdscode() const { return FGdsCode; }
    QString operatorText() const { return FOperatorText; }

private:
    long FSqlCode;
    long FGdsCode;
    QString FOperatorText;
};

// A user name, password or character set name longer than an attachment's parameter block
// can carry (in UTF-8). Raised before anything is attached.
class TParamTooLong : public TFbError {
public:
    enum class Param { User, Password, CharacterSet };
    static constexpr int kMaxBytes = 255;
    TParamTooLong(Param param, qsizetype bytes);
    Param param() const { return FParam; }
    qsizetype bytes() const { return FBytes; }

private:
    Param FParam;
    qsizetype FBytes;
};

// The text an operator is shown for an error: the message of a user-defined exception
// alone; a Russian sentence for a constraint the operator can break (a row still in use,
// a duplicate, a value too long); any other error as it stands. The full server text
// stays in TFbError::text().
QString OperatorMessage(const std::exception& e);

// Date-times are days since 30 December 1899, the fraction being the time of day; naive,
// never passed through a time zone.
using TDateTime = double;
TDateTime EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0,
                         int second = 0, int msec = 0);
void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute,
                    int& second, int& msec);
TDateTime NowDateTime(); // local wall-clock time

class TTransaction;

class TDatabase {
public:
    TDatabase();
    ~TDatabase();
    TDatabase(const TDatabase&) = delete;
    TDatabase& operator=(const TDatabase&) = delete;

    // The file is opened by the embedded engine in this process; no server is ever asked.
    void setDBName(const QString& name) { FDBName = name; }
    QString DBName() const { return FDBName; }
    // The client library in use (informational: the system's libfbclient is linked).
    void setLibraryName(const QString& name) { FLibraryName = name; }
    QString LibraryName() const { return FLibraryName; }
    void setUser(const QString& user) { FUser = user; }
    QString user() const { return FUser; }
    void setPassword(const QString& password) { FPassword = password; }
    QString password() const { return FPassword; }
    void setLcCtype(const QString& cs) { FLcCtype = cs; }
    QString lcCtype() const { return FLcCtype; }
    int SQLDialect() const { return 3; }

    void connect();
    // Rolls back every active transaction of the connection, then detaches.
    void close();
    bool connected() const { return FHandle != 0; }

    // For the layer's own classes.
    unsigned* handlePtr() { return &FHandle; }
    void registerTransaction(TTransaction* tr);
    void unregisterTransaction(TTransaction* tr);

private:
    QString FDBName;
    QString FLibraryName;
    QString FUser = QStringLiteral("SYSDBA");
    QString FPassword;
    // UTF8: UNICODE_FSS cannot carry characters beyond three bytes (an emoji).
    QString FLcCtype = QStringLiteral("UTF8");
    unsigned FHandle = 0;
    std::vector<TTransaction*> FTransactions;
};

// write, nowait, read_committed, rec_version. An active transaction through which no call
// was made during one full period of the idle timer is rolled back at the next tick.
class TTransaction : public QObject {
    Q_OBJECT
public:
    explicit TTransaction(TDatabase& db, int idleTimeoutMs = 30);
    ~TTransaction() override;

    TDatabase& database() const { return FDB; }
    bool active() const { return FHandle != 0; }
    // Setting it active starts it, inactive ends it by a rollback.
    void setActive(bool value);
    // Does nothing when already active.
    void StartTransaction();
    void Commit();
    void Rollback();

    // Marks a call made through this transaction (restarts its idle period).
    void touch() { FUsed = true; }
    unsigned* handlePtr() { return &FHandle; }
    // Drops the handle without a server call (the attachment is already gone).
    void forget();

private:
    void onTick();

    TDatabase& FDB;
    unsigned FHandle = 0;
    bool FUsed = false;
    QTimer FTimer;
};

// A value read from a column or given to a parameter.
class TValue {
public:
    using Blob = QByteArray;
    struct DateTime {
        TDateTime value;
    };
    using Storage = std::variant<std::monostate, std::int32_t, std::int64_t, double, QString,
                                 DateTime, Blob>;

    TValue() = default;
    explicit TValue(Storage s) : FValue(std::move(s)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(FValue); }
    std::int32_t asInteger() const;
    std::int64_t asInt64() const;
    double asDouble() const;
    QString asString() const;
    TDateTime asDateTime() const;
    QByteArray asBlob() const;

    void clear() { FValue = std::monostate{}; }
    void setInteger(std::int32_t v) { FValue = v; }
    void setInt64(std::int64_t v) { FValue = v; }
    void setDouble(double v) { FValue = v; }
    void setString(const QString& v) { FValue = v; }
    void setDateTime(TDateTime v) { FValue = DateTime{v}; }
    void setBlob(const QByteArray& v) { FValue = v; }

    const Storage& storage() const { return FValue; }

private:
    Storage FValue;
};

// One statement: literal SQL (a select, "execute procedure X (?A, ?B)", or any other).
// Parameters are written ?NAME and bound by name. Selects are read row by row,
// columns by name or by position; an executed procedure's outputs are kept after the commit.
class TQuery {
public:
    TQuery(TDatabase& db, TTransaction& tr);
    ~TQuery();
    TQuery(const TQuery&) = delete;
    TQuery& operator=(const TQuery&) = delete;

    void setSQL(const QString& sql);
    QString SQL() const { return FSQL; }
    TValue& paramByName(const QString& name);

    // Prepares (once per text) and executes; for a select it opens the cursor on the
    // first row.
    void ExecQuery();
    bool eof() const { return FEof; }
    void next();
    void close();

    const TValue& fieldByName(const QString& name) const;
    bool hasField(const QString& name) const;
    // A column's position (the first of that name, any case), known once the statement is
    // prepared: resolve the columns once, then read each row by position with field().
    int fieldIndex(const QString& name) const;
    const TValue& field(int index) const;
    QStringList fieldNames() const;
    int recordCount() const { return FRowCount; }

private:
    void convertRow();

    struct Impl;
    std::unique_ptr<Impl> d;
    TDatabase& FDB;
    TTransaction& FTr;
    QString FSQL;
    bool FEof = true;
    int FRowCount = 0;
};

// Runs one statement in the write transaction: start, execute, commit; any error rolls
// back and is raised again. The query keeps its outputs for reading after the commit.
void ExecInWriteTransaction(TQuery& query, TTransaction& trWrite);

// Runs a read in the read transaction, which is ended afterwards whatever happened; an
// error in ending it after a failed read is dropped for the read's own error. The body's
// query is gone before the transaction ends. Gives back what the body returns.
template <class F> auto InReadTransaction(TTransaction& trRead, F&& body)
{
    trRead.setActive(true);
    try {
        auto result = body();
        trRead.setActive(false);
        return result;
    } catch (...) {
        try {
            trRead.setActive(false);
        } catch (...) {
        }
        throw;
    }
}

// Backup and restore through the embedded engine's service manager.
struct TServiceParams {
    QString database;      // the database file
    QString backupFile;    // the .fbk file
    QString user;
    QString password;
    bool verbose = true;
    int pageSize = 4096;   // restore only
    bool replace = true;   // restore only: overwrite an existing database
    bool noValidity = true;// restore only
};
// Each output line reaches `onLine`; errors raise TFbError.
void RunBackupService(const TServiceParams& p, const std::function<void(const QString&)>& onLine);
void RunRestoreService(const TServiceParams& p, const std::function<void(const QString&)>& onLine);

} // namespace zv

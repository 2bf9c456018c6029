/*
 * Gives a test its own copy of the database template in a temporary folder, along with helpers
 * that run a statement or read one value. TempDatabase keeps one connection with separate read and
 * write transactions. ExecOn and ScalarOn open a new connection to the named file on each call.
 * FirstValue starts and commits its transaction around a single query.
 */
#include "testdb.h"

#include <QFile>
#include <gtest/gtest.h>

namespace zvtest {

QString TemplatePath()
{
    return QStringLiteral(ZV_DB_TEMPLATE);
}

TempDatabase::TempDatabase(bool connect) : trRead(db), trWrite(db)
{
    if (!FDir.isValid())
        throw std::runtime_error("cannot make a temporary folder");
    if (!QFile::copy(TemplatePath(), path()))
        throw std::runtime_error("cannot copy the database template " + TemplatePath().toStdString());
    // The copy is set to owner read-write because QFile::copy keeps the template's permissions,
    // which may be read-only.
    QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    db.setDBName(path());
    db.setUser(QStringLiteral("SYSDBA"));
    if (connect)
        db.connect();
}

TempDatabase::~TempDatabase()
{
    // Errors from close are swallowed so the destructor never throws.
    try {
        db.close();
    } catch (...) {
    }
}

void TempDatabase::exec(const QString& sql)
{
    zv::TQuery q(db, trWrite);
    q.setSQL(sql);
    zv::ExecInWriteTransaction(q, trWrite);
}

namespace {

QString FirstValue(zv::TDatabase& db, zv::TTransaction& tr, const QString& sql)
{
    zv::TQuery q(db, tr);
    q.setSQL(sql);
    tr.StartTransaction();
    q.ExecQuery();
    QString result;
    // A result with no rows or no columns gives an empty string.
    if (!q.eof() && !q.fieldNames().isEmpty())
        result = q.fieldByName(q.fieldNames().first()).asString();
    q.close();
    tr.Commit();
    return result;
}

} // namespace

QString TempDatabase::scalar(const QString& sql)
{
    return FirstValue(db, trRead, sql);
}

void ExecOn(const QString& dbFile, const QString& sql)
{
    zv::TDatabase db;
    zv::TTransaction tr(db);
    db.setDBName(dbFile);
    db.connect();
    zv::TQuery q(db, tr);
    q.setSQL(sql);
    zv::ExecInWriteTransaction(q, tr);
}

QString ScalarOn(const QString& dbFile, const QString& sql)
{
    zv::TDatabase db;
    zv::TTransaction tr(db);
    db.setDBName(dbFile);
    db.connect();
    return FirstValue(db, tr, sql);
}

} // namespace zvtest

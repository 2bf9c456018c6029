// A fresh database for one test: the build's template (made from db/*.sql) copied into a
// temporary folder, with a connection and the read and write transactions.
#pragma once

#include "common/database.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace zvtest {

class TempDatabase {
public:
    // Copies the template to <tmp>/ZORVENA.FDB and connects (unless connect is false).
    explicit TempDatabase(bool connect = true);
    ~TempDatabase();

    QString dir() const { return FDir.path(); }
    QString path() const { return FDir.path() + QStringLiteral("/ZORVENA.FDB"); }

    zv::TDatabase db;
    zv::TTransaction trRead;
    zv::TTransaction trWrite;

    // Runs one statement in the write transaction and commits.
    void exec(const QString& sql);
    // First column of the first row of a select, as text ("" when there is no row).
    QString scalar(const QString& sql);

private:
    QTemporaryDir FDir;
};

// One statement, committed, on a connection of its own to the database file `dbFile`
// (a database another part of the test holds open, such as the program's).
void ExecOn(const QString& dbFile, const QString& sql);
// First column of the first row of a select on a connection of its own ("" when there is no row).
QString ScalarOn(const QString& dbFile, const QString& sql);

// Path of the template database the build made from db/*.sql.
QString TemplatePath();

} // namespace zvtest

// An embedded database server for the SQL tests: a root folder of the tests' own
// whose firebird.conf lets the engine load the built xml.so, a database template with
// the functions declared by udf/xml.sql, and a small client over the server's API.
#pragma once

#include <ibase.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zv::udf::sqltest {

// Prepares the root folder and the environment (FIREBIRD, lock folder, user, the
// locale the module reads) and loads the client library. Call before anything else
// in the process touches the server; later calls give the same root.
class FirebirdRoot {
public:
    static FirebirdRoot& Instance();
    // Stops the engine and removes the root folder, if one was made.
    static void Shutdown();
    const std::string& Dir() const { return dir_; }
    // A database with the functions declared, made once through isql-fb.
    const std::string& TemplateDatabase();

private:
    FirebirdRoot();
    static FirebirdRoot*& Made();
    std::string dir_;
    std::string template_;
};

struct Param {
    enum Kind { Null, Text, Blob, Int, Double, Timestamp } kind = Null;
    std::string bytes;
    int64_t i = 0;
    double d = 0;
    ISC_TIMESTAMP ts{};

    static Param NullValue() { return {}; }
    static Param TextValue(std::string s) { return {Text, std::move(s)}; }
    static Param BlobValue(std::string s) { return {Blob, std::move(s)}; }
    static Param IntValue(int64_t v) { return {Int, {}, v}; }
    static Param DoubleValue(double v) { return {Double, {}, 0, v}; }
    static Param TimestampValue(ISC_TIMESTAMP v) { return {Timestamp, {}, 0, 0, v}; }
};

// One column of a row: SQL NULL, or its value in the field that fits its type
// (texts and blobs as bytes; integers, doubles and timestamps as themselves).
struct Value {
    bool null = true;
    std::string bytes;
    int64_t i = 0;
    double d = 0;
    ISC_TIMESTAMP ts{};
};

using Row = std::vector<Value>;

// One attachment with the connection character set WIN1251; each statement runs in
// a transaction of its own that is committed when it succeeds.
class Connection {
public:
    explicit Connection(const std::string& database);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    std::vector<Row> Query(const std::string& sql, const std::vector<Param>& params = {});
    // The first column of the only row.
    Value Scalar(const std::string& sql, const std::vector<Param>& params = {});
    void Exec(const std::string& sql, const std::vector<Param>& params = {}) { Query(sql, params); }
    // Fetches every row and only counts them.
    std::size_t Count(const std::string& sql);

private:
    std::size_t Run(const std::string& sql, const std::vector<Param>& params, std::vector<Row>* rows);
    isc_db_handle db_ = 0;
};

// A copy of the template in a folder of its own, removed afterwards.
class TestDatabase {
public:
    TestDatabase();
    ~TestDatabase();
    const std::string& Path() const { return path_; }

private:
    std::string dir_;
    std::string path_;
};

}  // namespace zv::udf::sqltest

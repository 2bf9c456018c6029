/*
 * Runs the SQL tests against an embedded server of their own. FirebirdRoot builds a temporary root
 * folder from links and copies of an installed server, writes its configuration and sets the
 * environment. Only then does it load the client library into gApi, so Instance must run before
 * any server call. TemplateDatabase makes one database through isql-fb, and each TestDatabase
 * copies it into its own folder. Connection::Run carries each statement through a private
 * transaction: prepare, describe, bind parameters, execute, fetch and convert every column, then
 * commit, rolling back on any throw.
 */
#include "fb_harness.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace zv::udf::sqltest {

namespace {

// Installed server whose message file, plugins and libraries the root links to rather than copies.
constexpr const char* kStockRoot = "/usr/lib/x86_64-linux-gnu/firebird/3.0";

// The client library, loaded only after the environment points it at our root.
struct Api {
// Each member has the exact pointer type of the ibase.h function of the same name and stays null
// until LoadClient fills it.
#define ZV_FB_FN(name) decltype(&::name) name = nullptr;
    ZV_FB_FN(isc_attach_database)
    ZV_FB_FN(isc_detach_database)
    ZV_FB_FN(isc_start_transaction)
    ZV_FB_FN(isc_commit_transaction)
    ZV_FB_FN(isc_rollback_transaction)
    ZV_FB_FN(isc_dsql_allocate_statement)
    ZV_FB_FN(isc_dsql_prepare)
    ZV_FB_FN(isc_dsql_describe)
    ZV_FB_FN(isc_dsql_describe_bind)
    ZV_FB_FN(isc_dsql_execute)
    ZV_FB_FN(isc_dsql_fetch)
    ZV_FB_FN(isc_dsql_free_statement)
    ZV_FB_FN(isc_create_blob2)
    ZV_FB_FN(isc_open_blob2)
    ZV_FB_FN(isc_put_segment)
    ZV_FB_FN(isc_get_segment)
    ZV_FB_FN(isc_close_blob)
    ZV_FB_FN(fb_interpret)
    ZV_FB_FN(fb_shutdown)
#undef ZV_FB_FN
};

Api gApi;

void LoadClient() {
    // RTLD_GLOBAL also offers the library's symbols to modules loaded later. The handle is kept
    // open, so every pointer stays valid until process exit.
    void* lib = dlopen("libfbclient.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (lib == nullptr) throw std::runtime_error(std::string("cannot load libfbclient: ") + dlerror());
// Looks each function up by its own name and throws, naming the first function the library lacks.
#define ZV_FB_LOAD(name)                                                              \
    gApi.name = reinterpret_cast<decltype(gApi.name)>(dlsym(lib, #name));               \
    if (gApi.name == nullptr) throw std::runtime_error("libfbclient lacks " #name);
    ZV_FB_LOAD(isc_attach_database)
    ZV_FB_LOAD(isc_detach_database)
    ZV_FB_LOAD(isc_start_transaction)
    ZV_FB_LOAD(isc_commit_transaction)
    ZV_FB_LOAD(isc_rollback_transaction)
    ZV_FB_LOAD(isc_dsql_allocate_statement)
    ZV_FB_LOAD(isc_dsql_prepare)
    ZV_FB_LOAD(isc_dsql_describe)
    ZV_FB_LOAD(isc_dsql_describe_bind)
    ZV_FB_LOAD(isc_dsql_execute)
    ZV_FB_LOAD(isc_dsql_fetch)
    ZV_FB_LOAD(isc_dsql_free_statement)
    ZV_FB_LOAD(isc_create_blob2)
    ZV_FB_LOAD(isc_open_blob2)
    ZV_FB_LOAD(isc_put_segment)
    ZV_FB_LOAD(isc_get_segment)
    ZV_FB_LOAD(isc_close_blob)
    ZV_FB_LOAD(fb_interpret)
    ZV_FB_LOAD(fb_shutdown)
#undef ZV_FB_LOAD
}

// fb_interpret writes one message per call and moves p to the next status cluster, returning 0 at
// the end, so the loop joins every message with semicolons.
std::string StatusText(const ISC_STATUS* status) {
    std::string text;
    const ISC_STATUS* p = status;
    char buf[1024];
    while (gApi.fb_interpret(buf, sizeof buf, &p) > 0) {
        if (!text.empty()) text += "; ";
        text += buf;
    }
    return text;
}

// A status vector reports an error when its first element is 1 and the second holds a nonzero
// code. Only then is the text read and thrown with the label.
void Check(const ISC_STATUS* status, const char* what) {
    if (status[0] == 1 && status[1] != 0) throw std::runtime_error(std::string(what) + ": " + StatusText(status));
}

std::string MakeTempDir(const char* prefix) {
    std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// Owns a zeroed descriptor sized by XSQLDA_LENGTH for n variables. n is raised to 1 so a statement
// with no parameters or columns still gets a valid buffer. sqln is the capacity, and describe sets
// sqld to the count the statement needs.
struct SqlDa {
    std::unique_ptr<char[]> raw;
    XSQLDA* da = nullptr;
    explicit SqlDa(int n) {
        if (n < 1) n = 1;
        raw.reset(new char[XSQLDA_LENGTH(n)]());
        da = reinterpret_cast<XSQLDA*>(raw.get());
        da->version = SQLDA_VERSION1;
        da->sqln = static_cast<short>(n);
    }
};

}  // namespace

// ---- root -----------------------------------------------------------------------------

FirebirdRoot*& FirebirdRoot::Made() {
    // Null until Instance has built the root, which lets Shutdown tell whether there is anything
    // to stop or remove.
    static FirebirdRoot* made = nullptr;
    return made;
}

FirebirdRoot& FirebirdRoot::Instance() {
    static FirebirdRoot root;
    Made() = &root;
    return root;
}

void FirebirdRoot::Shutdown() {
    if (Made() == nullptr) return;
    gApi.fb_shutdown(0, fb_shutrsn_app_stopped);
    std::error_code ec;
    fs::remove_all(Made()->dir_, ec);
}

FirebirdRoot::FirebirdRoot() {
    dir_ = MakeTempDir("zv-udf-root-");
    const fs::path root(dir_);
    for (const char* link : {"firebird.msg", "plugins", "lib", "plugins.conf"})
        fs::create_symlink(fs::path(kStockRoot) / link, root / link);
    // The character sets must be real files: a linked module is not found.
    fs::create_directory(root / "intl");
    for (const char* file : {"libfbintl.so", "fbintl.conf"})
        fs::copy_file(fs::canonical(fs::path(kStockRoot) / "intl" / file), root / "intl" / file);
    fs::create_directory(root / "lock");
    {
        std::ofstream conf(root / "firebird.conf");
        // Allows external functions only from the module folder named by ZV_UDF_MODULE_DIR.
        conf << "UdfAccess = Restrict " << ZV_UDF_MODULE_DIR << "\n";
    }
    // setenv with 1 overwrites any existing value, so the machine's own server settings never
    // reach the tests.
    setenv("FIREBIRD", dir_.c_str(), 1);
    setenv("FIREBIRD_LOCK", (root / "lock").c_str(), 1);
    setenv("FIREBIRD_TMP", dir_.c_str(), 1);
    setenv("ISC_USER", "SYSDBA", 1);
    // The module takes its date and number settings from here when it is loaded.
    setenv("LC_ALL", "ru_RU.CP1251", 1);
    LoadClient();
}

const std::string& FirebirdRoot::TemplateDatabase() {
    // Built on the first call and cached; later calls return the same path without running isql-fb
    // again.
    if (!template_.empty()) return template_;
    const fs::path root(dir_);
    const std::string db = (root / "template.fdb").string();
    const std::string script = (root / "template.sql").string();
    const std::string log = (root / "template.log").string();
    {
        std::ofstream sql(script);
        // Creates the database in dialect 3 with UTF8 as the default character set, runs the
        // declarations from ZV_XML_SQL and commits them.
        sql << "set sql dialect 3;\n"
            << "create database '" << db << "' page_size 8192 default character set UTF8;\n"
            << "input '" << ZV_XML_SQL << "';\n"
            << "commit;\n";
    }
    // Output and errors both go to the log, which is read back only when isql-fb exits nonzero, so
    // the exception carries its messages. Paths are wrapped in single quotes and must not contain
    // one.
    const std::string command = std::string("isql-fb -q -b -m -user SYSDBA -i '") + script + "' > '" + log + "' 2>&1";
    if (std::system(command.c_str()) != 0) {
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        throw std::runtime_error("isql-fb failed: " + text.str());
    }
    template_ = db;
    return template_;
}

// ---- databases ----------------------------------------------------------------------------

TestDatabase::TestDatabase() {
    // Instance comes first so the environment and client library are ready. Each copy lands in a
    // fresh folder, so copy_file never meets an existing file.
    auto& root = FirebirdRoot::Instance();
    dir_ = MakeTempDir("zv-udf-db-");
    path_ = (fs::path(dir_) / "test.fdb").string();
    fs::copy_file(root.TemplateDatabase(), path_);
}

TestDatabase::~TestDatabase() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

// ---- connection -----------------------------------------------------------------------------

Connection::Connection(const std::string& database) {
    // Called only for its side effects: the environment and gApi must be set before
    // isc_attach_database runs.
    FirebirdRoot::Instance();
    std::string dpb;
    // Each clump is a tag, one length byte and the value, so values must be under 256 bytes. User
    // SYSDBA becomes the tag, 6, then the six letters.
    auto add = [&](char tag, const std::string& value) {
        dpb += tag;
        dpb += static_cast<char>(value.size());
        dpb += value;
    };
    dpb += static_cast<char>(isc_dpb_version1);
    add(isc_dpb_user_name, "SYSDBA");
    add(isc_dpb_lc_ctype, "WIN1251");
    ISC_STATUS_ARRAY st{};
    // If attach fails, Check throws from the constructor, so the destructor never runs.
    gApi.isc_attach_database(st, 0, database.c_str(), &db_, static_cast<short>(dpb.size()), dpb.data());
    Check(st, "attach");
}

Connection::~Connection() {
    ISC_STATUS_ARRAY st{};
    if (db_ != 0) gApi.isc_detach_database(st, &db_);
}

Value Connection::Scalar(const std::string& sql, const std::vector<Param>& params) {
    auto rows = Query(sql, params);
    // Throws unless there is exactly one row with at least one column; any extra columns are
    // ignored.
    if (rows.size() != 1 || rows[0].empty()) throw std::runtime_error("not one value: " + sql);
    return rows[0][0];
}

std::vector<Row> Connection::Query(const std::string& sql, const std::vector<Param>& params) {
    std::vector<Row> rows;
    Run(sql, params, &rows);
    return rows;
}

// A null rows pointer makes Run fetch and count each row without converting it.
std::size_t Connection::Count(const std::string& sql) { return Run(sql, {}, nullptr); }

std::size_t Connection::Run(const std::string& sql, const std::vector<Param>& params, std::vector<Row>* rows) {
    ISC_STATUS_ARRAY st{};
    isc_tr_handle tr = 0;
    gApi.isc_start_transaction(st, &tr, 1, &db_, 0, nullptr);
    Check(st, "start transaction");
    isc_stmt_handle stmt = 0;
    // Runs on every exit from Run. After a throw it drops the statement and rolls back. On success
    // both handles are zeroed first, so it does nothing.
    struct Cleanup {
        isc_tr_handle* tr;
        isc_stmt_handle* stmt;
        ~Cleanup() {
            ISC_STATUS_ARRAY s{};
            if (*stmt != 0) gApi.isc_dsql_free_statement(s, stmt, DSQL_drop);
            if (*tr != 0) gApi.isc_rollback_transaction(s, tr);
        }
    } cleanup{&tr, &stmt};

    gApi.isc_dsql_allocate_statement(st, &db_, &stmt);
    Check(st, "allocate statement");
    // Sixteen output slots are tried first. A statement with 20 columns reports sqld 20, so the
    // descriptor is rebuilt at that size and described again.
    SqlDa out(16);
    gApi.isc_dsql_prepare(st, &tr, &stmt, 0, sql.c_str(), 3, out.da);
    Check(st, sql.c_str());
    if (out.da->sqld > out.da->sqln) {
        SqlDa bigger(out.da->sqld);
        out = std::move(bigger);
        gApi.isc_dsql_describe(st, &stmt, 1, out.da);
        Check(st, "describe");
    }
    SqlDa in(static_cast<int>(params.size()));
    // describe_bind sets sqld to the number of parameter markers, which must equal the number of
    // parameters given.
    gApi.isc_dsql_describe_bind(st, &stmt, 1, in.da);
    Check(st, "describe bind");
    if (in.da->sqld != static_cast<short>(params.size()))
        throw std::runtime_error("parameter count differs: " + sql);

    // Parameter storage lives until the statement has run.
    std::vector<std::string> inData(params.size());
    std::vector<ISC_QUAD> quads(params.size());
    std::vector<short> inNull(params.size(), 0);
    for (std::size_t i = 0; i < params.size(); ++i) {
        XSQLVAR& v = in.da->sqlvar[i];
        const Param& p = params[i];
        v.sqlind = &inNull[i];
        v.sqlscale = 0;
        switch (p.kind) {
            case Param::Null:
                // The low bit marks the type nullable, and an indicator of -1 sends SQL NULL.
                v.sqltype = static_cast<short>(SQL_TEXT | 1);
                v.sqllen = 0;
                inNull[i] = -1;
                v.sqldata = inData[i].data();
                break;
            case Param::Text:
                inData[i] = p.bytes;
                v.sqltype = static_cast<short>(SQL_TEXT | 1);
                v.sqlsubtype = 0;
                v.sqllen = static_cast<short>(p.bytes.size());
                v.sqldata = inData[i].data();
                break;
            case Param::Blob: {
                isc_blob_handle blob = 0;
                gApi.isc_create_blob2(st, &db_, &tr, &blob, &quads[i], 0, nullptr);
                Check(st, "create blob");
                // Writes the bytes as segments of at most 32768, within the unsigned short length;
                // 70000 bytes go as 32768, 32768 and 4464. The blob is created in this statement's
                // transaction, and the parameter sends its id from quads[i].
                for (std::size_t at = 0; at < p.bytes.size(); at += 32768) {
                    const auto n = std::min<std::size_t>(32768, p.bytes.size() - at);
                    gApi.isc_put_segment(st, &blob, static_cast<unsigned short>(n), p.bytes.data() + at);
                    Check(st, "put segment");
                }
                gApi.isc_close_blob(st, &blob);
                Check(st, "close blob");
                v.sqltype = static_cast<short>(SQL_BLOB | 1);
                v.sqllen = sizeof(ISC_QUAD);
                v.sqldata = reinterpret_cast<char*>(&quads[i]);
                break;
            }
            case Param::Int:
                // The value's bytes are copied into inData so the pointer stays valid until
                // execute; Double and Timestamp do the same.
                inData[i].assign(reinterpret_cast<const char*>(&p.i), sizeof p.i);
                v.sqltype = static_cast<short>(SQL_INT64 | 1);
                v.sqllen = 8;
                v.sqldata = inData[i].data();
                break;
            case Param::Double:
                inData[i].assign(reinterpret_cast<const char*>(&p.d), sizeof p.d);
                v.sqltype = static_cast<short>(SQL_DOUBLE | 1);
                v.sqllen = 8;
                v.sqldata = inData[i].data();
                break;
            case Param::Timestamp:
                inData[i].assign(reinterpret_cast<const char*>(&p.ts), sizeof p.ts);
                v.sqltype = static_cast<short>(SQL_TIMESTAMP | 1);
                v.sqllen = sizeof(ISC_TIMESTAMP);
                v.sqldata = inData[i].data();
                break;
        }
    }

    const int columns = out.da->sqld;
    std::vector<std::string> outData(static_cast<std::size_t>(columns));
    std::vector<short> outNull(static_cast<std::size_t>(columns), 0);
    for (int c = 0; c < columns; ++c) {
        XSQLVAR& v = out.da->sqlvar[c];
        // Two bytes beyond sqllen leave room for the length word of a VARYING column. These
        // buffers stay in place across every fetch.
        outData[static_cast<std::size_t>(c)].assign(static_cast<std::size_t>(v.sqllen) + 2, '\0');
        v.sqldata = outData[static_cast<std::size_t>(c)].data();
        v.sqlind = &outNull[static_cast<std::size_t>(c)];
    }

    gApi.isc_dsql_execute(st, &tr, &stmt, 1, params.empty() ? nullptr : in.da);
    Check(st, sql.c_str());

    std::size_t fetched = 0;
    if (columns > 0) {
        for (;;) {
            // A return of 100 means no more rows; any other status is checked before the row is
            // counted.
            const ISC_STATUS rc = gApi.isc_dsql_fetch(st, &stmt, 1, out.da);
            if (rc == 100) break;
            Check(st, "fetch");
            ++fetched;
            if (rows == nullptr) continue;
            Row row;
            for (int c = 0; c < columns; ++c) {
                const XSQLVAR& v = out.da->sqlvar[c];
                Value val;
                // Only a nullable type, flagged by the low bit, has a meaningful indicator, and a
                // negative one means NULL.
                val.null = (v.sqltype & 1) && *v.sqlind < 0;
                if (!val.null) {
                    switch (v.sqltype & ~1) {
                        case SQL_TEXT: val.bytes.assign(v.sqldata, static_cast<std::size_t>(v.sqllen)); break;
                        case SQL_VARYING: {
                            unsigned short len = 0;
                            std::memcpy(&len, v.sqldata, 2);
                            val.bytes.assign(v.sqldata + 2, len);
                            break;
                        }
                        case SQL_SHORT: { int16_t x; std::memcpy(&x, v.sqldata, 2); val.i = x; break; }
                        case SQL_LONG: { int32_t x; std::memcpy(&x, v.sqldata, 4); val.i = x; break; }
                        case SQL_INT64: std::memcpy(&val.i, v.sqldata, 8); break;
                        case SQL_FLOAT: { float x; std::memcpy(&x, v.sqldata, 4); val.d = x; break; }
                        case SQL_DOUBLE: std::memcpy(&val.d, v.sqldata, 8); break;
                        case SQL_TIMESTAMP: std::memcpy(&val.ts, v.sqldata, sizeof val.ts); break;
                        case SQL_BOOLEAN: val.i = static_cast<unsigned char>(v.sqldata[0]); break;
                        case SQL_BLOB: {
                            isc_blob_handle blob = 0;
                            ISC_QUAD id;
                            std::memcpy(&id, v.sqldata, sizeof id);
                            gApi.isc_open_blob2(st, &db_, &tr, &blob, &id, 0, nullptr);
                            Check(st, "open blob");
                            char buf[32768];
                            for (;;) {
                                unsigned short got = 0;
                                const ISC_STATUS r = gApi.isc_get_segment(st, &blob, &got, sizeof buf, buf);
                                // isc_segment means only part of a segment fit the buffer, so
                                // those bytes are kept and reading goes on. isc_segstr_eof ends
                                // the blob, and any other nonzero status throws.
                                if (r != 0 && st[1] != isc_segment) {
                                    if (st[1] == isc_segstr_eof) break;
                                    Check(st, "get segment");
                                }
                                val.bytes.append(buf, got);
                            }
                            gApi.isc_close_blob(st, &blob);
                            break;
                        }
                        default: throw std::runtime_error("column type not handled: " + sql);
                    }
                }
                row.push_back(std::move(val));
            }
            rows->push_back(std::move(row));
        }
    }
    // The statement is dropped and zeroed, and tr is cleared only after the commit check passes,
    // so Cleanup touches neither on success. The result counts fetched rows and is 0 for a
    // statement without columns.
    gApi.isc_dsql_free_statement(st, &stmt, DSQL_drop);
    stmt = 0;
    gApi.isc_commit_transaction(st, &tr);
    Check(st, "commit");
    tr = 0;
    return fetched;
}

}  // namespace zv::udf::sqltest

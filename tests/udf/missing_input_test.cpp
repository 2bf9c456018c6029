// Every exported function, each of its required inputs missing in turn: no work, and
// the result of its family (no text, 0, 0.0, the zero timestamp, nothing written).
#include "exports.h"
#include "fake_blob.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>

namespace zv::udf::test {
namespace {

// Builds a table of the 49 exports, each with its result family, a string of required-input
// letters and a lambda that calls it on the fields of an Args. For each export the test first
// calls it with everything present, then for each required letter takes each way Absences gives of
// spoiling that input, applies it to a fresh Args and checks the family's empty result. Text and
// timestamp results are copied out and freed at once; blob results are judged only by what the
// fake blobs recorded.
const char* const kDoc = "<seans id=\"5\"><film>x</film><count>42</count><t n=\"1\"/></seans>";
const char* const kIns = "<ins/>";
const char* const kPacked = "eJzLSM3JyQcABiwCFQ==";  // "hello"

// The inputs of one call, all present and valid to begin with.
struct Args {
    // The FakeBlob members are declared before the TBlob pointers, so each pointer is taken from
    // an already built blob; an absence may null a pointer or change its record while docBlob and
    // outBlob still record what the call asked of them.
    FakeBlob docBlob{kDoc};
    FakeBlob insBlob{kIns};
    FakeBlob zipBlob{kPacked};
    FakeBlob outBlob;
    TBlob* doc = docBlob.In();
    TBlob* ins = insBlob.In();
    TBlob* zip = zipBlob.In();
    TBlob* out = outBlob.Out();
    const char* sdoc = kDoc;
    const char* sins = kIns;
    const char* path = "seans/count";
    const char* text = kPacked;
    const char* name = "t";
    // Serves both as the integer value of the integer setters and as the index passed to the npath
    // and apath functions.
    int32_t i = 0;
    double f = 1.5;
    TISC_TIMESTAMP ts{15018 + 40305, 0};
};

enum class Family { Text, Int, Double, Timestamp, Blob };

// tsGiven tells a returned timestamp from a null pointer, since the Timestamp family must return a
// value even when an input is missing.
struct Result {
    std::optional<std::string> text;
    int32_t i = 0;
    double d = 0;
    bool tsGiven = false;
    TISC_TIMESTAMP ts{};
};

// Copies the returned text and releases it with std::free, so a null return stays nullopt, which
// is what the Text family expects on a missing input.
Result FromText(char* p) {
    Result r;
    if (p != nullptr) {
        r.text = p;
        std::free(p);
    }
    return r;
}

// Same pattern as FromText: the value is copied before the pointer is freed, and a null return
// leaves tsGiven false.
Result FromTimestamp(TISC_TIMESTAMP* p) {
    Result r;
    if (p != nullptr) {
        r.tsGiven = true;
        r.ts = *p;
        std::free(p);
    }
    return r;
}

struct Export {
    const char* name;
    Family family;
    // Required inputs: D doc blob (4 bytes at least), d doc blob, S doc text, I insert
    // blob (4), i insert text, P path, N element name, T source text, B source blob,
    // b source blob (4), O output blob.
    const char* required;
    std::function<Result(Args&)> call;
};

// Each macro builds a lambda whose parameter is named a, as the expressions in kExports expect;
// BLOB_FN drops the call's return and yields an empty Result, so a blob export is judged by
// a.outBlob alone.
#define TEXT_FN(expr) [](Args& a) { return FromText(expr); }
#define INT_FN(expr) [](Args& a) { Result r; r.i = (expr); return r; }
#define DBL_FN(expr) [](Args& a) { Result r; r.d = (expr); return r; }
#define TS_FN(expr) [](Args& a) { return FromTimestamp(expr); }
#define BLOB_FN(expr) [](Args& a) { (expr); return Result{}; }

// The letters are checked in order; for example xmlbbinsb with DIPO is run with the document,
// insert blob, path and output missing in turn, seven absences in all.
const Export kExports[] = {
    {"xmlbgets", Family::Text, "DP", TEXT_FN(xmlbgets(a.doc, a.path))},
    {"xmlbgeti", Family::Int, "DP", INT_FN(xmlbgeti(a.doc, a.path))},
    {"xmlbgetf", Family::Double, "DP", DBL_FN(xmlbgetf(a.doc, a.path))},
    {"xmlbgetd", Family::Timestamp, "DP", TS_FN(xmlbgetd(a.doc, a.path))},
    {"xmlsgets", Family::Text, "SP", TEXT_FN(xmlsgets(a.sdoc, a.path))},
    {"xmlsgeti", Family::Int, "SP", INT_FN(xmlsgeti(a.sdoc, a.path))},
    {"xmlsgetf", Family::Double, "SP", DBL_FN(xmlsgetf(a.sdoc, a.path))},
    {"xmlsgetd", Family::Timestamp, "SP", TS_FN(xmlsgetd(a.sdoc, a.path))},
    {"xmlbssetb", Family::Blob, "dPO", BLOB_FN(xmlbssetb(a.doc, a.path, "v", a.out))},
    {"xmlbisetb", Family::Blob, "dPO", BLOB_FN(xmlbisetb(a.doc, a.path, &a.i, a.out))},
    {"xmlbfsetb", Family::Blob, "dPO", BLOB_FN(xmlbfsetb(a.doc, a.path, &a.f, a.out))},
    {"xmlbdsetb", Family::Blob, "dPO", BLOB_FN(xmlbdsetb(a.doc, a.path, &a.ts, a.out))},
    {"xmlsssets", Family::Text, "SP", TEXT_FN(xmlsssets(a.sdoc, a.path, "v"))},
    {"xmlsisets", Family::Text, "SP", TEXT_FN(xmlsisets(a.sdoc, a.path, &a.i))},
    {"xmlsfsets", Family::Text, "SP", TEXT_FN(xmlsfsets(a.sdoc, a.path, &a.f))},
    {"xmlsdsets", Family::Text, "SP", TEXT_FN(xmlsdsets(a.sdoc, a.path, &a.ts))},
    {"xmlsssetb", Family::Blob, "SPO", BLOB_FN(xmlsssetb(a.sdoc, a.path, "v", a.out))},
    {"xmlsisetb", Family::Blob, "SPO", BLOB_FN(xmlsisetb(a.sdoc, a.path, &a.i, a.out))},
    {"xmlsfsetb", Family::Blob, "SPO", BLOB_FN(xmlsfsetb(a.sdoc, a.path, &a.f, a.out))},
    {"xmlsdsetb", Family::Blob, "SPO", BLOB_FN(xmlsdsetb(a.sdoc, a.path, &a.ts, a.out))},
    {"xmlbsubb", Family::Blob, "DPO", BLOB_FN(xmlbsubb(a.doc, a.path, a.out))},
    {"xmlbsubs", Family::Text, "DP", TEXT_FN(xmlbsubs(a.doc, a.path))},
    {"xmlssubs", Family::Text, "SP", TEXT_FN(xmlssubs(a.sdoc, a.path))},
    {"xmlbbinsb", Family::Blob, "DIPO", BLOB_FN(xmlbbinsb(a.doc, a.ins, a.path, a.out))},
    {"xmlbsinsb", Family::Blob, "DiPO", BLOB_FN(xmlbsinsb(a.doc, a.sins, a.path, a.out))},
    {"xmlssinsb", Family::Blob, "SiPO", BLOB_FN(xmlssinsb(a.sdoc, a.sins, a.path, a.out))},
    {"xmlbbinss", Family::Text, "DIP", TEXT_FN(xmlbbinss(a.doc, a.ins, a.path))},
    {"xmlbsinss", Family::Text, "DiP", TEXT_FN(xmlbsinss(a.doc, a.sins, a.path))},
    {"xmlssinss", Family::Text, "SiP", TEXT_FN(xmlssinss(a.sdoc, a.sins, a.path))},
    {"xmlbncnt", Family::Int, "DP", INT_FN(xmlbncnt(a.doc, a.path))},
    {"xmlsncnt", Family::Int, "SP", INT_FN(xmlsncnt(a.sdoc, a.path))},
    {"xmlbacnt", Family::Int, "DP", INT_FN(xmlbacnt(a.doc, a.path))},
    {"xmlsacnt", Family::Int, "SP", INT_FN(xmlsacnt(a.sdoc, a.path))},
    {"xmlbnpath", Family::Text, "DP", TEXT_FN(xmlbnpath(a.doc, a.path, &a.i))},
    {"xmlsnpath", Family::Text, "SP", TEXT_FN(xmlsnpath(a.sdoc, a.path, &a.i))},
    {"xmlbapath", Family::Text, "DP", TEXT_FN(xmlbapath(a.doc, a.path, &a.i))},
    {"xmlsapath", Family::Text, "SP", TEXT_FN(xmlsapath(a.sdoc, a.path, &a.i))},
    {"xmlbfind", Family::Text, "DN", TEXT_FN(xmlbfind(a.doc, a.name, "n", "1"))},
    {"xmlsfind", Family::Text, "SN", TEXT_FN(xmlsfind(a.sdoc, a.name, "n", "1"))},
    {"szips", Family::Text, "T", TEXT_FN(szips(a.text))},
    {"bzips", Family::Text, "B", TEXT_FN(bzips(a.zip))},
    {"szipb", Family::Blob, "TO", BLOB_FN(szipb(a.text, a.out))},
    {"bzipb", Family::Blob, "BO", BLOB_FN(bzipb(a.zip, a.out))},
    {"sunzips", Family::Text, "T", TEXT_FN(sunzips(a.text))},
    {"bunzips", Family::Text, "B", TEXT_FN(bunzips(a.zip))},
    {"sunzipb", Family::Blob, "TO", BLOB_FN(sunzipb(a.text, a.out))},
    {"bunzipb", Family::Blob, "BO", BLOB_FN(bunzipb(a.zip, a.out))},
    {"b2s", Family::Text, "b", TEXT_FN(b2s(a.zip))},
    {"s2b", Family::Blob, "O", BLOB_FN(s2b(a.text, a.out))},
};

// The ways one input can be missing.
std::vector<std::pair<std::string, std::function<void(Args&)>>> Absences(char input) {
    // Changes the record the pointer refers to, not the pointer, so the call still receives a
    // record but with a cleared handle.
    auto zeroHandle = [](TBlob*& rec) { rec->BlobHandle = nullptr; };
    auto threeBytes = [](TBlob*& rec) { rec->TotalSize = 3; };
    // Returns a pointer to the Args member holding that blob; B and b fall to the default and both
    // mean zip.
    auto blobOf = [](char c) -> TBlob* Args::* {
        switch (c) {
            case 'D': case 'd': return &Args::doc;
            case 'I': return &Args::ins;
            case 'O': return &Args::out;
            default: return &Args::zip;
        }
    };
    switch (input) {
        // Only the letters with a minimum size also get the three-byte case.
        case 'D': case 'I': case 'b': {
            auto m = blobOf(input);
            return {{"zero handle", [=](Args& a) { zeroHandle(a.*m); }},
                    {"no record", [=](Args& a) { a.*m = nullptr; }},
                    {"three bytes", [=](Args& a) { threeBytes(a.*m); }}};
        }
        // These blobs have no size rule, so only the cleared handle and the absent record are
        // tried.
        case 'd': case 'B': case 'O': {
            auto m = blobOf(input);
            return {{"zero handle", [=](Args& a) { zeroHandle(a.*m); }},
                    {"no record", [=](Args& a) { a.*m = nullptr; }}};
        }
        case 'S': return {{"null text", [](Args& a) { a.sdoc = nullptr; }}};
        case 'i': return {{"null text", [](Args& a) { a.sins = nullptr; }}};
        case 'P': return {{"null text", [](Args& a) { a.path = nullptr; }}};
        case 'N': return {{"null text", [](Args& a) { a.name = nullptr; }}};
        case 'T': return {{"null text", [](Args& a) { a.text = nullptr; }}};
    }
    // A letter not listed here yields no absences, so it would be tested by nothing.
    return {};
}

TEST(MissingInput, EveryExportGivesItsFamilysResult) {
    // Keeps the table in step with the expected count of exports, so a dropped row fails the test.
    ASSERT_EQ(std::size(kExports), 49u);
    for (const auto& e : kExports) {
        // With everything present the call does its work, so the table is not vacuous.
        {
            Args a;
            const Result r = e.call(a);
            // Only the text and blob families are checked here; integer, double and timestamp
            // values are not.
            if (e.family == Family::Text) {
                EXPECT_TRUE(r.text.has_value()) << e.name;
            }
            if (e.family == Family::Blob) {
                EXPECT_FALSE(a.outBlob.writes.empty()) << e.name;
            }
        }
        for (const char* in = e.required; *in != '\0'; ++in) {
            for (const auto& [how, apply] : Absences(*in)) {
                // Names each failure, for example "xmlbgets: input P missing (null text)".
                SCOPED_TRACE(std::string(e.name) + ": input " + *in + " missing (" + how + ")");
                Args a;
                apply(a);
                // Taken just before the call so that the comparison below counts only writes made
                // by this call.
                const int stray = FakeBlob::StrayWrites();
                const Result r = e.call(a);
                switch (e.family) {
                    case Family::Text: EXPECT_FALSE(r.text.has_value()); break;
                    case Family::Int: EXPECT_EQ(r.i, 0); break;
                    case Family::Double: EXPECT_EQ(r.d, 0.0); break;
                    case Family::Timestamp:
                        ASSERT_TRUE(r.tsGiven);
                        // Expected date part 15018 with time 0 whenever an input is missing.
                        EXPECT_EQ(r.ts.timestamp_date, 15018);
                        EXPECT_EQ(r.ts.timestamp_time, 0u);
                        break;
                    case Family::Blob:
                        EXPECT_TRUE(a.outBlob.writes.empty());
                        EXPECT_EQ(FakeBlob::StrayWrites(), stray);
                        // The server reads a cleared handle as SQL NULL.
                        if (a.out != nullptr) {
                            EXPECT_EQ(a.out->BlobHandle, nullptr);
                        }
                        break;
                }
                // Nothing was read from a blob that counts as missing.
                if (*in == 'D' || *in == 'd') {
                    EXPECT_TRUE(a.docBlob.requests.empty());
                }
            }
        }
    }
}

}  // namespace
}  // namespace zv::udf::test

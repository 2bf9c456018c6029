// What an ordinary SQL statement must not be able to do through the XML
// functions: take the server's memory, write markup through a path, write a
// document the library then refuses to read, or empty a stored document.
#include "exports.h"
#include "fake_blob.h"
#include "results.h"
#include "text_result.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace zv::udf::test {
namespace {


std::string Repeat(std::string_view piece, std::size_t bytes) {
    std::string s;
    s.reserve(bytes + piece.size());
    while (s.size() < bytes) s += piece;
    return s;
}

const std::string kDecl = "<?xml version=\"1.0\" encoding=\"windows-1251\" ?>";

TEST(MemoryBound, A16MiBDocumentOfTinyNodesIsRefused) {
    // About 3.3 million elements and as many texts: over a gigabyte as a tree.
    const std::string doc = "<r>" + Repeat("x<a/>", (16u << 20) - 16) + "</r>";
    FakeBlob in(doc);
    EXPECT_EQ(Take(xmlbgets(in.In(), "r/a")), "XML document is too large");
    EXPECT_EQ(xmlbncnt(in.In(), "r"), 0);
    FakeBlob out;
    TBlob* rec = out.Out();
    xmlbssetb(in.In(), "r/a", "v", rec);
    EXPECT_TRUE(out.writes.empty());
    EXPECT_EQ(rec->BlobHandle, nullptr);
}

TEST(MemoryBound, A16MiBDocumentOfRowsWorks) {
    const std::string row = "<row id=\"1234567\" film=\"Film\" hall=\"2\" price=\"250,00\">sold</row>";
    const std::string doc = kDecl + "<r>" + Repeat(row, (16u << 20) - 200) + "<last>end</last></r>";
    FakeBlob in(doc);
    EXPECT_EQ(Take(xmlbgets(in.In(), "r/last")), "end");
    const int rows = static_cast<int>((doc.size() - kDecl.size()) / row.size());
    EXPECT_EQ(xmlbncnt(in.In(), "r"), rows + 1);
    FakeBlob out;
    xmlbssetb(in.In(), "r/last", "END", out.Out());
    EXPECT_EQ(out.Written().size(), doc.size());
    // Half of it inserted into itself: two trees in one call.
    const std::string half = kDecl + "<r>" + Repeat(row, (8u << 20) - 200) + "<last>end</last></r>";
    FakeBlob halfIn(half);
    FakeBlob ins(half);
    FakeBlob both;
    xmlbbinsb(halfIn.In(), ins.In(), "r/last", both.Out());
    EXPECT_EQ(both.Written().size(), 2 * half.size());
}

// The largest input of the ordinary shape, one element per field: its tree
// takes some 17 bytes a byte, which a call may hold.
TEST(MemoryBound, A16MiBDocumentOfFieldsWorks) {
    const std::string row = "<row><id>1234567</id><name>Film name</name><sum>250,00</sum><date>01.02.2026</date></row>";
    std::string doc = "<doc>" + Repeat(row, 16777056 - 200) + "<last>end</last></doc>";
    doc.insert(doc.size() - 22, "<p>" + std::string(16777056 - doc.size() - 7, 'x') + "</p>");
    ASSERT_EQ(doc.size(), 16777056u);
    const int rows = static_cast<int>(16777056 - 200 + row.size() - 1) / static_cast<int>(row.size());
    FakeBlob in(doc);
    EXPECT_EQ(Take(xmlbgets(in.In(), "doc/last")), "end");
    EXPECT_EQ(xmlbncnt(in.In(), "doc"), rows + 2);
    FakeBlob set;
    xmlbssetb(in.In(), "doc/last", "v", set.Out());
    EXPECT_EQ(set.Written().size(), doc.size() - 2);
    FakeBlob sub;
    xmlbsubb(in.In(), "doc", sub.Out());
    EXPECT_TRUE(sub.Written() == doc);
    EXPECT_EQ(ProcessMemoryBudget().Used(), 0u);
}

// The marks counted in a document are its "<" and "=" bytes alone: Windows-1251
// letters above 0x7F (0xBC and 0xBD among them, which differ from "<" and "="
// in their top bit only) are not, wherever they stand in an 8-byte block.
TEST(CallEstimate, MarksAreTheLessThanAndEqualsBytesAlone) {
    std::string everyHighByte;
    for (int c = 0x80; c <= 0xFF; ++c) everyHighByte += static_cast<char>(c);
    const std::string cases[] = {
        "",
        "<a b=\"1\">x</a>",
        "<r><a x='1' y='2'/><b>3</b></r>" + std::string(5, '='),
        everyHighByte,
        "<a>" + everyHighByte + "</a>" + everyHighByte.substr(0, 13) + "<b c=\"\xBC\xBD\"/>",
        std::string(37, '\xBC') + "<" + std::string(19, '\xBD') + "=",
        "\xBC\xBD<=\xBC\xBD<=\xBC",
    };
    for (const std::string& text : cases) {
        // Every start within a block, and every tail.
        for (std::size_t from = 0; from < std::min<std::size_t>(text.size() + 1, 9); ++from) {
            const std::string_view part = std::string_view(text).substr(from);
            const auto marks = static_cast<std::size_t>(std::count(part.begin(), part.end(), '<') +
                                                        std::count(part.begin(), part.end(), '='));
            EXPECT_EQ(TextMarks(part).marks, marks) << testing::PrintToString(std::string(part));
            EXPECT_EQ(TextMarks(part).bytes, part.size());
        }
    }
}

// A set on a 400 KB document of rows, in ASCII and in Windows-1251 letters
// (0xBC and 0xBD among them), taken as it writes its result: it started once,
// its estimate once the document was read is the same for both texts and
// within twice the most it held, and what it reserved and held are bounded
// by the bytes of its document.
TEST(CallEstimate, ASetReservesWhatItsDocumentNeeds) {
    std::string letters;
    for (int i = 0; i < 24; ++i) letters += "\xBC\xBD";
    for (int c = 0xC0; c < 0xD0; ++c) letters += static_cast<char>(c);
    struct TFigures {
        std::size_t need = 0, reserved = 0, peak = 0, starts = 0;
    } figures[2];
    const std::string texts[2] = {std::string(letters.size(), 'x'), letters};
    std::size_t bytes = 0;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::string row = "<row><name>" + texts[i] + "</name><sum>250,00</sum></row>";
        const std::string doc = "<doc>" + Repeat(row, 400u << 10) + "<last>end</last></doc>";
        bytes = doc.size();
        FakeBlob in(doc);
        FakeBlob out;
        TFigures& f = figures[i];
        out.onWrite = [&] {
            TXMLMemoryBound* bound = TXMLMemoryBound::Current();
            f = {bound->Turn().Need, bound->Reserved(), bound->SharedPeak(), bound->Turn().Starts};
        };
        xmlbssetb(in.In(), "doc/last", "set", out.Out());
        ASSERT_EQ(out.Written().size(), doc.size());
        EXPECT_EQ(f.starts, 1u);
        EXPECT_LE(f.need, 2 * f.peak);
        EXPECT_LE(f.reserved, 40 * bytes);
        EXPECT_LE(f.peak, 20 * bytes);
    }
    EXPECT_EQ(figures[1].need, figures[0].need);
    EXPECT_EQ(figures[1].reserved, figures[0].reserved);
}

TEST(BlobResults, AFailedSetIsNullNotAnEmptyDocument) {
    const std::string doc = "<a><b>1</b></a>";
    for (const char* path : {"a/b[1x]", "a/b c", "a/b[99999]"}) {
        FakeBlob in(doc);
        FakeBlob out;
        TBlob* rec = out.Out();
        xmlbssetb(in.In(), path, "v", rec);
        EXPECT_TRUE(out.writes.empty()) << path;
        EXPECT_EQ(rec->BlobHandle, nullptr) << path;
    }
    // No node to cut out: nothing written, NULL.
    FakeBlob in(doc);
    FakeBlob out;
    TBlob* rec = out.Out();
    xmlbsubb(in.In(), "a/none", rec);
    EXPECT_EQ(rec->BlobHandle, nullptr);
}

TEST(RootStep, ANameFromThePathIsChecked) {
    EXPECT_EQ(Take(xmlsssets("", "r><x>[last()]/y", "v")), "'r><x>[last()]' is not a valid XML name");
    EXPECT_EQ(Take(xmlsssets("", "r x", "v")), "'r x' is not a valid XML name");
    FakeBlob out;
    TBlob* rec = out.Out();
    xmlsssetb("", "r><x>[last()]/y", "v", rec);
    EXPECT_EQ(rec->BlobHandle, nullptr);
    // A name is taken as it was.
    EXPECT_EQ(Take(xmlsssets("", "r/y", "v")), kDecl + "<r><y>v</y></r>");
    EXPECT_EQ(Take(xmlsssets("", "seans", "v")), kDecl + "<seans>v</seans>");
    // A path that begins with "/" still gets the reader's own message.
    EXPECT_EQ(Take(xmlsssets("", "/y", "v")).value_or("").rfind("Tag name expected: ", 0), 0u);
}

std::string Chain(int levels, std::string_view inner = {}) {
    std::string s;
    for (int i = 0; i < levels; ++i) s += "<e>";
    s += inner;
    for (int i = 0; i < levels; ++i) s += "</e>";
    return s;
}

std::string DeepestPath(int levels) {
    std::string path = "e";
    for (int i = 1; i < levels; ++i) path += "/e";
    return path;
}

TEST(Nesting, AnInsertThatWouldBeUnreadableIsRefused) {
    const std::string doc = Chain(300);
    const std::string path = DeepestPath(300);
    // 300 + 212 levels still read back.
    const auto fits = Take(xmlssinss(doc.c_str(), Chain(212).c_str(), path.c_str()));
    ASSERT_TRUE(fits);
    EXPECT_EQ(xmlsncnt(fits->c_str(), DeepestPath(511).c_str()), 1);
    EXPECT_EQ(xmlsncnt(fits->c_str(), DeepestPath(512).c_str()), 0);
    // One more level: no text, no blob.
    EXPECT_FALSE(Take(xmlssinss(doc.c_str(), Chain(213).c_str(), path.c_str())));
    FakeBlob in(doc);
    FakeBlob ins(Chain(300));
    FakeBlob out;
    TBlob* rec = out.Out();
    xmlbbinsb(in.In(), ins.In(), path.c_str(), rec);
    EXPECT_TRUE(out.writes.empty());
    EXPECT_EQ(rec->BlobHandle, nullptr);
    // A set that would go deeper says so.
    EXPECT_EQ(Take(xmlsssets(doc.c_str(), (path + DeepestPath(213).insert(0, "/")).c_str(), "v")),
              "XML nesting is deeper than 512 levels");
}

TEST(ProcessBudget, ItsSizeComesFromTheEnvironment) {
    const std::size_t mib = std::size_t{1} << 20;
    const struct {
        const char* value;
        std::size_t bytes;
    } cases[] = {
        {nullptr, 1024 * mib}, {"", 1024 * mib},    {"512", 512 * mib},    {"1", mib},
        {"4096", 4096 * mib},  {"0", 1024 * mib},   {"-5", 1024 * mib},    {"1.5", 1024 * mib},
        {" 512", 1024 * mib},  {"512M", 1024 * mib}, {"99999999999999999999", 1024 * mib},
        {"-1", 1024 * mib},    {"abc", 1024 * mib},  {"1e3", 1024 * mib},  {"2048MiB", 1024 * mib},
        {"512 ", 1024 * mib},  {"+512", 1024 * mib}, {"0512", 512 * mib},
        // The largest number read, and one more.
        {"1073741824", std::size_t{1} << 50}, {"1073741825", 1024 * mib},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MemoryBudgetBytes(c.value), c.bytes) << (c.value ? c.value : "(none)");
}

// Calls that end well and calls that fail on the way all give the process's
// budget back; a call that finds it taken fails as too large.
TEST(ProcessBudget, CallsTakeItAndGiveItBack) {
    TXMLMemoryBudget& budget = ProcessMemoryBudget();
    ASSERT_EQ(budget.Limit(), std::size_t{1} << 30);
    const std::string doc = "<r>" + Repeat("<a>1</a>", 1u << 20) + "</r>";
    FakeBlob in(doc);
    FakeBlob out;
    xmlbssetb(in.In(), "r/a", "2", out.Out());
    EXPECT_EQ(out.Written().size(), doc.size());
    EXPECT_EQ(budget.Used(), 0u);
    for (const char* path : {"r/a[1x]", "r/1b", "r/b c"}) {
        FakeBlob again(doc);
        FakeBlob none;
        xmlbssetb(again.In(), path, "v", none.Out());
        EXPECT_TRUE(none.writes.empty()) << path;
        EXPECT_EQ(budget.Used(), 0u) << path;
    }
    EXPECT_EQ(Take(xmlbgets(FakeBlob(doc + "<").In(), "r/a")), "1");
    EXPECT_EQ(budget.Used(), 0u);

    // Other calls hold all but 1 MiB: the document does not fit, a small one does.
    ASSERT_TRUE(budget.TryTake(budget.Limit() - (1u << 20)));
    FakeBlob big(doc);
    EXPECT_EQ(Take(xmlbgets(big.In(), "r/a")), "XML document is too large");
    FakeBlob none;
    TBlob* rec = none.Out();
    xmlbssetb(big.In(), "r/a", "2", rec);
    EXPECT_EQ(rec->BlobHandle, nullptr);
    EXPECT_EQ(Take(xmlsgets("<r><a>1</a></r>", "r/a")), "1");
    budget.Give(budget.Limit() - (1u << 20));
    EXPECT_EQ(budget.Used(), 0u);
}

// The process ends while a call waits for memory (a server that stops): the
// exit is not held up until the wait runs out, and the waiting call is
// refused rather than left on a budget that is gone.
TEST(ProcessBudget, AProcessEndsAtOnceWhileACallWaits) {
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        TXMLMemoryBudget& budget = ProcessMemoryBudget();
        // A running call holds all a call may, the part kept for small calls
        // is taken too; a get waits for it.
        if (!budget.TryTake(budget.Kept())) std::exit(4);
        std::thread([&] {
            TXMLMemoryBound b(kXMLMaxCallMemory, &budget, budget.CallLimit());
            for (;;) pause();
        }).detach();
        while (budget.Running() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::thread([] { Take(xmlsgets("<r><a>1</a></r>", "r/a")); }).detach();
        for (int i = 0; i < 10000 && budget.Waiting() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::exit(budget.Waiting() == 1 ? 0 : 3);
    }
    // Far sooner than the 60 s a wait may last.
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 200 && !ended; ++i) {
        ended = waitpid(child, &status, WNOHANG) == child;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    ASSERT_TRUE(ended) << "the process did not end while a call waited for memory";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the call did not wait";
}

}  // namespace
}  // namespace zv::udf::test

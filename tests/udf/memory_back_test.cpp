// The memory of calls on many threads goes back to the system when they end:
// the allocator would keep it in one pool per thread.
#include "exports.h"
#include "fake_blob.h"
#include "results.h"
#include "process_memory.h"
#include "text_result.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace zv::udf::test {
namespace {

TEST(MemoryBack, CallsOnManyThreadsGiveTheirBuffersBack) {
    const std::string row = "<row><id>1234567</id><name>Film name</name><sum>250,00</sum></row>";
    std::string doc = "<doc>";
    while (doc.size() < (6u << 20)) doc += row;
    // Read whole, parsed almost to the end, and refused there.
    const std::string broken = doc + "<last>end</lost></doc>";
    const std::string packed = "<z>" + std::string(2u << 20, 'x') + "</z>";
    // The documents are in place before: only the calls count.
    std::vector<FakeBlob> docs, zs;
    for (int t = 0; t < 8; ++t) {
        docs.emplace_back(t % 2 ? broken : doc);
        zs.emplace_back(packed);
    }
    const long before = StatusMiB("VmRSS:");
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 3; ++i) {
                // Documents read in growing pieces, as when the claimed size is short.
                FakeBlob& in = docs[t];
                in.claimedSize = 1000 * (t + 1);
                const std::string got = Take(xmlbgets(in.In(), "doc/row/id")).value_or("");
                if (t % 2)
                    EXPECT_EQ(got.rfind("Tag order error", 0), 0u) << got.substr(0, 60);
                else
                    EXPECT_EQ(got, "1234567");
                EXPECT_EQ(Take(xmlbsubs(zs[t].In(), "z/y")), std::nullopt);
            }
        });
    for (auto& t : threads) t.join();
    const long after = StatusMiB("VmRSS:");
    std::printf("resident memory: %ld MiB before the calls, %ld MiB after\n", before, after);
    EXPECT_LE(after, before + 16);
    EXPECT_EQ(ProcessMemoryBudget().Used(), 0u);
}

}  // namespace
}  // namespace zv::udf::test

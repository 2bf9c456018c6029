/*
 * Runs all tests, then shuts the shared embedded engine down once through a global environment
 * after the last test.
 */
#include "fb_harness.h"

#include <gtest/gtest.h>

namespace {
class EngineEnvironment : public ::testing::Environment {
public:
    void TearDown() override { zv::udf::sqltest::FirebirdRoot::Shutdown(); }
};
}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new EngineEnvironment);
    return RUN_ALL_TESTS();
}

// The runner's unit tests. Tests of child-process execution start this same
// executable again, so main() first hands such a child its test.

#include <gtest/gtest.h>

#include "child_registry.hpp"
#include "execution/test_process_entry.hpp"

int main(int argc, char** argv) {
    if (const auto status = vctest::run_requested_child_test(vctest::testing::child_registry())) {
        return *status;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

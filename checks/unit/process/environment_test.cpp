/*
 * Checks which "NAME=value" entries an Environment yields, and in what order. Each table row
 * builds one from base entries, applies a change and compares the whole list, so a wrong position
 * fails as much as a wrong value. A separate test compares the inherited environment with the
 * variables of the running process.
 */
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include <vc_process/environment.hpp>

namespace vc_process::testing {
namespace {

using Entries = std::vector<std::string>;

// The change is a callable, so one row can chain several calls on the same Environment before its
// entries are read.
struct EnvironmentCase {
    std::string_view name;
    Entries base;
    std::function<void(Environment&)> change;
    Entries expected;
};

class EnvironmentBuilds : public ::testing::TestWithParam<EnvironmentCase> {};

TEST_P(EnvironmentBuilds, TheEntriesAChildGets) {
    Environment environment(GetParam().base);
    GetParam().change(environment);
    EXPECT_EQ(environment.entries(), GetParam().expected);
}

// For rows that test what construction alone does to the base entries.
const auto kUnchanged = [](Environment&) {};

// In the remove_prefixed row only VCTEST_THREADS goes: VCTESTS lacks the underscore of the prefix,
// and X has the prefix in its value, not in its name.
INSTANTIATE_TEST_SUITE_P(
    Cases, EnvironmentBuilds,
    ::testing::Values(
        EnvironmentCase{"order_kept", {"B=2", "A=1", "C="}, kUnchanged, {"B=2", "A=1", "C="}},
        EnvironmentCase{"first_of_a_name_stays", {"A=1", "B=2", "A=3"}, kUnchanged, {"A=1", "B=2"}},
        EnvironmentCase{
            "entry_without_equals_dropped", {"A=1", "junk", "B=2"}, kUnchanged, {"A=1", "B=2"}},
        EnvironmentCase{"set_replaces_and_goes_last",
                        {"A=1", "B=2"},
                        [](Environment& e) { e.set("A", "9"); },
                        {"B=2", "A=9"}},
        EnvironmentCase{"set_twice_keeps_the_last",
                        {"A=1"},
                        [](Environment& e) { e.set("N", "one").set("N", "two"); },
                        {"A=1", "N=two"}},
        EnvironmentCase{"set_value_with_equals",
                        {},
                        [](Environment& e) { e.set("A", "b=c").set("B", ""); },
                        {"A=b=c", "B="}},
        EnvironmentCase{"remove_by_whole_name",
                        {"A=1", "AB=2", "A_B=3"},
                        [](Environment& e) { e.remove("A").remove("MISSING"); },
                        {"AB=2", "A_B=3"}},
        EnvironmentCase{"remove_by_name_not_value",
                        {"A=B", "B=A"},
                        [](Environment& e) { e.remove("B"); },
                        {"A=B"}},
        EnvironmentCase{"remove_prefixed",
                        {"VCTEST_THREADS=2", "VCTESTS=1", "PATH=/bin", "X=VCTEST_"},
                        [](Environment& e) { e.remove_prefixed("VCTEST_"); },
                        {"VCTESTS=1", "PATH=/bin", "X=VCTEST_"}},
        EnvironmentCase{
            "apply_in_name_order",
            {"A=1", "B=2", "D=4"},
            [](Environment& e) {
                // A is removed, B is replaced and so moves behind the untouched D, C is added
                // after B although it is listed first, and removing the absent E does nothing.
                e.apply({{"C", "6"}, {"A", std::nullopt}, {"B", "5"}, {"E", std::nullopt}});
            },
            {"D=4", "B=5", "C=6"}}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(Environment, InheritedIsThisProcessesEnvironment) {
    ::setenv("VC_PROCESS_ENVIRONMENT_TEST", "inherited value", 1);
    // The entries are taken while the variable is set and kept as strings of their own, so it can
    // be unset before any assertion and does not leak into later tests.
    const Entries entries = Environment::inherited().entries();
    ::unsetenv("VC_PROCESS_ENVIRONMENT_TEST");
    // Counting to exactly one catches a duplicate entry as well as a missing one.
    EXPECT_EQ(
        std::count(entries.begin(), entries.end(), "VC_PROCESS_ENVIRONMENT_TEST=inherited value"),
        1);
    const char* path = std::getenv("PATH");
    // Must stop the test here, because appending a null pointer to a string below would be
    // undefined.
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::count(entries.begin(), entries.end(), std::string("PATH=") + path), 1);
}

}  // namespace
}  // namespace vc_process::testing

/*
 * Checks which tests select_tests keeps from a small fixed registry, which of them it marks as
 * ignored and in what order it returns them. names() flattens a selection to strings, adding "(i)"
 * to a test the selection marks as ignored, so one vector comparison covers membership, order and
 * mark together. The table cases start from a default SelectionRules and change only the rules
 * under test. The shuffle and partition tests have no fixed order to expect for most runs, so they
 * compare selections with each other or with the default one.
 */
#include "selection/selection.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_tests.hpp"

namespace vctest {
namespace {

using testing::fake_test;

TestDescriptor ignored_test(std::string_view name) {
    TestDescriptor test = fake_test(name);
    test.ignored = true;
    return test;
}

// Sets the mode alone; a mode other than the default is what exclude_expected_failures goes by,
// which is why zeta is missing from that case's result.
TestDescriptor expected_to_fail(std::string_view name) {
    TestDescriptor test = fake_test(name);
    test.expected_failure.mode = ExpectedFailure::Mode::any;
    return test;
}

// The names overlap: "sentinel" is a whole name and also part of two others, and "eta" is in both
// "beta" and "zeta". Substring and exact rules therefore give different results on the same
// registry.
const TestDescriptor alpha = fake_test("alpha_sentinel");
const TestDescriptor beta = fake_test("beta");
const TestDescriptor gamma = ignored_test("gamma_sentinel");
const TestDescriptor sentinel = fake_test("sentinel");
const TestDescriptor zeta = expected_to_fail("zeta");
// Deliberately out of name order: the selection orders by name.
const std::array<const TestDescriptor*, 5> registry{&sentinel, &alpha, &zeta, &beta, &gamma};

// The mark comes from the selection, not from the descriptor: with IgnoredTests::include,
// gamma_sentinel is listed without "(i)" although its descriptor stays ignored.
std::vector<std::string> names(const std::vector<SelectedTest>& selected) {
    std::vector<std::string> out;
    for (const SelectedTest& test : selected) {
        out.emplace_back(std::string(test.test->name) + (test.ignored ? "(i)" : ""));
    }
    return out;
}

struct SelectionCase {
    std::string label;
    SelectionRules rules;
    std::vector<std::string> expected;
};

class Selection : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(Selection, KeepsExactlyTheExpectedTestsInNameOrder) {
    EXPECT_EQ(names(select_tests(registry, GetParam().rules)), GetParam().expected);
}

// One exact flag governs both lists: in "skip_exact" the skip "sentinel" removes that one test and
// leaves alpha_sentinel and gamma_sentinel in.
SelectionRules with(std::vector<std::string> filters, std::vector<std::string> skip = {},
                    bool exact = false) {
    SelectionRules rules;
    rules.filters = std::move(filters);
    rules.skip = std::move(skip);
    rules.exact = exact;
    return rules;
}

SelectionRules with_ignored(IgnoredTests ignored) {
    SelectionRules rules;
    rules.ignored = ignored;
    return rules;
}

SelectionRules excluding_expected_failures() {
    SelectionRules rules;
    rules.exclude_expected_failures = true;
    return rules;
}

// This rule marks tests rather than dropping them: the case expects all five names, each with
// "(i)".
SelectionRules benchmarks_only() {
    SelectionRules rules;
    rules.benchmarks_only = true;
    return rules;
}

// In "skip_several", "alpha" removes alpha_sentinel and "eta" removes beta and zeta, which leaves
// gamma_sentinel and sentinel. Where a test matches both lists, skip wins: "filter_then_skip"
// loses alpha_sentinel.
INSTANTIATE_TEST_SUITE_P(
    Rules, Selection,
    ::testing::Values(
        SelectionCase{
            "all", {}, {"alpha_sentinel", "beta", "gamma_sentinel(i)", "sentinel", "zeta"}},
        SelectionCase{
            "substring", with({"sentinel"}), {"alpha_sentinel", "gamma_sentinel(i)", "sentinel"}},
        SelectionCase{"exact", with({"sentinel"}, {}, true), {"sentinel"}},
        SelectionCase{"exact_partial_matches_nothing", with({"sent"}, {}, true), {}},
        SelectionCase{"any_of_several", with({"beta", "zeta"}), {"beta", "zeta"}},
        SelectionCase{"no_match", with({"nothing"}), {}},
        SelectionCase{"skip", with({}, {"sentinel"}), {"beta", "zeta"}},
        SelectionCase{
            "skip_several", with({}, {"alpha", "eta"}), {"gamma_sentinel(i)", "sentinel"}},
        SelectionCase{"skip_exact",
                      with({}, {"sentinel"}, true),
                      {"alpha_sentinel", "beta", "gamma_sentinel(i)", "zeta"}},
        SelectionCase{
            "filter_then_skip", with({"sentinel"}, {"alpha"}), {"gamma_sentinel(i)", "sentinel"}},
        SelectionCase{"include_ignored",
                      with_ignored(IgnoredTests::include),
                      {"alpha_sentinel", "beta", "gamma_sentinel", "sentinel", "zeta"}},
        SelectionCase{"only_ignored", with_ignored(IgnoredTests::only), {"gamma_sentinel"}},
        SelectionCase{"exclude_expected_failures",
                      excluding_expected_failures(),
                      {"alpha_sentinel", "beta", "gamma_sentinel(i)", "sentinel"}},
        SelectionCase{
            "benchmarks_only",
            benchmarks_only(),
            {"alpha_sentinel(i)", "beta(i)", "gamma_sentinel(i)", "sentinel(i)", "zeta(i)"}}),
    [](const ::testing::TestParamInfo<SelectionCase>& param_info) {
        // gtest makes the label part of the test name, so labels must be unique and hold letters,
        // digits and underscores alone.
        return param_info.param.label;
    });

TEST(Shuffle, ASeedGivesTheSameOrderEveryTime) {
    SelectionRules rules;
    rules.shuffle_seed = 7;
    const auto first = names(select_tests(registry, rules));
    EXPECT_EQ(first, names(select_tests(registry, rules)));
    // Sorting undoes the shuffle, so equality with the default selection shows that no test was
    // lost or repeated.
    std::vector<std::string> sorted = first;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, names(select_tests(registry, SelectionRules{})));
}

TEST(Shuffle, DifferentSeedsGiveDifferentOrders) {
    std::set<std::vector<std::string>> orders;
    for (std::uint64_t seed = 0; seed < 20; ++seed) {
        SelectionRules rules;
        rules.shuffle_seed = seed;
        orders.insert(names(select_tests(registry, rules)));
    }
    // Five tests have 120 orders, and two seeds may share one, so the check asks for at least six
    // distinct orders from 20 seeds instead of 20.
    EXPECT_GT(orders.size(), 5u);
}

// The shares of a partition are disjoint, together hold the whole selection,
// differ in size by one at most and are the same on every run.
TEST(Selection, PartitionSharesSplitTheSelectionOnce) {
    const auto whole = names(select_tests(registry, SelectionRules{}));
    // Six shares of five tests leave at least one share empty, which the size rule still allows:
    // sizes 1 and 0 differ by one.
    for (std::size_t count = 1; count <= 6; ++count) {
        std::vector<std::string> together;
        // Both start at the far end of their range, so the first share sets them. As count is at
        // least 1, largest cannot end below smallest and the unsigned subtraction cannot wrap.
        std::size_t smallest = whole.size();
        std::size_t largest = 0;
        for (std::size_t index = 0; index < count; ++index) {
            SelectionRules rules;
            rules.partition = Partition{index, count};
            const auto share = names(select_tests(registry, rules));
            EXPECT_EQ(share, names(select_tests(registry, rules)));
            together.insert(together.end(), share.begin(), share.end());
            smallest = std::min(smallest, share.size());
            largest = std::max(largest, share.size());
        }
        std::sort(together.begin(), together.end());
        EXPECT_EQ(together, whole) << count << " shares";
        EXPECT_LE(largest - smallest, 1u) << count << " shares";
    }
}

TEST(Selection, APartitionSplitsWhatTheFiltersKept) {
    SelectionRules rules;
    rules.filters = {"sentinel"};
    // The index counts from zero, so this is the second of two shares. The filter leaves three
    // tests, and this share holds just the middle one by name.
    rules.partition = Partition{1, 2};
    EXPECT_EQ(names(select_tests(registry, rules)),
              (std::vector<std::string>{"gamma_sentinel(i)"}));
}

}  // namespace
}  // namespace vctest

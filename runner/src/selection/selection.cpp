/*
 * Narrows the registry to the tests of this run and puts them in order. Each test passes a chain
 * of rules, then the survivors are sorted, split and shuffled, in that order. The split relies on
 * the sorted order, so that separate runs agree on the shares whatever their seeds.
 */
#include "selection/selection.hpp"

#include <algorithm>
#include <string_view>

#include "selection/shuffle.hpp"

namespace vctest {
namespace {

bool matches(std::string_view name, const std::string& pattern, bool exact) {
    // Without exact, an empty pattern matches every name.
    return exact ? name == pattern : name.find(pattern) != std::string_view::npos;
}

bool matches_any(std::string_view name, const std::vector<std::string>& patterns, bool exact) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const std::string& pattern) { return matches(name, pattern, exact); });
}

}  // namespace

std::vector<SelectedTest> select_tests(Registry registry, const SelectionRules& rules) {
    std::vector<SelectedTest> selected;
    for (const TestDescriptor* test : registry) {
        // An empty filter list lets every test through, which needs its own check because
        // matches_any() is false for an empty list.
        if (!rules.filters.empty() && !matches_any(test->name, rules.filters, rules.exact)) {
            continue;
        }
        if (matches_any(test->name, rules.skip, rules.exact)) {
            continue;
        }
        if (rules.exclude_expected_failures &&
            test->expected_failure.mode != ExpectedFailure::Mode::none) {
            continue;
        }
        if (rules.ignored == IgnoredTests::only && !test->ignored) {
            continue;
        }
        const bool reported_as_ignored =
            rules.benchmarks_only ||
            (test->ignored && rules.ignored == IgnoredTests::report_as_ignored);
        selected.push_back(SelectedTest{test, reported_as_ignored});
    }
    // Stable, so tests with equal names keep their registry order.
    std::stable_sort(
        selected.begin(), selected.end(),
        [](const SelectedTest& a, const SelectedTest& b) { return a.test->name < b.test->name; });
    if (rules.partition) {
        // By position in name order: the shares differ in size by one at most,
        // and the same selection always splits the same way.
        std::vector<SelectedTest> share;
        // With 7 tests and count 3, index 1 takes positions 1 and 4; an index past the end gives
        // an empty share.
        for (std::size_t position = rules.partition->index; position < selected.size();
             position += rules.partition->count) {
            share.push_back(selected[position]);
        }
        selected = std::move(share);
    }
    if (rules.shuffle_seed) {
        shuffle_in_place(selected, *rules.shuffle_seed);
    }
    return selected;
}

}  // namespace vctest

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <vctest/test_descriptor.hpp>

namespace vctest {

enum class IgnoredTests { report_as_ignored, include, only };

// One of `count` disjoint shares of the selection, 0-based: the tests at
// positions index, index + count, ... of the selection in name order.
struct Partition {
    std::size_t index = 0;
    std::size_t count = 1;
};

struct SelectionRules {
    std::vector<std::string> filters;
    std::vector<std::string> skip;
    bool exact = false;
    IgnoredTests ignored = IgnoredTests::report_as_ignored;
    bool exclude_expected_failures = false;
    // --bench without --test: the registry holds tests only, so none runs.
    bool benchmarks_only = false;
    std::optional<std::uint64_t> shuffle_seed;
    std::optional<Partition> partition;
};

struct SelectedTest {
    const TestDescriptor* test;
    // Reported as ignored instead of run.
    bool ignored;
};

// The selected tests in the order they start: filters, then skips, then the
// expected-failure exclusion and the ignored rules, ordered by name, the
// partition's share, shuffled with the seed.
std::vector<SelectedTest> select_tests(Registry registry, const SelectionRules& rules);

}  // namespace vctest

#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace vc_faults {

// One test that must fail against a variant, and how its failure message must read.
struct ExpectedFailure {
    std::string_view test;
    std::string_view message_start;     // the message begins with this
    std::string_view message_contains;  // and, when not empty, contains this too
};

enum class VariantKind { fault, benign };

// What the suite must report for one variant of vesk: for a fault, exactly the tests that
// fail on it, each with its own message; for a benign variant, no failure at all.
struct Expectation {
    std::string_view variant;
    VariantKind kind;
    std::string_view description;
    std::vector<ExpectedFailure> failures;
};

[[nodiscard]] std::span<const Expectation> expectations();

// A short label for a test of the suite, for the table; the name itself when it has none.
[[nodiscard]] std::string_view label_of(std::string_view test);

struct TestLabel {
    std::string_view label;
    std::string_view test;
};
[[nodiscard]] std::span<const TestLabel> test_labels();

}  // namespace vc_faults

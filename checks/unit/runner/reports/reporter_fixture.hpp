#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "fake_tests.hpp"
#include "report_events.hpp"

// The three tests, the result time and the tally that the machine-readable and
// terse reporters' expected texts are written for.
namespace vctest::testing {

inline const TestDescriptor alpha = fake_test("alpha");
inline const TestDescriptor beta = fake_test("beta");
inline const TestDescriptor gamma = fake_test("gamma");

inline TestResult result(const TestDescriptor& test, TestOutcome outcome, std::string output = {},
                         std::string message = {}) {
    using namespace std::chrono_literals;
    return finished_test(test, outcome, 1500ms, std::move(output), std::move(message));
}

inline RunTally tally(std::size_t passed, std::size_t failed, std::size_t ignored) {
    using namespace std::chrono_literals;
    return run_tally(passed, failed, ignored, 3, 250ms);
}

}  // namespace vctest::testing

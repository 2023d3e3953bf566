/*
 * Builds finished results and run tallies from plain values, so that expected report texts can
 * rest on fixed times and counts.
 */
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "kernel/test_result.hpp"

namespace vctest::testing {

// A finished test as the schedule hands it to a reporter; ignored tests carry no time.
inline TestResult finished_test(const TestDescriptor& test, TestOutcome outcome,
                                std::chrono::nanoseconds exec_time, std::string output = {},
                                std::string message = {}) {
    TestResult finished;
    // Only the address is kept, so the descriptor must outlive the result.
    finished.test = &test;
    finished.outcome = outcome;
    finished.captured_output = std::move(output);
    finished.message = std::move(message);
    if (outcome != TestOutcome::ignored) {
        finished.exec_time = exec_time;
    }
    return finished;
}

inline RunTally run_tally(std::size_t passed, std::size_t failed, std::size_t ignored,
                          std::size_t filtered_out, std::chrono::nanoseconds elapsed) {
    // Counts without a parameter, such as interrupted and not_started, keep their defaults; a test
    // of a stopped run sets them on the returned object.
    RunTally counts;
    counts.passed = passed;
    counts.failed = failed;
    counts.ignored = ignored;
    counts.filtered_out = filtered_out;
    counts.elapsed = elapsed;
    return counts;
}

}  // namespace vctest::testing

#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <vctest/test_descriptor.hpp>

namespace vctest {

enum class TestOutcome { ok, failed, failed_with_message, time_limit_exceeded, ignored };

// What one finished (or ignored) test left behind.
struct TestResult {
    const TestDescriptor* test = nullptr;
    TestOutcome outcome = TestOutcome::ok;
    // The failure message for failed_with_message, the ignore message for ignored.
    std::string message;
    // For failed: the message the body stopped with, which the stop report in
    // the captured output also shows.
    std::string stop_message;
    // Everything the test wrote to standard output or standard error while
    // capture was on, as bytes.
    std::string captured_output;
    // Absent for a test that did not run.
    std::optional<std::chrono::nanoseconds> exec_time;
};

inline bool is_failure(TestOutcome outcome) {
    return outcome == TestOutcome::failed || outcome == TestOutcome::failed_with_message ||
           outcome == TestOutcome::time_limit_exceeded;
}

struct RunStart {
    std::size_t test_count = 0;
    std::optional<std::uint64_t> shuffle_seed;
};

struct RunTally {
    std::size_t passed = 0;
    std::size_t failed = 0;
    std::size_t ignored = 0;
    std::size_t measured = 0;
    std::size_t filtered_out = 0;
    std::chrono::nanoseconds elapsed{0};
    // Tests were still running in this process when the run had to end:
    // their threads can be neither joined nor stopped.
    bool abandoned = false;

    void count(TestOutcome outcome) {
        if (outcome == TestOutcome::ok) {
            ++passed;
        } else if (outcome == TestOutcome::ignored) {
            ++ignored;
        } else {
            ++failed;
        }
    }
};

}  // namespace vctest

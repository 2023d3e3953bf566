#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <vctest/test_descriptor.hpp>

namespace vctest {

// interrupted: the run was interrupted while the test ran and the test did
// not pass; what it met after the signal (its tool runs killed) says nothing
// about the code under test, so it counts as neither passed nor failed.
enum class TestOutcome {
    ok,
    failed,
    failed_with_message,
    time_limit_exceeded,
    ignored,
    interrupted
};

// What one finished (or ignored) test left behind.
struct TestResult {
    const TestDescriptor* test = nullptr;
    TestOutcome outcome = TestOutcome::ok;
    // The failure message for failed_with_message, the ignore message for
    // ignored, "interrupted by SIGINT" (or the signal at hand) for interrupted.
    std::string message;
    // For failed: where the body stopped and the whole message it stopped
    // with ("<file>:<line>:<column>: <message>", only the message when no check
    // stopped it), which the stop report in the captured output also shows.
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
    // The selected tests in the order they start, for a report that names
    // those an interrupt kept from starting.
    std::vector<const TestDescriptor*> tests{};
};

struct RunTally {
    std::size_t passed = 0;
    std::size_t failed = 0;
    std::size_t ignored = 0;
    std::size_t measured = 0;
    std::size_t filtered_out = 0;
    std::chrono::nanoseconds elapsed{0};
    // After an interrupt: the signal, the tests it cut short and the
    // selected tests it kept from starting.
    std::optional<int> interrupted_by;
    std::size_t interrupted = 0;
    std::size_t not_started = 0;
    // Tests were still running in this process when the run had to end:
    // their threads can be neither joined nor stopped.
    bool abandoned = false;

    void count(TestOutcome outcome) {
        if (outcome == TestOutcome::ok) {
            ++passed;
        } else if (outcome == TestOutcome::ignored) {
            ++ignored;
        } else if (outcome == TestOutcome::interrupted) {
            ++interrupted;
        } else {
            ++failed;
        }
    }
};

}  // namespace vctest

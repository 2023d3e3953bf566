#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "kernel/test_result.hpp"

namespace vctest {

// How the runner and a child process running one test talk. The runner
// starts the child with two variables that name the test and the thread
// number its stop report shows, and a pipe on descriptor 3; the child takes
// the variables out of its environment before the test runs, runs the test,
// writes one result record to descriptor 3 and exits with status 0.
inline constexpr std::string_view kChildTestNameVariable = "VCTEST_PROCESS_TEST_NAME";
inline constexpr std::string_view kChildThreadNumberVariable = "VCTEST_PROCESS_TEST_THREAD";
inline constexpr int kChildResultFd = 3;

// What the child reports of its test: the outcome and message as the test's
// own execution judged them (for failed, the message the body stopped with),
// and the body's execution time.
struct ChildReport {
    TestOutcome outcome = TestOutcome::ok;
    std::string message;
    std::chrono::nanoseconds exec_time{0};
};

// The record: "<outcome> <nanoseconds>\n" followed by the message's bytes.
std::string encode_child_report(const ChildReport& report);
// Absent when `record` is not one whole record (a child that died while
// writing, or something else writing to the pipe).
std::optional<ChildReport> decode_child_report(std::string_view record);

// How a child process ended, as waitpid reported it.
struct ChildEnd {
    int wait_status = 0;
    std::string record;
    // Start to end on the runner's clock: the execution time of a child that
    // did not report its own.
    std::chrono::nanoseconds elapsed{0};
};

// The verdict on a child: its report when it exited normally after sending
// one, otherwise a failure whose message says how the process ended, such as
// "test process ended by signal 11 (SIGSEGV)".
ChildReport judge_child_end(const ChildEnd& end);

}  // namespace vctest

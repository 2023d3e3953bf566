#pragma once

#include <chrono>
#include <string_view>

#include <pthread.h>

#include <vctest/test_descriptor.hpp>

#include "kernel/test_result.hpp"

namespace vctest {

// Runs one test body on the calling thread and judges it against the test's
// expected failure. With `capture`, what the body writes to the standard streams, and its stop
// report, land in the result; without it they go straight through.
TestResult execute_test(const TestDescriptor& test, bool capture, unsigned thread_number);

// A test that did not pass once the run had been interrupted (in this
// process: a signal noted by execution/interrupts.hpp) was cut short by the
// interrupt: its result becomes interrupted, "interrupted by <signal>",
// without the output it captured. Other results stay as they are.
void mark_interrupted(TestResult& result);

// Naming a thread costs a system call, as much as running an empty test, so
// a thread is named after its test only once the test has run this long
// (the one who runs the test, a worker or the schedule's watchdog, sees to it).
inline constexpr std::chrono::milliseconds kNameThreadsAfter{2};
// Names `thread` (of this process; it may be another thread) after `name`,
// truncated to the 15 bytes a thread name holds.
void name_thread(pthread_t thread, std::string_view name);

// The verdict for a body that returned (`failure_message` absent) or stopped
// with `failure_message`, given what the test expects.
struct Verdict {
    TestOutcome outcome;
    std::string message;
};
Verdict judge(const ExpectedFailure& expected, const std::optional<std::string>& failure_message);

}  // namespace vctest

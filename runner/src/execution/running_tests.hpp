#pragma once

#include <atomic>
#include <chrono>
#include <optional>

#include <vctest/test_descriptor.hpp>

namespace vctest {

// The clock of one running test as another thread reads it.
struct TestClockReading {
    using Clock = std::chrono::steady_clock;
    // The test's own time so far: since it began, less its uncounted waits
    // (vctest::UncountedWait); frozen while it waits.
    Clock::duration counted;
    bool waiting;
};

// Marks the test the calling thread runs for one scope: the exit guards can
// name it, and its clock counts its own time (vctest::UncountedWait).
class RunningTestMark {
  public:
    using Clock = std::chrono::steady_clock;

    explicit RunningTestMark(const TestDescriptor& test);
    RunningTestMark(const RunningTestMark&) = delete;
    RunningTestMark& operator=(const RunningTestMark&) = delete;
    ~RunningTestMark();

    [[nodiscard]] const TestDescriptor& test() const noexcept { return test_; }
    // The test's own time so far.
    [[nodiscard]] Clock::duration counted() const noexcept { return reading().counted; }
    [[nodiscard]] TestClockReading reading() const noexcept;

    void wait_began(Clock::time_point when) noexcept;
    void wait_ended(Clock::time_point began) noexcept;
    // The mark of the test the calling thread runs, if any.
    static RunningTestMark* current() noexcept;

  private:
    const TestDescriptor& test_;
    RunningTestMark* previous_;
    // Nanoseconds of the steady clock: when the test began, moved on by each
    // uncounted wait; and when the wait in progress began (0: none).
    std::atomic<Clock::rep> counting_since_;
    std::atomic<Clock::rep> waiting_since_{0};
};

// The clock of `test` while a thread of this process runs it.
std::optional<TestClockReading> running_test_clock(const TestDescriptor& test);

// A test body of this process that calls exit() or quick_exit() would end
// the run with the status it chose, 0 included, and no report. The guards
// (atexit and at_quick_exit handlers, installed once) turn that into
// "error: test <name> ended the process by calling exit()" on standard
// error, after what the report had written so far, and status 101. An exit
// while no test runs (the runner's own, at the end) passes untouched.
void install_exit_guards();

}  // namespace vctest

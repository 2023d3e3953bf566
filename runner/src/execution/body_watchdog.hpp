#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include <pthread.h>

#include <vctest/test_descriptor.hpp>

#include "kernel/reporter.hpp"

namespace vctest {

// Watches the bodies that run on the thread that made it (the schedule's,
// with one thread), which cannot look at a running test itself. The watchdog
// thread looks every few milliseconds while bodies follow each other and
// sleeps while none runs. A body it finds still running at its next look has
// run long: the report is flushed (so its "test <name> ... " shows), the
// thread is named after the test (until the body ends), and the body is
// looked at every 100 ms for the long-running notice and, after an
// interrupt, for the end of the grace, when `abandon` is called (once; it
// may end the process). The watched thread touches `reporter` only while no
// body runs, and the watchdog only while one does.
class BodyWatchdog {
  public:
    using Clock = std::chrono::steady_clock;

    BodyWatchdog(RunEvents& reporter, std::chrono::milliseconds long_running_after,
                 std::chrono::milliseconds interrupt_grace,
                 std::function<void(const TestDescriptor&)> abandon);
    BodyWatchdog(const BodyWatchdog&) = delete;
    BodyWatchdog& operator=(const BodyWatchdog&) = delete;
    ~BodyWatchdog();

    // Around each body, on the watched thread.
    void body_begins(const TestDescriptor& test);
    void body_ended();

  private:
    void watch();
    // The body was found running at two looks in a row; returns when to look
    // again. Called with mutex_ held.
    Clock::time_point look_at_long_body();

    RunEvents& reporter_;
    const std::chrono::milliseconds long_running_after_;
    const std::chrono::milliseconds interrupt_grace_;
    const std::function<void(const TestDescriptor&)> abandon_;
    const pthread_t watched_;
    std::array<char, 16> watched_name_{};
    std::mutex mutex_;
    std::condition_variable changed_;
    // Guarded by mutex_:
    const TestDescriptor* body_ = nullptr;
    std::uint64_t bodies_ = 0;   // begun so far
    std::uint64_t noticed_ = 0;  // the body of the last notice, counted from 1
    bool named_ = false;
    bool abandoned_ = false;
    bool parked_ = false;
    bool stopping_ = false;
    std::optional<Clock::time_point> grace_end_;
    std::thread thread_;
};

}  // namespace vctest

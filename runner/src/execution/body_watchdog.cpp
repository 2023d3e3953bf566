/*
 * Runs a second thread that samples which body the watched thread is in. The watched thread only
 * records the start and end of bodies under a mutex, and the sampler compares the count of bodies
 * begun with the one it saw last: an unchanged count with a body present means a long body.
 * Reporting happens with that mutex held, so a body's end waits until the report is finished.
 */
#include "execution/body_watchdog.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

#include "execution/interrupts.hpp"
#include "execution/running_tests.hpp"
#include "execution/test_execution.hpp"

namespace vctest {
namespace {

// How often a body that has run long is looked at: the interrupt and its
// grace are seen at this pace.
constexpr auto kLongBodyLook = std::chrono::milliseconds(100);

}  // namespace

// Must run on the thread to be watched, since pthread_self picks it. Its name is saved before the
// sampler starts, as the sampler may overwrite it.
BodyWatchdog::BodyWatchdog(RunEvents& reporter, std::chrono::milliseconds long_running_after,
                           std::chrono::milliseconds interrupt_grace,
                           std::function<void(const TestDescriptor&)> abandon)
    : reporter_(reporter),
      long_running_after_(long_running_after),
      interrupt_grace_(interrupt_grace),
      abandon_(std::move(abandon)),
      watched_(pthread_self()) {
    pthread_getname_np(watched_, watched_name_.data(), watched_name_.size());
    try {
        thread_ = std::thread([this] { watch(); });
    } catch (const std::system_error& error) {
        throw std::system_error(error.code(), "cannot start a thread to watch the tests");
    }
}

BodyWatchdog::~BodyWatchdog() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // The sampler may be parked or in a timed wait; both conditions check stopping_, so this ends
    // either one before the join.
    changed_.notify_one();
    thread_.join();
}

void BodyWatchdog::body_begins(const TestDescriptor& test) {
    const std::lock_guard lock(mutex_);
    body_ = &test;
    ++bodies_;
    // Notifying only a parked sampler keeps short bodies cheap: otherwise its timed wait finds the
    // new body by itself.
    if (parked_) {
        parked_ = false;
        changed_.notify_one();
    }
}

void BodyWatchdog::body_ended() {
    bool renamed = false;
    {
        const std::lock_guard lock(mutex_);
        body_ = nullptr;
        std::swap(renamed, named_);
    }
    // Renaming outside the lock is fine: body_ is already null, so the sampler will not name the
    // thread until this same thread begins another body.
    if (renamed) {
        pthread_setname_np(watched_, watched_name_.data());
    }
}

void BodyWatchdog::watch() {
    std::unique_lock lock(mutex_);
    std::uint64_t seen = bodies_;
    Clock::time_point next = Clock::now() + kNameThreadsAfter;
    while (!stopping_) {
        // No body now and none begun since the last look, so the sampler sleeps without a timeout.
        if (body_ == nullptr && bodies_ == seen) {
            parked_ = true;
            changed_.wait(lock, [this] { return stopping_ || !parked_; });
            next = Clock::now() + kNameThreadsAfter;
        } else if (body_ != nullptr && bodies_ == seen) {
            next = look_at_long_body();
        } else {
            // Bodies have changed since the last look, so the current one, if there is one, gets a
            // fresh interval.
            next = Clock::now() + kNameThreadsAfter;
        }
        seen = bodies_;
        changed_.wait_until(lock, next, [this] { return stopping_; });
    }
}

BodyWatchdog::Clock::time_point BodyWatchdog::look_at_long_body() {
    const Clock::time_point now = Clock::now();
    if (!named_) {
        named_ = true;
        name_thread(watched_, body_->name);
        reporter_.flush_due();
    }
    Clock::time_point next = now + kLongBodyLook;
    // Gives one notice per body; bodies_ is at least 1 here, so the initial 0 matches none.
    if (noticed_ != bodies_) {
        const auto clock = running_test_clock(*body_);
        const Clock::duration counted = clock ? clock->counted : Clock::duration();
        if (counted >= long_running_after_) {
            noticed_ = bodies_;
            reporter_.test_running_long(*body_);
            reporter_.flush_due();
        } else {
            // Looks earlier if the limit falls before the regular look: with 30 ms left, in 30 ms
            // instead of 100.
            next = std::min(next, now + (long_running_after_ - counted));
        }
    }
    if (interrupt_signal() && !abandoned_) {
        // The grace runs from the first look that sees the interrupt and is not restarted for
        // later bodies.
        if (!grace_end_) {
            grace_end_ = now + interrupt_grace_;
        } else if (now >= *grace_end_ && abandon_) {
            abandoned_ = true;
            abandon_(*body_);
        }
        if (now < *grace_end_) {
            next = std::min(next, *grace_end_);
        }
    }
    return next;
}

}  // namespace vctest

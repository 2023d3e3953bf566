#pragma once

#include <atomic>
#include <exception>
#include <mutex>

#include <vctest/start_order.hpp>
#include <vctest/test_clock.hpp>

namespace vc_suite {

// A mutex that remembers whether a holder failed while holding it. The mark
// never clears and never stops a later holder: the next test takes over.
class PoisonableMutex {
  public:
    void lock() { mutex_.lock(); }
    bool try_lock() { return mutex_.try_lock(); }
    void unlock() { mutex_.unlock(); }
    void poison() noexcept { poisoned_.store(true, std::memory_order_relaxed); }
    bool is_poisoned() const noexcept { return poisoned_.load(std::memory_order_relaxed); }

  private:
    std::mutex mutex_;
    std::atomic<bool> poisoned_{false};
};

// Serialises the test bodies: each changes the process environment that every
// child inherits, so only one may work at a time.
extern PoisonableMutex ENV_LOCK;

// Holds ENV_LOCK for one scope, taking over a poisoned lock without complaint.
// Leaving the scope by an exception marks the lock poisoned.
class EnvLockHolder {
  public:
    // The wait for the lock is not the test's own time. Tests take the lock
    // in the run's start order, so the tool runs come in selection order.
    EnvLockHolder() : uncaught_on_entry_(std::uncaught_exceptions()) {
        const vctest::UncountedWait waiting;
        vctest::wait_for_turn();
        ENV_LOCK.lock();
    }
    EnvLockHolder(const EnvLockHolder&) = delete;
    EnvLockHolder& operator=(const EnvLockHolder&) = delete;
    ~EnvLockHolder() {
        if (std::uncaught_exceptions() > uncaught_on_entry_) {
            ENV_LOCK.poison();
        }
        ENV_LOCK.unlock();
    }

  private:
    int uncaught_on_entry_;
};

}  // namespace vc_suite

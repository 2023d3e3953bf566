#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

namespace vctest {

// A counter that one thread advances and another waits on, first spinning
// for a few microseconds, so a hand-over between busy threads costs no
// system call, and only then sleeping. Everything written before advance()
// is visible to the thread that sees the new count.
class WakeSignal {
  public:
    using Clock = std::chrono::steady_clock;

    std::uint64_t count() const noexcept { return count_.load(std::memory_order_acquire); }
    void advance();

    // The count once it differs from `seen`, spinning for a few
    // microseconds at most; absent when it did not change in that time.
    std::optional<std::uint64_t> spin_past(std::uint64_t seen) const;
    // The same, sleeping until the count changes; absent when `deadline`
    // passes first.
    std::optional<std::uint64_t> sleep_past(std::uint64_t seen,
                                            std::optional<Clock::time_point> deadline);

  private:
    std::atomic<std::uint64_t> count_{0};
    std::atomic<unsigned> sleepers_{0};
    std::mutex mutex_;
    std::condition_variable woken_;
};

}  // namespace vctest

#include "execution/wake_signal.hpp"

#include "execution/spin_wait.hpp"

namespace vctest {

void WakeSignal::advance() {
    // Both sides use sequentially consistent order on the count and the
    // sleeper count: either the sleeper sees the new count or this sees the
    // sleeper, so no wake-up is lost.
    count_.fetch_add(1);
    if (sleepers_.load() == 0) {
        return;
    }
    {
        // The sleeper holds the mutex from announcing itself until it waits.
        const std::lock_guard lock(mutex_);
    }
    woken_.notify_one();
}

std::optional<std::uint64_t> WakeSignal::spin_past(std::uint64_t seen) const {
    std::uint64_t now_count = seen;
    spin_wait([&] {
        now_count = count();
        return now_count != seen;
    });
    if (now_count == seen) {
        return std::nullopt;
    }
    return now_count;
}

std::optional<std::uint64_t> WakeSignal::sleep_past(std::uint64_t seen,
                                                    std::optional<Clock::time_point> deadline) {
    std::unique_lock lock(mutex_);
    sleepers_.fetch_add(1);
    const auto moved = [&] { return count_.load() != seen; };
    bool changed = true;
    if (deadline) {
        changed = woken_.wait_until(lock, *deadline, moved);
    } else {
        woken_.wait(lock, moved);
    }
    sleepers_.fetch_sub(1);
    if (!changed) {
        return std::nullopt;
    }
    return count_.load();
}

}  // namespace vctest

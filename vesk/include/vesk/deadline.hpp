#pragma once

#include <algorithm>
#include <chrono>

namespace vesk {

// The most one turn waits in all, standard-input patience included: with what the turn
// does after its last wait, a turn ends within 10 s, well inside the 60 s a host gives
// its hooks, however the waits (input, lock, spool) fall.
inline constexpr std::chrono::milliseconds kTurnTimeLimit{9000};

// When one turn must be over. Every wait of the turn takes what is left of it, so the
// waits together never exceed the turn's limit.
class Deadline {
  public:
    using Clock = std::chrono::steady_clock;

    explicit Deadline(std::chrono::milliseconds limit = kTurnTimeLimit)
        : end_(Clock::now() + limit), limit_(limit) {}

    // What is left, rounded up to whole milliseconds; zero once the deadline has passed.
    [[nodiscard]] std::chrono::milliseconds left() const {
        return std::max(std::chrono::ceil<std::chrono::milliseconds>(end_ - Clock::now()),
                        std::chrono::milliseconds{0});
    }
    [[nodiscard]] bool passed() const { return Clock::now() >= end_; }
    // The limit the turn started with, for messages.
    [[nodiscard]] std::chrono::milliseconds limit() const { return limit_; }

  private:
    Clock::time_point end_;
    std::chrono::milliseconds limit_;
};

}  // namespace vesk

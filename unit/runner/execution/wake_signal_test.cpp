#include "execution/wake_signal.hpp"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace vctest {
namespace {

using namespace std::chrono_literals;

// Two threads hand a turn back and forth, each sometimes pausing so the
// other has gone to sleep by the time its turn comes: a lost wake-up would
// leave one of them waiting until the deadline.
TEST(WakeSignal, NoWakeUpIsLostBetweenSpinningAndSleeping) {
    WakeSignal to_worker;
    WakeSignal to_main;
    constexpr int kRounds = 2000;
    std::jthread worker([&] {
        std::uint64_t seen = 0;
        for (int round = 0; round < kRounds; ++round) {
            auto next = to_worker.spin_past(seen);
            if (!next) {
                next = to_worker.sleep_past(seen, WakeSignal::Clock::now() + 10s);
            }
            if (!next) {
                return;
            }
            seen = *next;
            if (round % 50 == 0) {
                std::this_thread::sleep_for(100us);
            }
            to_main.advance();
        }
    });
    std::uint64_t seen = 0;
    int completed = 0;
    for (int round = 0; round < kRounds; ++round) {
        if (round % 70 == 0) {
            std::this_thread::sleep_for(100us);
        }
        to_worker.advance();
        auto next = round % 2 == 0 ? to_main.spin_past(seen) : std::nullopt;
        if (!next) {
            next = to_main.sleep_past(seen, WakeSignal::Clock::now() + 10s);
        }
        ASSERT_TRUE(next.has_value()) << "round " << round << " was never answered";
        seen = *next;
        ++completed;
    }
    EXPECT_EQ(completed, kRounds);
}

TEST(WakeSignal, SleepingGivesUpAtTheDeadline) {
    WakeSignal signal;
    const auto deadline = WakeSignal::Clock::now() + 20ms;
    EXPECT_FALSE(signal.sleep_past(0, deadline).has_value());
    EXPECT_GE(WakeSignal::Clock::now(), deadline);
    EXPECT_FALSE(signal.spin_past(0).has_value());
    signal.advance();
    EXPECT_EQ(signal.spin_past(0), 1u);
    EXPECT_EQ(signal.sleep_past(0, std::nullopt), 1u);
}

}  // namespace
}  // namespace vctest

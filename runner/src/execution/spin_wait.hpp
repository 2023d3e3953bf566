#pragma once

#include <chrono>

namespace vctest {

// How long a thread watches for work before it sleeps: long enough to cover
// a hand-over between two running threads, short enough that an idle
// thread soon stops using a processor.
inline constexpr auto kSpinTime = std::chrono::microseconds(50);

// Polls `done` until it holds or spin_time has passed; returns whether it
// held. The loop has no pause instruction: in a virtual machine a pause loop
// makes the processor yield to the host, which costs more than it saves.
template <class Done>
bool spin_wait(Done done) {
    constexpr unsigned kClockCheckInterval = 64;
    const auto until = std::chrono::steady_clock::now() + kSpinTime;
    for (unsigned round = 1;; ++round) {
        if (done()) {
            return true;
        }
        if (round % kClockCheckInterval == 0 && std::chrono::steady_clock::now() >= until) {
            return false;
        }
    }
}

}  // namespace vctest

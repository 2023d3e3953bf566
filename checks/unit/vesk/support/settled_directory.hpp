#pragma once

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "vesk/perch_index.hpp"

namespace vesk::testing {

// Waits until the stamp of `directory` is settled, as the perch index needs before it
// keeps an answer: a directory changed just now is only indexed by a later turn.
inline void wait_until_settled(const std::filesystem::path& directory) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        const auto stamp = stamp_directory(directory);
        if (stamp && stamp->settled) {
            return;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            throw std::runtime_error(directory.string() + " did not settle");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace vesk::testing

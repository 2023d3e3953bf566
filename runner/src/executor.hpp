#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>

#include "reporter.hpp"
#include "selection.hpp"
#include "test_result.hpp"
#include "time_limits.hpp"

namespace vctest {

struct ExecutionSettings {
    std::size_t threads = 1;
    bool capture = true;
    bool fail_fast = false;
    // With --ensure-time: a passing test over its critical time fails.
    std::optional<TimeLimits> ensure_time;
    std::chrono::milliseconds long_running_after = std::chrono::seconds(60);
};

// Runs the selected tests, each on its own worker thread named after it, at
// most `threads` at once, and reports every event from the calling thread.
// The tally's filtered_out is left for the caller.
RunTally execute_tests(std::span<const SelectedTest> tests, const ExecutionSettings& settings,
                       Reporter& reporter);

}  // namespace vctest

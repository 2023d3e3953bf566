#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>

#include "execution/test_launcher.hpp"
#include "execution/time_limits.hpp"
#include "kernel/reporter.hpp"
#include "kernel/test_result.hpp"
#include "selection/selection.hpp"

namespace vctest {

struct ExecutionSettings {
    std::size_t threads = 1;
    // Without capture, tests write straight to the streams the report goes
    // to, so the report is flushed before each test starts.
    bool capture = true;
    bool fail_fast = false;
    // With --ensure-time: a passing test over its critical time fails.
    std::optional<TimeLimits> ensure_time;
    std::chrono::milliseconds long_running_after = std::chrono::seconds(60);
    // After an interrupt, how long running tests get to end on their own.
    std::chrono::milliseconds interrupt_grace = std::chrono::seconds(3);
};

// Starts the selected tests through `launcher` in selection order, at most
// `threads` at once, and reports every event from the calling thread; the
// reporter is flushed whenever this has to wait for a test for more than a
// few microseconds. The tally's filtered_out is left for the caller. Once a
// stop is requested (execution/interrupts.hpp) no test starts; after an
// interrupt the running tests are asked to end and, past the grace time,
// ended by force, or, when that cannot be done, reported as cut short and
// left behind (the tally says so).
RunTally execute_tests(std::span<const SelectedTest> tests, const ExecutionSettings& settings,
                       TestLauncher& launcher, RunEvents& reporter);

}  // namespace vctest

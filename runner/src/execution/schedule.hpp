#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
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
    // A launcher that runs bodies on the calling thread cannot leave one
    // behind there: when a body outlasts the interrupt grace, it is reported
    // cut short and this ends the run from another thread with the tally
    // (filtered_out left for it). It must not return. Without it the run
    // waits for the body.
    std::function<void(const RunTally&)> end_abandoned;
};

// Starts the selected tests through `launcher` in selection order, at most
// `threads` running at once (and, with capture and a launcher that queues
// tests, some more queued ahead), and reports every event from the calling
// thread (a queued test's start once it is known to have begun); the
// reporter is flushed whenever this has to wait for a test for more than a
// few microseconds. The tally's filtered_out is left for the caller. Once a
// stop is requested (execution/interrupts.hpp) or, with fail-fast, a test has
// failed, no test starts and the queued ones are taken back (after an
// interrupt they count as never started); after an interrupt the running
// tests are asked to end and, past the grace time, ended by force, or, when
// that cannot be done, reported as cut short and left behind (the tally says
// so).
RunTally execute_tests(std::span<const SelectedTest> tests, const ExecutionSettings& settings,
                       TestLauncher& launcher, RunEvents& reporter);

}  // namespace vctest

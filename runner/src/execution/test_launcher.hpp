#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include <vctest/test_descriptor.hpp>

#include "kernel/test_result.hpp"

namespace vctest {

// Where started tests run (worker threads of this process, or child
// processes) and how their results come back. Used from the runner's main
// thread only; the schedule decides what starts when.
class TestLauncher {
  public:
    using Clock = std::chrono::steady_clock;

    struct Finished {
        std::size_t index;
        TestResult result;
    };

    TestLauncher() = default;
    TestLauncher(const TestLauncher&) = delete;
    TestLauncher& operator=(const TestLauncher&) = delete;
    virtual ~TestLauncher() = default;

    // Starts `test` at once. `index` names it among the results and
    // `thread_number` is the number its stop report shows.
    virtual void start(std::size_t index, const TestDescriptor& test, unsigned thread_number) = 0;

    // Appends to `finished` every started test that has finished since the
    // last call, in the order they finished, without waiting.
    virtual void take_finished(std::vector<Finished>& finished) = 0;

    // The same, but first waits until at least one has finished; appends
    // nothing when `deadline` passes first. `before_sleeping` runs when
    // nothing has finished yet, before this thread sleeps.
    virtual void wait_finished(std::optional<Clock::time_point> deadline,
                               std::vector<Finished>& finished,
                               const std::function<void()>& before_sleeping) = 0;

    // True when start() runs the body on the calling thread before it
    // returns (its result is then ready at once).
    virtual bool runs_on_calling_thread() const { return false; }
    // True when a started test may wait in a queue before its body begins:
    // its clock (running_test_clock) then tells whether, and since when, it
    // runs, and its start is reported only once it is known to have begun.
    virtual bool queues_tests() const { return false; }
    // Takes back every started test whose body has not begun: it will not
    // run and no result comes for it. Appends their indices to `cancelled`.
    virtual void cancel_queued(std::vector<std::size_t>& cancelled) { (void)cancelled; }

    // From any thread: makes a wait_finished in progress, or the next one,
    // return soon even when nothing has finished.
    virtual void wake() {}
    // The run was interrupted: asks every running test to end (a test
    // process gets SIGTERM, so its own handler ends what it started).
    virtual void interrupt() {}
    // Ends every running test by force; their results then come in as
    // usual. False when running tests cannot be ended (threads of this
    // process).
    virtual bool kill_running() { return false; }
};

}  // namespace vctest

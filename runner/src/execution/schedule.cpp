#include "execution/schedule.hpp"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "execution/body_watchdog.hpp"
#include "execution/interrupts.hpp"
#include "execution/running_tests.hpp"
#include "execution/start_order.hpp"

namespace vctest {
namespace {

using Clock = TestLauncher::Clock;

// Tests queued ahead of the workers, beyond one per thread, so that a worker
// that is done finds the next tests without waiting for the runner.
constexpr std::size_t kQueuedAhead = 64;

struct RunningTest {
    std::size_t index;
    Clock::time_point started;
    bool reported_long = false;
    // Its start has been reported (a queued test's only once it has begun).
    bool announced = false;
};

TestResult ignored_result(const TestDescriptor& test) {
    TestResult result;
    result.test = &test;
    result.outcome = TestOutcome::ignored;
    if (test.ignored && test.ignore_message) {
        result.message = std::string(*test.ignore_message);
    }
    return result;
}

class Schedule {
  public:
    Schedule(std::span<const SelectedTest> tests, const ExecutionSettings& settings,
             TestLauncher& launcher, RunEvents& reporter)
        : tests_(tests),
          settings_(settings),
          launcher_(launcher),
          reporter_(reporter),
          threads_(std::max<std::size_t>(settings.threads, 1)),
          // Without capture a test writes to the streams the report goes
          // to: it is handed over only when it may start at once.
          capacity_(threads_ + (launcher.queues_tests() && settings.capture ? kQueuedAhead : 0)) {}

    RunTally run() {
        run_start_ = Clock::now();
        std::optional<BodyWatchdog> watchdog;
        if (launcher_.runs_on_calling_thread()) {
            std::function<void(const TestDescriptor&)> abandon;
            if (settings_.end_abandoned) {
                abandon = [this](const TestDescriptor& test) { abandon_body(test); };
            }
            watchdog.emplace(reporter_, settings_.long_running_after, settings_.interrupt_grace,
                             std::move(abandon));
        }
        watchdog_ = watchdog ? &*watchdog : nullptr;
        for (;;) {
            start_what_may_start();
            if ((!starting_ || stop_requested()) && !cancelled_queued_) {
                cancel_queued();
            }
            if (running_.empty()) {
                break;
            }
            if (!end_interrupted()) {
                break;
            }
            launcher_.wait_finished(next_wake(), finished_, flush_);
            if (finished_.empty()) {
                report_long_running();
            } else {
                report_finished();
            }
        }
        watchdog.reset();
        finish_tally();
        return tally_;
    }

  private:
    void finish_tally() {
        tally_.elapsed = Clock::now() - run_start_;
        if (const std::optional<int> signal = interrupt_signal()) {
            tally_.interrupted_by = signal;
            tally_.not_started = tests_.size() - next_ + cancelled_;
        }
    }

    // The body on the calling thread outlasted the interrupt's grace: it is
    // reported cut short and the run ends from the watchdog's thread.
    void abandon_body(const TestDescriptor& test) {
        TestResult result;
        result.test = &test;
        result.outcome = TestOutcome::interrupted;
        result.message = interrupted_message(*interrupt_signal());
        if (const auto clock = running_test_clock(test)) {
            result.exec_time = clock->counted;
        }
        tally_.count(result.outcome);
        reporter_.test_finished(result);
        tally_.abandoned = true;
        finish_tally();
        settings_.end_abandoned(tally_);
    }

    // Queued tests that have not begun will not: they count as never started.
    void cancel_queued() {
        cancelled_queued_ = true;
        std::vector<std::size_t> cancelled;
        launcher_.cancel_queued(cancelled);
        cancelled_ += cancelled.size();
        std::erase_if(running_, [&](const RunningTest& entry) {
            return std::find(cancelled.begin(), cancelled.end(), entry.index) != cancelled.end();
        });
    }

    // A queued test's start is reported before anything else about it.
    void announce(RunningTest& entry) {
        if (!entry.announced) {
            entry.announced = true;
            reporter_.test_started(*tests_[entry.index].test);
        }
    }

    // After an interrupt: asks the running tests to end, then ends them.
    // False when they cannot be ended; they are then reported as cut short.
    bool end_interrupted() {
        const std::optional<int> signal = interrupt_signal();
        if (!signal) {
            return true;
        }
        if (!grace_end_) {
            grace_end_ = Clock::now() + settings_.interrupt_grace;
            cancel_queued();
            launcher_.interrupt();
            return true;
        }
        if (killed_ || Clock::now() < *grace_end_) {
            return true;
        }
        killed_ = true;
        if (launcher_.kill_running()) {
            return true;
        }
        report_cut_short(*signal);
        return false;
    }

    void report_cut_short(int signal) {
        cancel_queued();
        for (RunningTest& entry : running_) {
            announce(entry);
            TestResult result;
            result.test = tests_[entry.index].test;
            result.outcome = TestOutcome::interrupted;
            result.message = interrupted_message(signal);
            result.exec_time = Clock::now() - entry.started;
            tally_.count(result.outcome);
            reporter_.test_finished(result);
        }
        running_.clear();
        tally_.abandoned = true;
    }

    std::optional<Clock::time_point> next_wake() const {
        std::optional<Clock::time_point> wake = next_notice();
        // Once the kill is done the grace end lies in the past; keeping it would make
        // wait_finished() return at once, over and over.
        if (grace_end_ && !killed_ && (!wake || *grace_end_ < *wake)) {
            wake = grace_end_;
        }
        return wake;
    }

    void start_what_may_start() {
        while (starting_ && !stop_requested() && running_.size() < capacity_ &&
               next_ < tests_.size()) {
            const SelectedTest& selected = tests_[next_];
            if (!selected.ignored && !running_.empty() && !settings_.capture) {
                // Results already in come first: they are reported before
                // later tests start, and their workers can take those tests.
                launcher_.take_finished(finished_);
                if (!finished_.empty()) {
                    report_finished();
                    continue;
                }
            }
            const std::size_t index = next_++;
            const bool queued = !selected.ignored && launcher_.queues_tests();
            if (!queued) {
                reporter_.test_started(*selected.test);
            }
            if (selected.ignored) {
                TestResult result = ignored_result(*selected.test);
                tally_.count(result.outcome);
                reporter_.test_finished(result);
                continue;
            }
            if (!settings_.capture) {
                reporter_.flush_due();
            }
            const Clock::time_point started = Clock::now();
            if (watchdog_ != nullptr) {
                watchdog_->body_begins(*selected.test);
            }
            launcher_.start(index, *selected.test, next_thread_number_++);
            if (watchdog_ != nullptr) {
                watchdog_->body_ended();
            }
            running_.push_back(RunningTest{index, started, false, !queued});
        }
    }

    void report_finished() {
        for (TestLauncher::Finished& done : finished_) {
            // Results come back about in start order: the search ends early.
            const auto entry = std::find_if(
                running_.begin(), running_.end(),
                [&](const RunningTest& running) { return running.index == done.index; });
            if (entry != running_.end()) {
                announce(*entry);
                running_.erase(entry);
            }
            TestResult& result = done.result;
            if (settings_.ensure_time && result.outcome == TestOutcome::ok && result.exec_time &&
                settings_.ensure_time->exceeded(result.test->kind, *result.exec_time)) {
                result.outcome = TestOutcome::time_limit_exceeded;
            }
            tally_.count(result.outcome);
            if (is_failure(result.outcome) && settings_.fail_fast) {
                starting_ = false;
            }
            reporter_.test_finished(result);
        }
        finished_.clear();
    }

    // The test's own time so far: a test of this process counts from when
    // it began and not while it waits for another test (vctest::UncountedWait);
    // a queued one that has not begun (or has just ended) has none; for any
    // other the time since it started serves.
    Clock::duration counted(const RunningTest& entry, Clock::time_point now) const {
        const Clock::duration since_start = now - entry.started;
        // A test's own time never exceeds the time since it started, so only
        // a test that has run that long needs its clock read.
        if (since_start < settings_.long_running_after) {
            return since_start;
        }
        if (const auto clock = running_test_clock(*tests_[entry.index].test)) {
            return clock->counted;
        }
        return launcher_.queues_tests() ? Clock::duration() : since_start;
    }

    // When the next running test may become due for its long-running notice:
    // not before its own time reaches the limit.
    std::optional<Clock::time_point> next_notice() const {
        const auto now = Clock::now();
        std::optional<Clock::time_point> deadline;
        for (const RunningTest& entry : running_) {
            if (entry.reported_long) {
                continue;
            }
            // With a limit of 60 s and 45 s counted, the next look is in 15 s. If the test spent
            // those waiting, its count is still 45 s; no notice is given then, and a new time is
            // worked out. An overdue test gives zero, not a time in the past.
            const auto due =
                now + std::max<Clock::duration>(settings_.long_running_after - counted(entry, now),
                                                Clock::duration::zero());
            if (!deadline || due < *deadline) {
                deadline = due;
            }
        }
        return deadline;
    }

    void report_long_running() {
        const auto now = Clock::now();
        for (RunningTest& entry : running_) {
            if (entry.reported_long || counted(entry, now) < settings_.long_running_after) {
                continue;
            }
            entry.reported_long = true;
            announce(entry);
            reporter_.test_running_long(*tests_[entry.index].test);
        }
    }

    std::span<const SelectedTest> tests_;
    const ExecutionSettings& settings_;
    TestLauncher& launcher_;
    RunEvents& reporter_;
    const std::size_t threads_;
    // The most tests out at once: running, or queued for a worker.
    const std::size_t capacity_;
    BodyWatchdog* watchdog_ = nullptr;
    Clock::time_point run_start_;
    RunTally tally_;
    std::vector<RunningTest> running_;
    std::vector<TestLauncher::Finished> finished_;
    const std::function<void()> flush_ = [this] { reporter_.flush_due(); };
    std::size_t next_ = 0;
    bool starting_ = true;
    bool cancelled_queued_ = false;
    std::size_t cancelled_ = 0;  // queued tests taken back before they began
    std::optional<Clock::time_point> grace_end_;
    bool killed_ = false;
    // The main thread counts as thread 1; tests are numbered as they start.
    unsigned next_thread_number_ = kFirstTestNumber;
};

}  // namespace

RunTally execute_tests(std::span<const SelectedTest> tests, const ExecutionSettings& settings,
                       TestLauncher& launcher, RunEvents& reporter) {
    return Schedule(tests, settings, launcher, reporter).run();
}

}  // namespace vctest

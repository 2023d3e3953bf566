#include "execution/schedule.hpp"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "execution/interrupts.hpp"
#include "execution/running_tests.hpp"
#include "execution/start_order.hpp"

namespace vctest {
namespace {

using Clock = TestLauncher::Clock;

struct RunningTest {
    std::size_t index;
    Clock::time_point started;
    bool reported_long = false;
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
          threads_(std::max<std::size_t>(settings.threads, 1)) {}

    RunTally run() {
        const auto run_start = Clock::now();
        for (;;) {
            start_what_may_start();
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
        tally_.elapsed = Clock::now() - run_start;
        if (const std::optional<int> signal = interrupt_signal()) {
            tally_.interrupted_by = signal;
            tally_.not_started = tests_.size() - next_;
        }
        return tally_;
    }

  private:
    // After an interrupt: asks the running tests to end, then ends them.
    // False when they cannot be ended; they are then reported as cut short.
    bool end_interrupted() {
        const std::optional<int> signal = interrupt_signal();
        if (!signal) {
            return true;
        }
        if (!grace_end_) {
            grace_end_ = Clock::now() + settings_.interrupt_grace;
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
        for (const RunningTest& entry : running_) {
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
        if (grace_end_ && !killed_ && (!wake || *grace_end_ < *wake)) {
            wake = grace_end_;
        }
        return wake;
    }

    void start_what_may_start() {
        while (starting_ && !stop_requested() && running_.size() < threads_ &&
               next_ < tests_.size()) {
            const SelectedTest& selected = tests_[next_];
            if (!selected.ignored && !running_.empty()) {
                // Results already in come first: they are reported before
                // later tests start, and their workers can take those tests.
                launcher_.take_finished(finished_);
                if (!finished_.empty()) {
                    report_finished();
                    continue;
                }
            }
            const std::size_t index = next_++;
            reporter_.test_started(*selected.test);
            if (selected.ignored) {
                TestResult result = ignored_result(*selected.test);
                tally_.count(result.outcome);
                reporter_.test_finished(result);
                continue;
            }
            if (!settings_.capture) {
                reporter_.flush_due();
            }
            launcher_.start(index, *selected.test, next_thread_number_++);
            running_.push_back(RunningTest{index, Clock::now()});
        }
    }

    void report_finished() {
        for (TestLauncher::Finished& done : finished_) {
            std::erase_if(running_,
                          [&](const RunningTest& entry) { return entry.index == done.index; });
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
    // for any other the time since it started serves.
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
        return since_start;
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
            reporter_.test_running_long(*tests_[entry.index].test);
        }
    }

    std::span<const SelectedTest> tests_;
    const ExecutionSettings& settings_;
    TestLauncher& launcher_;
    RunEvents& reporter_;
    const std::size_t threads_;
    RunTally tally_;
    std::vector<RunningTest> running_;
    std::vector<TestLauncher::Finished> finished_;
    const std::function<void()> flush_ = [this] { reporter_.flush_due(); };
    std::size_t next_ = 0;
    bool starting_ = true;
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

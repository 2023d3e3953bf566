// The schedule, against a launcher that finishes tests when the
// test says so: what starts when, in which order results are reported, and
// how fail-fast, ensure-time, the long-running notice and flushing work.

#include "execution/schedule.hpp"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <vctest/test_clock.hpp>

#include "execution/test_execution.hpp"
#include "execution/worker_pool.hpp"
#include "fake_tests.hpp"
#include "recording_reporter.hpp"

namespace vctest {
namespace {

using namespace std::chrono_literals;
using testing::fake_test;
using testing::RecordingReporter;

// Runs nothing: each wait finishes one running test (the oldest, or the
// newest), after a number of waits that find nothing, as if their deadline
// had passed. Logs its starts into the reporter's events.
class ScriptedLauncher final : public TestLauncher {
  public:
    // Shares the run's reporter, so that starts, cancels and reports land in one event list and
    // their order can be compared. The reporter must outlive the launcher.
    explicit ScriptedLauncher(RecordingReporter& reporter) : reporter_(reporter) {}

    // What a started test will report; a test without an entry in `outcomes` passes in 1 ms.
    struct Outcome {
        TestOutcome outcome = TestOutcome::ok;
        std::chrono::nanoseconds exec_time = 1ms;
    };
    // The keys are views: their text must live as long as the map, as string literals do.
    std::map<std::string_view, Outcome> outcomes;
    // Counted down by one in each wait that hands back nothing.
    int idle_waits = 0;
    bool newest_first = false;
    // Started tests wait in a queue; a cancel takes back all but the first
    // `in_tests` of those not finished.
    bool queues = false;
    // How many of the oldest unfinished tests count as already begun, and so cannot be cancelled.
    std::size_t in_tests = 1;

    // The highest number of tests started and not yet finished, which includes queued ones when
    // `queues` is set.
    std::size_t most_running = 0;
    // One entry for each wait, in order; an empty one means the schedule was willing to wait
    // without limit.
    std::vector<std::optional<Clock::time_point>> deadlines;

    // Settles the whole result at the start; wait_finished later just hands it over. The reported
    // time is therefore the scripted one, however long the test really takes.
    void start(std::size_t index, const TestDescriptor& test, unsigned thread_number) override {
        reporter_.events.push_back("start " + std::string(test.name) + " as " +
                                   std::to_string(thread_number));
        running_.push_back(Finished{index, TestResult{}});
        TestResult& result = running_.back().result;
        result.test = &test;
        const Outcome outcome = outcomes.contains(test.name) ? outcomes.at(test.name) : Outcome{};
        result.outcome = outcome.outcome;
        result.exec_time = outcome.exec_time;
        most_running = std::max(most_running, running_.size());
    }

    // Adds nothing, so each result has to come through wait_finished and the order of events is
    // the same on every run.
    void take_finished(std::vector<Finished>&) override {}
    bool queues_tests() const override { return queues; }
    // Takes tests from the back, so the newest is cancelled first. With `in_tests` at 1 and three
    // tests left, the last two go and the oldest stays.
    void cancel_queued(std::vector<std::size_t>& cancelled) override {
        while (running_.size() > in_tests) {
            cancelled.push_back(running_.back().index);
            reporter_.events.push_back("cancel " + std::string(running_.back().result.test->name));
            running_.pop_back();
        }
    }

    void wait_finished(std::optional<Clock::time_point> deadline, std::vector<Finished>& finished,
                       const std::function<void()>& before_sleeping) override {
        deadlines.push_back(deadline);
        // Called in each wait, even if a result is about to be handed over, so a run with recorded
        // flushes shows one for every wait.
        before_sleeping();
        if (idle_waits > 0) {
            --idle_waits;
            return;
        }
        // From here on a running test is needed: back() and front() of an empty deque are
        // undefined. The schedule may wait only while some test is out.
        if (newest_first) {
            finished.push_back(std::move(running_.back()));
            running_.pop_back();
        } else {
            finished.push_back(std::move(running_.front()));
            running_.pop_front();
        }
    }

  private:
    RecordingReporter& reporter_;
    // Oldest start at the front, newest at the back.
    std::deque<Finished> running_;
};

// The selection points into `tests`, so that vector must stay alive and unchanged until the run is
// over.
std::vector<SelectedTest> selection(const std::vector<TestDescriptor>& tests) {
    std::vector<SelectedTest> selected;
    for (const TestDescriptor& test : tests) {
        selected.push_back(SelectedTest{&test, test.ignored});
    }
    return selected;
}

std::vector<TestDescriptor> named(std::initializer_list<std::string_view> names) {
    std::vector<TestDescriptor> tests;
    for (const std::string_view name : names) {
        tests.push_back(fake_test(name));
    }
    return tests;
}

// A run against the scripted launcher. `reporter` is declared before `launcher` because the
// launcher is built with a reference to it.
struct ScriptedRun {
    RecordingReporter reporter;
    ScriptedLauncher launcher{reporter};
    ExecutionSettings settings;

    RunTally execute(const std::vector<TestDescriptor>& tests) {
        return execute_tests(selection(tests), settings, launcher, reporter);
    }
    std::vector<std::string> finished_names() const {
        std::vector<std::string> names;
        for (const TestResult& result : reporter.results) {
            names.emplace_back(result.test->name);
        }
        return names;
    }
};

TEST(Schedule, StartsInSelectionOrderAtMostTheThreadCountAtOnce) {
    ScriptedRun run;
    run.settings.threads = 3;
    const auto tests = named({"a", "b", "c", "d", "e", "f", "g"});
    const RunTally tally = run.execute(tests);
    EXPECT_EQ(run.launcher.most_running, 3u);
    EXPECT_EQ(tally.passed, 7u);
    // The number after `as` belongs to the test, not to a thread: a, b and c get 2, 3 and 4, and d
    // gets 5 although it takes the place a left. Each finish lets exactly one more test start.
    EXPECT_EQ(run.reporter.events,
              (std::vector<std::string>{
                  "started a",    "start a as 2", "started b",    "start b as 3", "started c",
                  "start c as 4", "finished a",   "started d",    "start d as 5", "finished b",
                  "started e",    "start e as 6", "finished c",   "started f",    "start f as 7",
                  "finished d",   "started g",    "start g as 8", "finished e",   "finished f",
                  "finished g"}));
}

TEST(Schedule, ReportsResultsInTheOrderTheyFinish) {
    ScriptedRun run;
    run.settings.threads = 3;
    // All three tests are running before the first wait, so handing back the newest first turns
    // the order around.
    run.launcher.newest_first = true;
    const auto tests = named({"a", "b", "c"});
    run.execute(tests);
    EXPECT_EQ(run.finished_names(), (std::vector<std::string>{"c", "b", "a"}));
}

TEST(Schedule, IgnoredTestsAreReportedWithoutStarting) {
    std::vector<TestDescriptor> tests = named({"ignored", "runs"});
    tests[0].ignored = true;
    tests[0].ignore_message = "needs a network";
    ScriptedRun run;
    const RunTally tally = run.execute(tests);
    // An ignored test uses up no number: `runs` is second in the selection and still starts as 2.
    EXPECT_EQ(run.reporter.events,
              (std::vector<std::string>{"started ignored", "finished ignored", "started runs",
                                        "start runs as 2", "finished runs"}));
    EXPECT_EQ(run.reporter.results[0].outcome, TestOutcome::ignored);
    EXPECT_EQ(run.reporter.results[0].message, "needs a network");
    // No time at all, which differs from a time of zero.
    EXPECT_FALSE(run.reporter.results[0].exec_time.has_value());
    EXPECT_EQ(tally.ignored, 1u);
    EXPECT_EQ(tally.passed, 1u);
}

TEST(Schedule, FailFastStartsNothingAfterTheFirstFailure) {
    ScriptedRun run;
    run.settings.threads = 2;
    run.settings.fail_fast = true;
    run.launcher.outcomes["fails"] = {TestOutcome::failed};
    // `first` and `fails` start together. When `first` finishes, `second` takes its place; then
    // `fails` finishes, and from there `never` may not start while `second` runs to its end.
    const auto tests = named({"first", "fails", "second", "never"});
    const RunTally tally = run.execute(tests);
    EXPECT_EQ(run.finished_names(), (std::vector<std::string>{"first", "fails", "second"}))
        << "tests already running when the failure comes in still finish";
    EXPECT_EQ(std::count(run.reporter.events.begin(), run.reporter.events.end(), "started never"),
              0);
    EXPECT_EQ(tally.passed, 2u);
    EXPECT_EQ(tally.failed, 1u);
}

// A launcher that queues tests gets some queued ahead of its threads, but
// only with capture: without it a test writes to the report's streams and is
// handed over only when it may start at once.
struct QueueAheadCase {
    bool capture;
    // The most tests that may be handed to the launcher and not yet finished.
    std::size_t most_out;
};

class QueueAhead : public ::testing::TestWithParam<QueueAheadCase> {};

TEST_P(QueueAhead, KeepsTestsQueuedAheadOfTheThreadsOnlyWithCapture) {
    ScriptedRun run;
    run.settings.threads = 2;
    run.settings.capture = GetParam().capture;
    run.launcher.queues = true;
    // A hundred tests are more than the highest limit of 66, so the peak is set by the limit and
    // not by running out of tests.
    const std::vector<TestDescriptor> tests(100, fake_test("t"));
    const RunTally tally = run.execute(tests);
    EXPECT_EQ(run.launcher.most_running, GetParam().most_out);
    EXPECT_EQ(tally.passed, 100u);
}

// With capture, 66 is 64 more than the two threads; without it, the peak is the thread count
// itself.
INSTANTIATE_TEST_SUITE_P(WithAndWithoutCapture, QueueAhead,
                         ::testing::Values(QueueAheadCase{true, 66}, QueueAheadCase{false, 2}));

TEST(Schedule, AQueuedTestsStartIsReportedOnlyOnceItIsKnownToHaveBegun) {
    ScriptedRun run;
    run.settings.threads = 2;
    run.launcher.queues = true;
    const auto tests = named({"a", "b", "c"});
    run.execute(tests);
    // All three tests are handed over at once, one more than there are threads. This launcher
    // gives no sign of a test having begun before it finishes, so each `started` comes right
    // before its `finished`.
    EXPECT_EQ(run.reporter.events,
              (std::vector<std::string>{"start a as 2", "start b as 3", "start c as 4", "started a",
                                        "finished a", "started b", "finished b", "started c",
                                        "finished c"}));
}

TEST(Schedule, FailFastTakesBackTheQueuedTestsWhichAreNeverReported) {
    ScriptedRun run;
    run.settings.threads = 2;
    run.settings.fail_fast = true;
    run.launcher.queues = true;
    run.launcher.outcomes["fails"] = {TestOutcome::failed};
    const auto tests = named({"fails", "in_a_test", "queued_1", "queued_2"});
    const RunTally tally = run.execute(tests);
    // After `fails` finishes, three tests are out. The launcher keeps the oldest, `in_a_test`, and
    // gives back queued_2 and then queued_1. Those two get neither a `started` nor a `finished`,
    // and the tally leaves them out.
    EXPECT_EQ(run.reporter.events,
              (std::vector<std::string>{
                  "start fails as 2", "start in_a_test as 3", "start queued_1 as 4",
                  "start queued_2 as 5", "started fails", "finished fails", "cancel queued_2",
                  "cancel queued_1", "started in_a_test", "finished in_a_test"}));
    EXPECT_EQ(tally.failed, 1u);
    EXPECT_EQ(tally.passed, 1u);
}

TEST(Schedule, EnsureTimeFailsOnlyPassingTestsOverTheCriticalTime) {
    std::vector<TestDescriptor> tests =
        named({"slow_unit", "slow_integration", "slow_failure", "quick_unit"});
    tests[0].kind = TestKind::unit;
    tests[2].kind = TestKind::unit;
    tests[3].kind = TestKind::unit;
    ScriptedRun run;
    run.settings.ensure_time = TimeLimits{};
    // The second value is the one that fails a test, and only when exceeded: 11 ms fails, while
    // `quick_unit` at exactly 10 ms passes. `slow_integration` is not marked as a unit test, so
    // its 999 ms are not held against this limit.
    run.settings.ensure_time->unit = TimeThreshold{5ms, 10ms};
    run.launcher.outcomes = {{"slow_unit", {TestOutcome::ok, 11ms}},
                             {"slow_integration", {TestOutcome::ok, 999ms}},
                             {"slow_failure", {TestOutcome::failed, 50ms}},
                             {"quick_unit", {TestOutcome::ok, 10ms}}};
    const RunTally tally = run.execute(tests);
    std::vector<TestOutcome> outcomes;
    for (const TestResult& result : run.reporter.results) {
        outcomes.push_back(result.outcome);
    }
    // `slow_failure` is over the limit as well but keeps its own outcome, so the real cause is not
    // hidden.
    EXPECT_EQ(outcomes, (std::vector<TestOutcome>{TestOutcome::time_limit_exceeded, TestOutcome::ok,
                                                  TestOutcome::failed, TestOutcome::ok}));
    // A test over its time limit counts as failed, next to the one that failed by itself.
    EXPECT_EQ(tally.failed, 2u);
}

TEST(Schedule, ReportsEachLongRunningTestOnceAndThenWaitsWithoutADeadline) {
    ScriptedRun run;
    run.settings.threads = 2;
    // At zero both notices are due as soon as the tests have started, so no real time has to pass.
    run.settings.long_running_after = 0ms;
    run.launcher.idle_waits = 1;
    const auto tests = named({"a", "b"});
    run.execute(tests);
    EXPECT_EQ(
        run.reporter.events,
        (std::vector<std::string>{"started a", "start a as 2", "started b", "start b as 3",
                                  "running long a", "running long b", "finished a", "finished b"}));
    // One idle wait and one for each finishing test. The first has a deadline because the notices
    // are still to come; after them there is nothing left to wake up for.
    ASSERT_EQ(run.launcher.deadlines.size(), 3u);
    EXPECT_TRUE(run.launcher.deadlines[0].has_value());
    EXPECT_FALSE(run.launcher.deadlines[1].has_value()) << "both were reported already";
}

TEST(Schedule, TheDeadlineIsTheOldestUnreportedTestsNotice) {
    ScriptedRun run;
    run.settings.threads = 2;
    run.settings.long_running_after = 60s;
    const auto before = TestLauncher::Clock::now();
    const auto tests = named({"a", "b"});
    run.execute(tests);
    ASSERT_FALSE(run.launcher.deadlines.empty());
    // The start time cannot be seen from here, so the deadline is bracketed: 60 s after a moment
    // before the run at the earliest, 60 s after a moment past it at the latest.
    const auto deadline = run.launcher.deadlines[0].value();
    EXPECT_GE(deadline, before + 60s);
    EXPECT_LE(deadline, TestLauncher::Clock::now() + 60s);
}

// Two tests on worker threads share a lock the way the suite's tests share
// ENV_LOCK: the one that waits for it inside an UncountedWait is not the one
// running long.
std::mutex shared_lock;

// Runs for 400 ms, twice the notice time of 200 ms, so its notice falls due while it still holds
// the lock.
void holds_the_lock() {
    const std::lock_guard held(shared_lock);
    std::this_thread::sleep_for(400ms);
}

void waits_for_the_lock() {
    // The head start lets the other test take the lock first; this one then waits for about 350
    // ms.
    std::this_thread::sleep_for(50ms);
    {
        // The wait must end as soon as the lock is taken, so that time spent holding it counts
        // again. A guard in this block would release the lock at the same brace, hence lock and
        // unlock by hand.
        const UncountedWait waiting;
        shared_lock.lock();
    }
    shared_lock.unlock();
}

TEST(Schedule, TheLongRunningNoticeNamesTheTestThatRunsNotTheOneWaiting) {
    RecordingReporter reporter;
    ExecutionSettings settings;
    settings.threads = 2;
    settings.capture = false;
    settings.long_running_after = 200ms;
    // Real threads are needed here, since ScriptedLauncher runs no test bodies.
    WorkerPool pool(false, 2);
    const std::vector<TestDescriptor> tests{fake_test("holds", &holds_the_lock),
                                            fake_test("waits", &waits_for_the_lock)};
    execute_tests(selection(tests), settings, pool, reporter);
    EXPECT_NE(std::find(reporter.events.begin(), reporter.events.end(), "running long holds"),
              reporter.events.end());
    EXPECT_EQ(std::find(reporter.events.begin(), reporter.events.end(), "running long waits"),
              reporter.events.end());
    for (const TestResult& result : reporter.results) {
        if (result.test->name == "waits") {
            // Counted in full it would be about 400 ms; without the wait about 50 ms remain.
            EXPECT_LT(*result.exec_time, 200ms) << "its wait is not its own time";
        }
    }
}

TEST(Schedule, FlushesWhenTheLauncherIsAboutToSleep) {
    ScriptedRun run;
    run.reporter.record_flushes = true;
    const auto tests = named({"a", "b"});
    run.execute(tests);
    // Each flush comes from the callback the launcher makes in its wait, after the start was
    // reported and before the result is.
    EXPECT_EQ(run.reporter.events,
              (std::vector<std::string>{"started a", "start a as 2", "flush", "finished a",
                                        "started b", "start b as 3", "flush", "finished b"}));
}

TEST(Schedule, WithoutCaptureFlushesBeforeEachTestStarts) {
    ScriptedRun run;
    run.reporter.record_flushes = true;
    run.settings.capture = false;
    const auto tests = named({"a"});
    run.execute(tests);
    // The first flush lies between the report of the start and the start itself: without capture
    // the test writes to the same streams, and buffered report text would come out after the
    // test's own. The second is the usual one before a wait.
    EXPECT_EQ(run.reporter.events, (std::vector<std::string>{"started a", "flush", "start a as 2",
                                                             "flush", "finished a"}));
}

}  // namespace
}  // namespace vctest

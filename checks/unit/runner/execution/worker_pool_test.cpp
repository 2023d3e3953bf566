// Worker threads: captured output stays with its test while tests run side
// by side, threads of long tests are named after them, a run never uses more
// threads than tests at once, a slow test does not hold back the tests queued
// behind it, fail-fast keeps queued tests from beginning, one thread runs the
// bodies on the calling thread, and a wait for results ends at its deadline
// or when woken.

#include "execution/worker_pool.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>

#include <gtest/gtest.h>

#include "capture/output_capture.hpp"
#include "execution/schedule.hpp"
#include "fake_tests.hpp"
#include "recording_reporter.hpp"

namespace vctest {
namespace {

using namespace std::chrono_literals;
using testing::fake_test;
using testing::RecordingReporter;

std::vector<SelectedTest> run_all(std::span<const TestDescriptor> tests) {
    std::vector<SelectedTest> selected;
    for (const TestDescriptor& test : tests) {
        selected.push_back(SelectedTest{&test, false});
    }
    return selected;
}

RunTally run_with(std::span<const TestDescriptor> tests, const ExecutionSettings& settings,
                  RunEvents& reporter) {
    const CapturingStreams capturing;
    WorkerPool pool(true, settings.threads, settings.fail_fast);
    return execute_tests(run_all(tests), settings, pool, reporter);
}

RunTally run_on_workers(std::span<const TestDescriptor> tests, std::size_t threads,
                        RecordingReporter& reporter) {
    ExecutionSettings settings;
    settings.threads = threads;
    return run_with(tests, settings, reporter);
}

// Bodies that write to both streams while their neighbours do the same.
std::atomic<int> writers_inside{0};
template <char Letter>
void write_letters() {
    ++writers_inside;
    const auto until = std::chrono::steady_clock::now() + 2s;
    while (writers_inside.load() < 4 && std::chrono::steady_clock::now() < until) {
        std::this_thread::yield();
    }
    for (int i = 0; i < 200; ++i) {
        std::cout << Letter;
        std::cerr << Letter << std::flush;
    }
}

TEST(WorkerPool, ParallelTestsCaptureOnlyTheirOwnOutput) {
    writers_inside = 0;
    const std::array tests{
        fake_test("writer_a", &write_letters<'a'>), fake_test("writer_b", &write_letters<'b'>),
        fake_test("writer_c", &write_letters<'c'>), fake_test("writer_d", &write_letters<'d'>)};
    RecordingReporter reporter;
    run_on_workers(tests, 4, reporter);
    ASSERT_EQ(reporter.results.size(), 4u);
    EXPECT_EQ(writers_inside.load(), 4);
    for (const TestResult& result : reporter.results) {
        EXPECT_EQ(result.captured_output, std::string(400, result.test->name.back()))
            << result.test->name;
    }
}

// Waits, within a bound, until another thread has named this one `name`.
bool named_within_bound(std::string_view name) {
    const auto until = std::chrono::steady_clock::now() + 10s;
    std::array<char, 16> current{};
    while (std::chrono::steady_clock::now() < until) {
        pthread_getname_np(pthread_self(), current.data(), current.size());
        if (name == current.data()) {
            return true;
        }
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

std::atomic<bool> long_test_was_named{false};
void waits_to_be_named() { long_test_was_named = named_within_bound("a_rather_long_t"); }

std::string name_after_the_long_test;
void records_its_thread_name() {
    std::array<char, 16> name{};
    pthread_getname_np(pthread_self(), name.data(), name.size());
    name_after_the_long_test = name.data();
}

// With one thread the bodies run on the calling thread, with more on workers:
// either way a thread is named after its test only once the test runs long,
// and gives the name up when the test ends.
class ThreadNames : public ::testing::TestWithParam<std::size_t> {};

TEST_P(ThreadNames, ALongTestsThreadCarriesItsNameTruncatedTo15BytesUntilItEnds) {
    long_test_was_named = false;
    std::array<char, 16> own_name{};
    pthread_getname_np(pthread_self(), own_name.data(), own_name.size());
    const std::array tests{fake_test("a_rather_long_test_name", &waits_to_be_named),
                           fake_test("short_after_it", &records_its_thread_name)};
    RecordingReporter reporter;
    run_on_workers(tests, GetParam(), reporter);
    EXPECT_TRUE(long_test_was_named.load());
    EXPECT_NE(name_after_the_long_test, "a_rather_long_t");
    std::array<char, 16> name_now{};
    pthread_getname_np(pthread_self(), name_now.data(), name_now.size());
    EXPECT_STREQ(name_now.data(), own_name.data()) << "the runner's thread keeps its name";
}

INSTANTIATE_TEST_SUITE_P(OneOrMoreThreads, ThreadNames, ::testing::Values(1u, 3u));

std::mutex threads_mutex;
std::set<std::thread::id> threads_seen;
void records_thread() {
    const std::lock_guard lock(threads_mutex);
    threads_seen.insert(std::this_thread::get_id());
}

TEST(WorkerPool, NeverUsesMoreThreadsThanTestsAtOnce) {
    threads_seen.clear();
    std::vector<TestDescriptor> tests(300, fake_test("quick", &records_thread));
    RecordingReporter reporter;
    const RunTally tally = run_on_workers(tests, 3, reporter);
    EXPECT_EQ(tally.passed, 300u);
    EXPECT_GE(threads_seen.size(), 1u);
    EXPECT_LE(threads_seen.size(), 3u);
    EXPECT_FALSE(threads_seen.contains(std::this_thread::get_id()))
        << "tests run on worker threads";
}

// Thousands of tests that return at once, their results taken in piles, with
// workers sleeping and being woken: each result comes back once.
std::atomic<int> quick_runs{0};
void counts_its_run() { ++quick_runs; }

TEST(WorkerPool, AStreamOfQuickTestsReportsEachTestOnce) {
    quick_runs = 0;
    std::vector<TestDescriptor> tests(5000, fake_test("quick", &counts_its_run));
    RecordingReporter reporter;
    const RunTally tally = run_on_workers(tests, 6, reporter);
    EXPECT_EQ(tally.passed, tests.size());
    EXPECT_EQ(quick_runs.load(), 5000);
    std::set<const TestDescriptor*> reported;
    for (const TestResult& result : reporter.results) {
        reported.insert(result.test);
    }
    EXPECT_EQ(reporter.results.size(), tests.size());
    EXPECT_EQ(reported.size(), tests.size()) << "a result was lost or reported twice";
}

// Forty quick tests make the chunks grow; the slow one then waits, within a
// bound, for the twenty quick tests queued after it, which a chunk may hold
// behind it.
constexpr int kQueuedBehind = 20;
std::atomic<int> behind_done{0};
std::atomic<bool> slow_saw_all_behind{false};
void quick_ahead() {}
void quick_behind() { ++behind_done; }
void slow_waits_for_those_behind() {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (behind_done.load() < kQueuedBehind && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(1ms);
    }
    slow_saw_all_behind = behind_done.load() == kQueuedBehind;
}

TEST(WorkerPool, ASlowTestDoesNotHoldBackTheTestsQueuedBehindIt) {
    behind_done = 0;
    slow_saw_all_behind = false;
    std::vector<TestDescriptor> tests(40, fake_test("ahead", &quick_ahead));
    tests.push_back(fake_test("slow", &slow_waits_for_those_behind));
    tests.insert(tests.end(), kQueuedBehind, fake_test("behind", &quick_behind));
    RecordingReporter reporter;
    const RunTally tally = run_on_workers(tests, 2, reporter);
    EXPECT_EQ(tally.passed, tests.size());
    EXPECT_TRUE(slow_saw_all_behind.load()) << "the others ended while it ran";
}

// Two tests hold both workers; the third waits in the queue meanwhile. Its
// time, and its clock for the long-running notice, start only when a worker
// begins its body.
void sleeps_a_while() { std::this_thread::sleep_for(100ms); }

TEST(WorkerPool, AQueuedTestCountsItsTimeFromWhenItsBodyBegins) {
    const std::array tests{fake_test("holds_a_worker", &sleeps_a_while),
                           fake_test("holds_the_other", &sleeps_a_while),
                           fake_test("queued_meanwhile", &quick_ahead)};
    ExecutionSettings settings;
    settings.threads = 2;
    settings.long_running_after = 30ms;
    RecordingReporter reporter;
    run_with(tests, settings, reporter);
    const auto& events = reporter.events;
    EXPECT_EQ(std::count(events.begin(), events.end(), "running long queued_meanwhile"), 0)
        << "waiting in the queue is not running";
    ASSERT_EQ(reporter.results.size(), 3u);
    std::optional<std::chrono::nanoseconds> held, queued;
    for (const TestResult& result : reporter.results) {
        (result.test->name == "queued_meanwhile" ? queued : held) = result.exec_time;
    }
    EXPECT_LT(queued.value(), held.value());
}

// Once a test has failed, a fail-fast run begins no queued test: every body
// that ran is reported, the rest never begin and are not reported at all.
std::atomic<int> bodies_run{0};
void counts_and_passes() { ++bodies_run; }
void counts_and_fails() {
    ++bodies_run;
    throw std::runtime_error("fails");
}

TEST(WorkerPool, FailFastBeginsNoQueuedTestAfterAFailure) {
    bodies_run = 0;
    std::vector<TestDescriptor> tests{fake_test("fails", &counts_and_fails)};
    tests.insert(tests.end(), 2000, fake_test("passes", &counts_and_passes));
    ExecutionSettings settings;
    settings.threads = 2;
    settings.fail_fast = true;
    RecordingReporter reporter;
    const RunTally tally = run_with(tests, settings, reporter);
    EXPECT_EQ(tally.failed, 1u);
    EXPECT_EQ(reporter.results.size(), static_cast<std::size_t>(bodies_run.load()));
    EXPECT_LT(reporter.results.size(), tests.size());
    const auto started =
        std::count_if(reporter.events.begin(), reporter.events.end(),
                      [](const std::string& event) { return event.starts_with("started "); });
    EXPECT_EQ(static_cast<std::size_t>(started), reporter.results.size())
        << "a test that never began is not reported as started";
}

std::vector<std::thread::id> body_threads;
void records_its_thread() { body_threads.push_back(std::this_thread::get_id()); }

TEST(WorkerPool, OneThreadRunsTheBodiesOnTheCallingThreadInSelectionOrder) {
    body_threads.clear();
    const std::array tests{fake_test("first", &records_its_thread),
                           fake_test("second", &records_its_thread),
                           fake_test("third", &records_its_thread)};
    RecordingReporter reporter;
    run_on_workers(tests, 1, reporter);
    EXPECT_EQ(body_threads, std::vector<std::thread::id>(3, std::this_thread::get_id()));
    EXPECT_EQ(reporter.events,
              (std::vector<std::string>{"started first", "finished first", "started second",
                                        "finished second", "started third", "finished third"}))
        << "each start is reported before its body runs";
}

// Passes the events on, and lets a body wait for the long-running notice,
// which comes from another thread while the body runs on the calling one.
class NoticeWatch final : public RunEvents {
  public:
    void run_started(const RunStart& start) override { recorded.run_started(start); }
    void test_started(const TestDescriptor& test) override { recorded.test_started(test); }
    void test_finished(const TestResult& result) override { recorded.test_finished(result); }
    void test_running_long(const TestDescriptor& test) override {
        recorded.test_running_long(test);
        {
            const std::lock_guard lock(mutex);
            noticed = true;
        }
        notice_came.notify_all();
    }
    void run_finished(const RunTally& tally) override { recorded.run_finished(tally); }
    void flush_due() override { recorded.flush_due(); }

    RecordingReporter recorded;
    std::mutex mutex;
    std::condition_variable notice_came;
    bool noticed = false;
};

NoticeWatch* notice_watch = nullptr;
std::atomic<bool> notice_came_while_running{false};
void waits_for_its_notice() {
    std::unique_lock lock(notice_watch->mutex);
    notice_came_while_running =
        notice_watch->notice_came.wait_for(lock, 10s, [] { return notice_watch->noticed; });
}

TEST(WorkerPool, OneThreadStillFlushesAndGivesTheLongRunningNoticeWhileTheBodyRuns) {
    NoticeWatch watch;
    watch.recorded.record_flushes = true;
    notice_watch = &watch;
    notice_came_while_running = false;
    const std::array tests{fake_test("runs_long", &waits_for_its_notice)};
    ExecutionSettings settings;
    settings.threads = 1;
    settings.long_running_after = 1ms;
    run_with(tests, settings, watch);
    notice_watch = nullptr;
    EXPECT_TRUE(notice_came_while_running.load());
    EXPECT_EQ(watch.recorded.events,
              (std::vector<std::string>{"started runs_long", "flush", "running long runs_long",
                                        "flush", "finished runs_long"}))
        << "a body that runs long has its line flushed, then its notice";
}

// A test that runs until it is let go, so a wait sees nothing finished.
std::mutex gate_mutex;
std::condition_variable gate_opened;
bool gate_open = false;
void waits_at_the_gate() {
    std::unique_lock lock(gate_mutex);
    gate_opened.wait(lock, [] { return gate_open; });
}
void open_gate() {
    {
        const std::lock_guard lock(gate_mutex);
        gate_open = true;
    }
    gate_opened.notify_all();
}

class WaitForResults : public ::testing::Test {
  protected:
    WaitForResults() { gate_open = false; }
    ~WaitForResults() override { open_gate(); }

    // Waits for the one test started, and returns what came back; counts
    // the times the pool was about to sleep.
    std::vector<TestLauncher::Finished> wait(std::optional<TestLauncher::Clock::time_point> until) {
        std::vector<TestLauncher::Finished> finished;
        pool.wait_finished(until, finished, [this] { ++sleeps; });
        return finished;
    }

    const TestDescriptor gated = fake_test("gated", &waits_at_the_gate);
    WorkerPool pool{false, 2};
    int sleeps = 0;
};

TEST_F(WaitForResults, EndsAtTheDeadlineWithNothingFinished) {
    pool.start(0, gated, 2);
    const auto deadline = TestLauncher::Clock::now() + 30ms;
    EXPECT_TRUE(wait(deadline).empty());
    EXPECT_GE(TestLauncher::Clock::now(), deadline);
    EXPECT_EQ(sleeps, 1);
    open_gate();
    const std::vector<TestLauncher::Finished> finished = wait(std::nullopt);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].index, 0u);
    EXPECT_EQ(finished[0].result.outcome, TestOutcome::ok);
}

TEST_F(WaitForResults, AWakeFromAnotherThreadEndsAWaitWithoutADeadline) {
    pool.start(0, gated, 2);
    std::jthread waker([this] {
        std::this_thread::sleep_for(20ms);
        pool.wake();
    });
    EXPECT_TRUE(wait(std::nullopt).empty());
    waker.join();
    open_gate();
    EXPECT_EQ(wait(std::nullopt).size(), 1u) << "the wake is used up by the wait it ended";
}

TEST_F(WaitForResults, AWakeBeforeTheWaitEndsTheNextOne) {
    pool.start(0, gated, 2);
    pool.wake();
    EXPECT_TRUE(wait(std::nullopt).empty());
    EXPECT_EQ(sleeps, 0);
}

}  // namespace
}  // namespace vctest

// Worker threads: captured output stays with its test while tests run side
// by side, threads are named after their test, a run never uses more threads
// than tests at once, and a wait for results ends at its deadline or when
// woken.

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

RunTally run_on_workers(std::span<const TestDescriptor> tests, std::size_t threads,
                        RecordingReporter& reporter) {
    ExecutionSettings settings;
    settings.threads = threads;
    const CapturingStreams capturing;
    WorkerPool pool(true, threads);
    return execute_tests(run_all(tests), settings, pool, reporter);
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

std::string observed_thread_name;
void records_thread_name() {
    std::array<char, 32> name{};
    pthread_getname_np(pthread_self(), name.data(), name.size());
    observed_thread_name = name.data();
}

TEST(WorkerPool, WorkerThreadsAreNamedAfterTheirTestTruncatedTo15Bytes) {
    const std::array tests{fake_test("a_rather_long_test_name", &records_thread_name)};
    RecordingReporter reporter;
    run_on_workers(tests, 1, reporter);
    EXPECT_EQ(observed_thread_name, "a_rather_long_t");
}

// A body may rename its own thread; the next test on that thread still
// carries its own name, also when it shares the first 15 bytes with the last.
std::vector<std::string> names_seen;
void renames_its_thread() { pthread_setname_np(pthread_self(), "renamed-by-test"); }
void records_names() {
    std::array<char, 16> name{};
    pthread_getname_np(pthread_self(), name.data(), name.size());
    names_seen.emplace_back(name.data());
}

TEST(WorkerPool, EveryTestStartsUnderItsOwnNameWhateverTheLastTestDid) {
    names_seen.clear();
    const std::array tests{fake_test("shared_prefix_15_a", &records_names),
                           fake_test("shared_prefix_15_b", &renames_its_thread),
                           fake_test("shared_prefix_15_c", &records_names),
                           fake_test("other_name", &records_names)};
    RecordingReporter reporter;
    run_on_workers(tests, 1, reporter);
    EXPECT_EQ(names_seen,
              (std::vector<std::string>{"shared_prefix_1", "shared_prefix_1", "other_name"}));
}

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
    WorkerPool pool{false, 1};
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

/*
 * Runs small fake test bodies through execute_tests and checks the events, results and tally that
 * come out at a RecordingReporter, covering output capture, the thread limit, failure reports,
 * fail-fast, ignored tests and time limits. Where a test has to see what a body did, the body
 * leaves it in a file-scope variable that is read after execute_tests has returned. The last part
 * calls judge directly with a table of expected failures and runs no body at all.
 */
#include "executor.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>

#include <gtest/gtest.h>
#include <vctest/check.hpp>

#include "fake_tests.hpp"
#include "output_capture.hpp"
#include "recording_reporter.hpp"
#include "test_execution.hpp"

namespace vctest {
namespace {

using namespace std::chrono_literals;
using testing::fake_test;
using testing::RecordingReporter;

// The result holds pointers to the descriptors, so these must outlive the run. The false means the
// test is to be run, not reported as ignored.
std::vector<SelectedTest> run_all(std::initializer_list<const TestDescriptor*> tests) {
    std::vector<SelectedTest> selected;
    for (const TestDescriptor* test : tests) selected.push_back(SelectedTest{test, false});
    return selected;
}

// Looks a result up by name because parallel tests may finish in any order. The reference points
// into reporter.results, so it is valid only while the reporter lives and gets no further results.
const TestResult& result_of(const RecordingReporter& reporter, std::string_view name) {
    const auto found = std::find_if(reporter.results.begin(), reporter.results.end(),
                                    [&](const TestResult& result) { return result.test->name == name; });
    if (found == reporter.results.end()) throw std::logic_error("no result for " + std::string(name));
    return *found;
}

// Bodies that write to both streams while their neighbours do the same.
std::atomic<int> writers_inside{0};
// The letter is a template parameter because a body takes no arguments: each instantiation is a
// function of its own that can be told apart by what it writes.
template <char Letter>
void write_letters() {
    ++writers_inside;
    // Holds each writer until all four are inside, so that their output really overlaps. The
    // two-second bound lets the test end even if fewer than four bodies run at once.
    const auto until = std::chrono::steady_clock::now() + 2s;
    while (writers_inside.load() < 4 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    // 200 rounds with one letter to each stream give the 400 letters expected per test.
    for (int i = 0; i < 200; ++i) {
        std::cout << Letter;
        std::cerr << Letter << std::flush;
    }
}

const TestDescriptor writer_a = fake_test("writer_a", &write_letters<'a'>);
const TestDescriptor writer_b = fake_test("writer_b", &write_letters<'b'>);
const TestDescriptor writer_c = fake_test("writer_c", &write_letters<'c'>);
const TestDescriptor writer_d = fake_test("writer_d", &write_letters<'d'>);

TEST(Executor, ParallelTestsCaptureOnlyTheirOwnOutput) {
    // The bodies only count up, so without this reset a repeated run in the same process would
    // start at 4 and no writer would wait for the others.
    writers_inside = 0;
    RecordingReporter reporter;
    ExecutionSettings settings;
    settings.threads = 4;
    const auto tests = run_all({&writer_a, &writer_b, &writer_c, &writer_d});
    {
        // The inner block ends the life of capturing as soon as the run is over, before the
        // assertions.
        const CapturingStreams capturing;
        execute_tests(tests, settings, reporter);
    }
    ASSERT_EQ(reporter.results.size(), 4u);
    // The element type is deduced from the first entry, which is why only that one spells out
    // std::pair.
    for (const auto& [name, letter] : {std::pair{"writer_a", 'a'}, {"writer_b", 'b'}, {"writer_c", 'c'}, {"writer_d", 'd'}}) {
        EXPECT_EQ(result_of(reporter, name).captured_output, std::string(400, letter)) << name;
    }
}

// Counts how many bodies are inside at once; each waits (bounded) until the
// expected number is reached.
std::mutex inside_mutex;
std::condition_variable inside_changed;
// The bodies touch inside and most_inside only while they hold inside_mutex.
int inside = 0;
int most_inside = 0;
void wait_for_three() {
    std::unique_lock lock(inside_mutex);
    ++inside;
    most_inside = std::max(most_inside, inside);
    inside_changed.notify_all();
    // Waiting releases the mutex so that other bodies can enter. With fewer than three threads the
    // wait runs out after two seconds and the test fails on most_inside instead of hanging.
    inside_changed.wait_for(lock, 2s, [] { return inside >= 3; });
    // The body stays counted while it sleeps without the lock. A fourth body started too early
    // thus has time to enter and raise most_inside to 4.
    lock.unlock();
    std::this_thread::sleep_for(5ms);
    lock.lock();
    --inside;
}

// Six bodies on three threads have to share them. A peak of exactly 3 shows both that the limit is
// reached and that it is not passed.
TEST(Executor, RunsAtMostTheThreadCountAtOnce) {
    const std::array tests{fake_test("p1", &wait_for_three), fake_test("p2", &wait_for_three),
                           fake_test("p3", &wait_for_three), fake_test("p4", &wait_for_three),
                           fake_test("p5", &wait_for_three), fake_test("p6", &wait_for_three)};
    std::vector<SelectedTest> selected;
    for (const auto& test : tests) selected.push_back(SelectedTest{&test, false});
    most_inside = 0;
    RecordingReporter reporter;
    ExecutionSettings settings;
    settings.threads = 3;
    const RunTally tally = execute_tests(selected, settings, reporter);
    EXPECT_EQ(most_inside, 3);
    EXPECT_EQ(tally.passed, 6u);
}

void fails_check() { vctest::check(false, "the check's message"); }
void passes() {}
void throws_runtime_error() { throw std::runtime_error("boom"); }
// An int has no what() to print, so this covers the "unknown exception" report.
void throws_int() { throw 7; }
// Aborting ends the whole test program, so a body that is run by mistake cannot go unnoticed.
void must_not_run() { std::abort(); }

const TestDescriptor failing = fake_test("failing", &fails_check);
const TestDescriptor passing = fake_test("passing", &passes);
const TestDescriptor passing_too = fake_test("passing_too", &passes);
const TestDescriptor runtime_error = fake_test("runtime_error", &throws_runtime_error);
const TestDescriptor unknown = fake_test("unknown", &throws_int);

// The exact event list holds only if each test finishes before the next one starts, so this relies
// on the default thread count. A failed check, a standard exception and a thrown int each count as
// one failure, which gives 3 failed and 2 passed.
TEST(Executor, OneThreadReportsInSelectionOrderAndGoesOnAfterFailures) {
    RecordingReporter reporter;
    ExecutionSettings settings;
    const auto tests = run_all({&passing, &failing, &runtime_error, &unknown, &passing_too});
    const CapturingStreams capturing;
    const RunTally tally = execute_tests(tests, settings, reporter);
    EXPECT_EQ(reporter.events,
              (std::vector<std::string>{"started passing", "finished passing", "started failing", "finished failing",
                                        "started runtime_error", "finished runtime_error", "started unknown",
                                        "finished unknown", "started passing_too", "finished passing_too"}));
    EXPECT_EQ(tally.passed, 2u);
    EXPECT_EQ(tally.failed, 3u);
}

// The first test started gets number 2, so passing is 2, failing 3, runtime_error 4 and unknown 5.
// Changing the order of the selection changes the expected numbers.
TEST(Executor, StopReportsNameTheThreadNumberInStartOrder) {
    RecordingReporter reporter;
    ExecutionSettings settings;
    const CapturingStreams capturing;
    execute_tests(run_all({&passing, &failing, &runtime_error, &unknown}), settings, reporter);
    // A failed check reports its source position, while the plain exceptions below have none and
    // read "failed:". The text stops before the line number, so that moving fails_check within the
    // file does not break the test.
    const std::string location = "failed at unit/runner/executor_test.cpp:";
    const std::string& failure_output = result_of(reporter, "failing").captured_output;
    EXPECT_TRUE(failure_output.starts_with("thread 'failing' (3) " + location)) << failure_output;
    EXPECT_NE(failure_output.find(":\nthe check's message\nnote: run with `VCTEST_BACKTRACE=1`"), std::string::npos)
        << failure_output;
    EXPECT_EQ(result_of(reporter, "runtime_error").captured_output, "thread 'runtime_error' (4) failed:\nboom\n");
    EXPECT_EQ(result_of(reporter, "unknown").captured_output, "thread 'unknown' (5) failed:\nunknown exception\n");
    EXPECT_EQ(result_of(reporter, "failing").outcome, TestOutcome::failed);
}

// passing_too gets no event and appears in neither count of the tally: one passed and one failed
// out of three selected.
TEST(Executor, FailFastStartsNothingAfterTheFirstFailure) {
    RecordingReporter reporter;
    ExecutionSettings settings;
    settings.fail_fast = true;
    const CapturingStreams capturing;
    const RunTally tally = execute_tests(run_all({&passing, &failing, &passing_too}), settings, reporter);
    EXPECT_EQ(reporter.events, (std::vector<std::string>{"started passing", "finished passing", "started failing",
                                                         "finished failing"}));
    EXPECT_EQ(tally.passed, 1u);
    EXPECT_EQ(tally.failed, 1u);
}

TEST(Executor, IgnoredTestsAreReportedWithoutRunning) {
    TestDescriptor ignored = fake_test("ignored", &must_not_run);
    ignored.ignored = true;
    ignored.ignore_message = "needs a network";
    RecordingReporter reporter;
    // The true in SelectedTest marks the test as ignored for this run; the descriptor supplies the
    // message that ends up in the result.
    const RunTally tally = execute_tests(std::vector{SelectedTest{&ignored, true}}, ExecutionSettings{}, reporter);
    ASSERT_EQ(reporter.results.size(), 1u);
    EXPECT_EQ(reporter.results[0].outcome, TestOutcome::ignored);
    EXPECT_EQ(reporter.results[0].message, "needs a network");
    EXPECT_FALSE(reporter.results[0].exec_time.has_value());
    EXPECT_EQ(tally.ignored, 1u);
}

void sleeps_long() { std::this_thread::sleep_for(150ms); }
void sleeps_then_fails() {
    std::this_thread::sleep_for(40ms);
    vctest::fail("late failure");
}

// The body sleeps 150 ms against a notice time of 30 ms, so the notice is due well before the end.
// A count of 1 shows that it is not repeated as further 30 ms spans go by. The second thread lets
// passing run beside the slow test.
TEST(Executor, ReportsALongRunningTestOnceBeforeItFinishes) {
    const TestDescriptor slow = fake_test("slow", &sleeps_long);
    RecordingReporter reporter;
    ExecutionSettings settings;
    settings.threads = 2;
    settings.long_running_after = 30ms;
    execute_tests(run_all({&slow, &passing}), settings, reporter);
    const auto long_line = std::find(reporter.events.begin(), reporter.events.end(), "running long slow");
    ASSERT_NE(long_line, reporter.events.end());
    EXPECT_EQ(std::count(reporter.events.begin(), reporter.events.end(), "running long slow"), 1);
    EXPECT_EQ(std::count(reporter.events.begin(), reporter.events.end(), "running long passing"), 0);
    // Both iterators point into events, so the smaller one is the event recorded earlier.
    EXPECT_LT(long_line, std::find(reporter.events.begin(), reporter.events.end(), "finished slow"));
}

// With a critical time of 10 ms for unit tests, slow passes its body but takes 150 ms and becomes
// time_limit_exceeded. slow_failure is also too slow at 40 ms, yet keeps its own failure.
// slow_integration leaves its kind unset and falls under the 1000 ms limit. The two failures in
// the tally are slow and slow_failure.
TEST(Executor, EnsureTimeFailsOnlyPassingTestsOverTheCriticalTime) {
    TestDescriptor slow = fake_test("slow", &sleeps_long);
    slow.kind = TestKind::unit;
    TestDescriptor slow_integration = fake_test("slow_integration", &sleeps_long);
    TestDescriptor slow_failure = fake_test("slow_failure", &sleeps_then_fails);
    slow_failure.kind = TestKind::unit;
    RecordingReporter reporter;
    ExecutionSettings settings;
    settings.ensure_time = TimeLimits{};
    settings.ensure_time->unit = TimeThreshold{5ms, 10ms};
    const CapturingStreams capturing;
    const RunTally tally = execute_tests(run_all({&slow, &slow_integration, &slow_failure, &passing}), settings, reporter);
    EXPECT_EQ(result_of(reporter, "slow").outcome, TestOutcome::time_limit_exceeded);
    EXPECT_EQ(result_of(reporter, "slow_integration").outcome, TestOutcome::ok) << "integration limit is 1000 ms";
    EXPECT_EQ(result_of(reporter, "slow_failure").outcome, TestOutcome::failed);
    EXPECT_EQ(result_of(reporter, "passing").outcome, TestOutcome::ok);
    EXPECT_EQ(tally.failed, 2u);
}

std::string observed_thread_name;
void records_thread_name() {
    // The buffer is larger than the 16 bytes, terminator included, that Linux allows for a thread
    // name, so the cut seen by the test comes from the name and not from the buffer.
    std::array<char, 32> name{};
    pthread_getname_np(pthread_self(), name.data(), name.size());
    observed_thread_name = name.data();
}

TEST(Executor, WorkerThreadsAreNamedAfterTheirTestTruncatedTo15Bytes) {
    const TestDescriptor named = fake_test("a_rather_long_test_name", &records_thread_name);
    RecordingReporter reporter;
    execute_tests(run_all({&named}), ExecutionSettings{}, reporter);
    EXPECT_EQ(observed_thread_name, "a_rather_long_t");
}

TEST(Executor, WithoutCaptureNothingIsCollected) {
    RecordingReporter reporter;
    ExecutionSettings settings;
    settings.capture = false;
    ::testing::internal::CaptureStderr();
    execute_tests(run_all({&failing}), settings, reporter);
    // This call also ends the redirection of stderr, so it comes before the assertions, whose
    // messages would otherwise be swallowed.
    const std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(reporter.results.at(0).captured_output.empty());
    EXPECT_TRUE(written.starts_with("thread 'failing' (2) failed at ")) << written;
}

// One row for judge: what the test expects, how its body ended, and the verdict. An empty failure
// means that the body returned normally; otherwise it holds the failure message.
struct JudgeCase {
    ExpectedFailure expected;
    std::optional<std::string> failure;
    TestOutcome outcome;
    std::string message;
};

class Judge : public ::testing::TestWithParam<JudgeCase> {};

TEST_P(Judge, WeighsTheBodyAgainstTheExpectedFailure) {
    const Verdict verdict = judge(GetParam().expected, GetParam().failure);
    EXPECT_EQ(verdict.outcome, GetParam().outcome);
    EXPECT_EQ(verdict.message, GetParam().message);
}

using Mode = ExpectedFailure::Mode;
// With no expectation a failure gives plain failed and an empty message. with_message looks for
// its text anywhere in the failure: "oo" is found in "boom", "bang" is not, and the verdict then
// quotes both. A body that does not fail gets the same message in both expecting modes.
INSTANTIATE_TEST_SUITE_P(
    ExpectedFailures, Judge,
    ::testing::Values(
        JudgeCase{{}, std::nullopt, TestOutcome::ok, ""},
        JudgeCase{{}, "boom", TestOutcome::failed, ""},
        JudgeCase{{Mode::any}, "boom", TestOutcome::ok, ""},
        JudgeCase{{Mode::any}, std::nullopt, TestOutcome::failed_with_message, "test did not fail as expected"},
        JudgeCase{{Mode::with_message, "oo"}, "boom", TestOutcome::ok, ""},
        JudgeCase{{Mode::with_message, "oo"}, std::nullopt, TestOutcome::failed_with_message,
                  "test did not fail as expected"},
        JudgeCase{{Mode::with_message, "bang"}, "boom", TestOutcome::failed_with_message,
                  "failure message did not contain the expected text\n      message: \"boom\"\n expected text: \"bang\""}));

}  // namespace
}  // namespace vctest

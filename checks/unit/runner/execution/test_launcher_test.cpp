// What tests report, the same whether they run on worker threads or in child
// processes: outcomes, captured output and stop reports, side-by-side runs,
// the long-running notice, and output without capture.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <stdlib.h>

#include <gtest/gtest.h>

#include <vc_common/temporary_directory.hpp>

#include "capture/output_capture.hpp"
#include "child_registry.hpp"
#include "execution/process_launcher.hpp"
#include "execution/schedule.hpp"
#include "execution/worker_pool.hpp"
#include "recording_reporter.hpp"

namespace vctest {
namespace {

using namespace std::chrono_literals;
using namespace vctest::testing;

enum class Mode { worker_threads, child_processes };

// gtest appends this to each test's name, so it may hold only letters, digits and underscores.
std::string mode_name(const ::testing::TestParamInfo<Mode>& info) {
    return info.param == Mode::worker_threads ? "WorkerThreads" : "ChildProcesses";
}

// Runs the same tests through either launcher, chosen by the parameter, so that one set of
// expectations covers both. A test adjusts settings first, then calls run, then reads the
// reporter.
class Launchers : public ::testing::TestWithParam<Mode> {
  protected:
    RunTally run(std::vector<const TestDescriptor*> tests, bool capture = true) {
        return run(reporter, tests, capture);
    }

    // Taking the reporter as an argument lets a test collect several runs separately; the shorter
    // overload records into the fixture's own.
    RunTally run(RecordingReporter& into, std::vector<const TestDescriptor*> tests, bool capture) {
        std::vector<SelectedTest> selected;
        for (const TestDescriptor* test : tests) {
            selected.push_back(SelectedTest{test, false});
        }
        // Overwrites whatever a test put in settings.capture, so the argument alone decides.
        settings.capture = capture;
        // Declared outside the branch and ahead of the launcher, so the capturing lasts through
        // execute_tests and ends only after the launcher is destroyed. It is filled only for
        // worker threads with capture on.
        std::optional<CapturingStreams> capturing;
        std::unique_ptr<TestLauncher> launcher;
        if (GetParam() == Mode::child_processes) {
            launcher = std::make_unique<ProcessLauncher>("unit", capture);
        } else {
            if (capture) {
                capturing.emplace();
            }
            // A thread count of 0 becomes 1 for the pool, while the settings handed to
            // execute_tests keep the 0.
            launcher =
                std::make_unique<WorkerPool>(capture, std::max<std::size_t>(settings.threads, 1));
        }
        return execute_tests(selected, settings, *launcher, into);
    }

    // Matches by the descriptor's address, not its name. The reference points into
    // reporter.results, so it is good only until another run adds to them. A test without a result
    // throws, which gtest reports as a failure.
    const TestResult& result_of(const TestDescriptor& test) const {
        for (const TestResult& result : reporter.results) {
            if (result.test == &test) {
                return result;
            }
        }
        throw std::logic_error("no result for " + std::string(test.name));
    }

    ExecutionSettings settings;
    RecordingReporter reporter;
};

// Output is compared by its two ends because a failed check prints its source position in between,
// which shifts whenever the registry file is edited.
struct OutcomeCase {
    const TestDescriptor* test;
    TestOutcome outcome;
    std::string message;
    // The captured output starts with this...
    std::string output_start;
    // ...and ends with this.
    std::string output_end;
};

class Outcomes : public Launchers {
  protected:
    static const std::vector<OutcomeCase>& cases() {
        // A thrown exception is reported as "failed:" with no position, a failed check as "failed
        // at" with one. An expected failure still leaves its report in the output although the
        // outcome is ok.
        static const std::vector<OutcomeCase> table{
            {&child_passes, TestOutcome::ok, "", "", ""},
            {&child_fails_check, TestOutcome::failed, "",
             "thread 'child_fails_check' (2) failed at checks/unit/runner/child_registry.cpp:",
             ":\nthe check's message\nnote: run with `VCTEST_BACKTRACE=1` environment variable to "
             "display a backtrace\n"},
            {&child_throws_runtime_error, TestOutcome::failed, "",
             "thread 'child_throws_runtime_error' (2) failed:\nboom\n", ""},
            {&child_throws_int, TestOutcome::failed, "",
             "thread 'child_throws_int' (2) failed:\nunknown exception\n", ""},
            {&child_expected_failure_fails, TestOutcome::ok, "",
             "thread 'child_expected_failure_fails' (2) failed at ",
             ":\non purpose\nnote: run with `VCTEST_BACKTRACE=1` environment variable to display a "
             "backtrace\n"},
            {&child_expected_message_missing, TestOutcome::failed_with_message,
             "failure message did not contain the expected text\n      message: \"boom\"\n "
             "expected text: \"bang\"",
             "thread 'child_expected_message_missing' (2) failed at ",
             ":\nboom\n"
             "note: run with `VCTEST_BACKTRACE=1` environment variable to display a backtrace\n"},
            {&child_writes_output, TestOutcome::ok, "", "to cout, to cerr, to clog\n", ""},
        };
        return table;
    }
};

TEST_P(Outcomes, EveryOutcomeWithItsMessageAndOutput) {
    for (const OutcomeCase& expected : cases()) {
        // A fresh reporter and a separate run for each row make results[0] the row's own result
        // and keep the number in every stop report at 2.
        RecordingReporter alone;
        run(alone, {expected.test}, true);
        ASSERT_EQ(alone.results.size(), 1u) << expected.test->name;
        const TestResult& result = alone.results[0];
        EXPECT_EQ(result.outcome, expected.outcome) << expected.test->name;
        EXPECT_EQ(result.message, expected.message) << expected.test->name;
        EXPECT_TRUE(result.captured_output.starts_with(expected.output_start))
            << expected.test->name << ":\n"
            << result.captured_output;
        EXPECT_TRUE(result.captured_output.ends_with(expected.output_end))
            << expected.test->name << ":\n"
            << result.captured_output;
        // Every string starts and ends with an empty one, so the two checks above prove nothing
        // for a silent test; only this comparison does.
        if (expected.output_start.empty() && expected.output_end.empty()) {
            EXPECT_EQ(result.captured_output, "") << expected.test->name;
        }
        EXPECT_TRUE(result.exec_time.has_value()) << expected.test->name;
    }
}

// Numbers begin at 2 with the first test started: child_passes takes 2 without printing it, so the
// three failing tests show 3, 4 and 5.
TEST_P(Outcomes, StopReportsNumberTheTestsInStartOrder) {
    run({&child_passes, &child_fails_check, &child_throws_runtime_error, &child_throws_int});
    EXPECT_TRUE(result_of(child_fails_check)
                    .captured_output.starts_with("thread 'child_fails_check' (3) failed at "));
    EXPECT_EQ(result_of(child_throws_runtime_error).captured_output,
              "thread 'child_throws_runtime_error' (4) failed:\nboom\n");
    EXPECT_EQ(result_of(child_throws_int).captured_output,
              "thread 'child_throws_int' (5) failed:\nunknown exception\n");
}

TEST_P(Outcomes, TestsRunSideBySideUpToTheThreadCount) {
    const vc_common::TemporaryDirectory directory("vctest-unit");
    // Set before the run so that child processes inherit it as well as worker threads seeing it.
    // The ASSERT stops the test if the variable could not be set.
    ASSERT_EQ(setenv(std::string(kRendezvousDirVariable).c_str(), directory.path().c_str(), 1), 0);
    // One thread for each of the four tests, so all of them can be under way at once.
    settings.threads = 4;
    const RunTally tally =
        run({&child_rendezvous_a, &child_rendezvous_b, &child_rendezvous_c, &child_rendezvous_d});
    // Removed again so that later tests in this process do not see a directory that is deleted
    // when this test ends.
    unsetenv(std::string(kRendezvousDirVariable).c_str());
    EXPECT_EQ(tally.passed, 4u);
    for (const TestResult& result : reporter.results) {
        EXPECT_EQ(result.captured_output, "") << result.test->name;
    }
}

TEST_P(Outcomes, ALongRunningTestIsReportedOnceBeforeItFinishes) {
    settings.long_running_after = 30ms;
    run({&child_sleeps});
    const auto& events = reporter.events;
    const auto notice = std::find(events.begin(), events.end(), "running long child_sleeps");
    ASSERT_NE(notice, events.end());
    // The test lasts at least 150 ms, five times the 30 ms threshold, so a notice repeated at
    // every interval would be counted here.
    EXPECT_EQ(std::count(events.begin(), events.end(), "running long child_sleeps"), 1);
    // Both iterators point into the same event list, so the smaller one is the event recorded
    // earlier.
    EXPECT_LT(notice, std::find(events.begin(), events.end(), "finished child_sleeps"));
    EXPECT_GE(result_of(child_sleeps).exec_time.value(), 150ms);
}

TEST_P(Outcomes, WithoutCaptureOutputGoesStraightThrough) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    run({&child_writes_output, &child_fails_check}, false);
    // Both captures are ended before the first check, so that gtest's own failure reports go to
    // the real output and not into the captured text.
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(result_of(child_writes_output).captured_output, "");
    EXPECT_EQ(result_of(child_fails_check).captured_output, "");
    // Uncaptured, the streams stay apart: the cout part arrives here and the cerr and clog parts
    // in the other text, where captured output would hold all three in one string.
    EXPECT_EQ(out, "to cout, ");
    EXPECT_TRUE(err.starts_with("to cerr, to clog\nthread 'child_fails_check' (3) failed at "))
        << err;
}

// Each Outcomes test is run twice, once for each launcher, against identical expectations.
INSTANTIATE_TEST_SUITE_P(BothWays, Outcomes,
                         ::testing::Values(Mode::worker_threads, Mode::child_processes), mode_name);

}  // namespace
}  // namespace vctest

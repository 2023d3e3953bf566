/*
 * Drives a LogfileReporter through one run and checks the plain text it writes. The local helpers
 * fill in the fixed durations and counts that the shared event builders want, so the test spells
 * out just outcome, output and message. The events go in the order of a real run, and the log is
 * compared once at the end.
 */
#include "reports/logfile_reporter.hpp"

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "fake_tests.hpp"
#include "report_events.hpp"

namespace vctest {
namespace {

using namespace std::chrono_literals;
using testing::fake_test;

const TestDescriptor alpha = fake_test("alpha");
const TestDescriptor beta = fake_test("beta");
const TestDescriptor gamma = fake_test("gamma");

TestResult result(const TestDescriptor& test, TestOutcome outcome, std::string output = {},
                  std::string message = {}) {
    return testing::finished_test(test, outcome, 1500ms, std::move(output), std::move(message));
}

RunTally tally(std::size_t passed, std::size_t failed, std::size_t ignored) {
    return testing::run_tally(passed, failed, ignored, 3, 250ms);
}

// Six finished tests give exactly six lines, so the start events and the final tally add nothing.
// The test name comes last, after any message: `failed: test did not fail as expected gamma`.
TEST(LogfileReporter, OneLinePerFinishedTest) {
    std::ostringstream log;
    LogfileReporter reporter(log);
    reporter.run_started(RunStart{6, std::nullopt});
    reporter.test_started(alpha);
    reporter.test_finished(result(alpha, TestOutcome::ok));
    reporter.test_finished(result(beta, TestOutcome::failed, "output is not logged"));
    reporter.test_finished(
        result(gamma, TestOutcome::failed_with_message, {}, "test did not fail as expected"));
    reporter.test_finished(result(alpha, TestOutcome::ignored));
    reporter.test_finished(result(beta, TestOutcome::ignored, {}, "slow"));
    reporter.test_finished(result(gamma, TestOutcome::time_limit_exceeded));
    reporter.run_finished(tally(1, 3, 2));
    EXPECT_EQ(log.str(),
              "ok alpha\n"
              "failed beta\n"
              "failed: test did not fail as expected gamma\n"
              "ignored alpha\n"
              "ignored: slow beta\n"
              "failed (time limit exceeded) gamma\n");
}

}  // namespace
}  // namespace vctest

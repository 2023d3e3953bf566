/*
 * Checks the plain log, which gets a line when a test finishes and nothing when the run or a test
 * starts or when the run ends. A LogfileReporter writes to a string stream, and the whole text is
 * compared once at the end.
 */
#include "reports/logfile_reporter.hpp"

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "reports/reporter_fixture.hpp"

namespace vctest {
namespace {

using testing::alpha;
using testing::beta;
using testing::gamma;
using testing::result;
using testing::tally;

TEST(LogfileReporter, OneLinePerFinishedTest) {
    std::ostringstream log;
    LogfileReporter reporter(log);
    reporter.run_started(RunStart{6, std::nullopt});
    reporter.test_started(alpha);
    reporter.test_finished(result(alpha, TestOutcome::ok));
    reporter.test_finished(result(beta, TestOutcome::failed, "output is not logged"));
    // A message follows the outcome word after a colon and comes before the name; captured output,
    // as in beta's failure above, is left out.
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

/*
 * Checks the terse report, which writes one character for a result and leaves the details of
 * failures to run_finished. The tests feed a TerseReporter by hand and compare its whole output,
 * using the fixture's descriptors, times and tally.
 */
#include "reports/terse_reporter.hpp"

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "reports/reporter_fixture.hpp"

namespace vctest {
namespace {

using namespace std::chrono_literals;

using testing::alpha;
using testing::beta;
using testing::gamma;
using testing::result;
using testing::tally;

TEST(TerseReporter, OneCharacterPerResultAndProgressAfterEvery88) {
    std::ostringstream out;
    TerseReporter reporter(out, ReportStyle{});
    reporter.run_started(RunStart{90, std::nullopt});
    // These 87 passes and the failure after them make 88 characters, so the progress 88/90 closes
    // the line. The last two results, i and F, start a new one; the 90 is the count given to
    // run_started.
    for (int i = 0; i < 87; ++i) {
        reporter.test_finished(result(alpha, TestOutcome::ok));
    }
    reporter.test_finished(result(beta, TestOutcome::failed, "beta's report\n"));
    reporter.test_finished(result(gamma, TestOutcome::ignored));
    // A time limit shows the same F as other failures. Alpha is then listed by name, without a
    // stdout section, as it has no output.
    reporter.test_finished(result(alpha, TestOutcome::time_limit_exceeded));
    reporter.run_finished(tally(87, 2, 1));
    EXPECT_EQ(out.str(), "\nrunning 90 tests\n" + std::string(87, '.') + "F 88/90\n" +
                             "iF"
                             "\nfailures:\n"
                             "\n---- beta stdout ----\nbeta's report\n\n"
                             "\nfailures:\n    alpha\n    beta\n"
                             "\ntest result: FAILED. 87 passed; 2 failed; 1 ignored; 0 measured; 3 "
                             "filtered out; finished in 0.25s\n\n");
}

TEST(TerseReporter, ColoursTheCharacters) {
    std::ostringstream out;
    ReportStyle style;
    style.colour = true;
    TerseReporter reporter(out, style);
    // Each character gets its own colour code and reset, so none depends on its neighbour.
    reporter.test_finished(result(alpha, TestOutcome::ok));
    reporter.test_finished(result(beta, TestOutcome::failed));
    reporter.test_finished(result(gamma, TestOutcome::ignored));
    EXPECT_EQ(out.str(), "\x1b[32m.\x1b[0m\x1b[31mF\x1b[0m\x1b[33mi\x1b[0m");
}

TEST(TerseReporter, LongRunningNoticeStandsOnItsOwnLine) {
    std::ostringstream out;
    TerseReporter reporter(out, ReportStyle{});
    reporter.test_finished(result(alpha, TestOutcome::ok));
    // The notice first ends the row of characters, and the next result begins a new row without a
    // progress count.
    reporter.test_running_long(beta);
    reporter.test_finished(result(beta, TestOutcome::ok));
    EXPECT_EQ(out.str(), ".\ntest beta has been running for over 60 seconds\n.");
}

}  // namespace
}  // namespace vctest

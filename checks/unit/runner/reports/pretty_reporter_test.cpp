/*
 * Checks the report meant for people by feeding events to a PrettyReporter and comparing the text
 * in its string stream. Result lines appear as tests finish; run_finished then adds the blocks of
 * output and names and the summary, so a test that is only about result lines can stop before that
 * call. The local helpers fix the times at 1234 ms and 2345 ms, which is where 1.234s and 2.35s in
 * the expected texts come from.
 */
#include "reports/pretty_reporter.hpp"

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "fake_tests.hpp"
#include "report_events.hpp"

namespace vctest {
namespace {

using namespace std::chrono_literals;
using testing::fake_test;

// Results only point at their descriptor, and names are still needed when the closing blocks are
// written, so these last for the whole program.
const TestDescriptor alpha = fake_test("alpha");
const TestDescriptor beta = fake_test("beta");
const TestDescriptor gamma = fake_test("gamma");

// The fixed time reaches the report only for tests that ran, as finished_test leaves it out for
// ignored ones.
TestResult result(const TestDescriptor& test, TestOutcome outcome, std::string output = {},
                  std::string message = {}) {
    return testing::finished_test(test, outcome, 1234ms, std::move(output), std::move(message));
}

RunTally tally(std::size_t passed, std::size_t failed, std::size_t ignored,
               std::size_t filtered_out) {
    // The summary shows two decimals, so 2.345 seconds reads as 2.35s.
    return testing::run_tally(passed, failed, ignored, filtered_out, 2345ms);
}

TEST(PrettyReporter, ManyThreadsPrintWholeLinesAsTestsFinish) {
    std::ostringstream out;
    PrettyReporter reporter(out, ReportStyle{});
    reporter.run_started(RunStart{2, std::nullopt});
    reporter.test_started(alpha);
    reporter.test_started(beta);
    // With several threads, starting a test prints nothing, since another may finish first and its
    // result would land in a half-written line. Here beta finishes before alpha, and both lines
    // stay whole.
    EXPECT_EQ(out.str(), "\nrunning 2 tests\n");
    reporter.test_finished(result(beta, TestOutcome::ok, "hidden output"));
    reporter.test_finished(result(alpha, TestOutcome::ok));
    reporter.run_finished(tally(2, 0, 0, 14));
    EXPECT_EQ(out.str(),
              "\nrunning 2 tests\n"
              "test beta ... ok\n"
              "test alpha ... ok\n"
              "\ntest result: ok. 2 passed; 0 failed; 0 ignored; 0 measured; 14 filtered out; "
              "finished in 2.35s\n\n");
}

TEST(PrettyReporter, OneThreadStartsTheLineWhenTheTestStarts) {
    std::ostringstream out;
    ReportStyle style;
    style.one_at_a_time = true;
    PrettyReporter reporter(out, style);
    reporter.run_started(RunStart{1, std::nullopt});
    reporter.test_started(alpha);
    // With one thread the name is printed at once, so a reader can see which test is running.
    // Finishing then adds only the outcome and the line end.
    EXPECT_EQ(out.str(), "\nrunning 1 test\ntest alpha ... ");
    reporter.test_finished(result(alpha, TestOutcome::ok));
    EXPECT_EQ(out.str(), "\nrunning 1 test\ntest alpha ... ok\n");
}

TEST(PrettyReporter, OneThreadLongRunningNoticeBreaksTheOpenLine) {
    std::ostringstream out;
    ReportStyle style;
    style.one_at_a_time = true;
    PrettyReporter reporter(out, style);
    reporter.test_started(alpha);
    // The notice has to end the open line first. The outcome can then no longer follow the name
    // printed at the start, so finishing writes the name again.
    reporter.test_running_long(alpha);
    reporter.test_finished(result(alpha, TestOutcome::ok));
    EXPECT_EQ(out.str(),
              "test alpha ... \n"
              "test alpha has been running for over 60 seconds\n"
              "test alpha ... ok\n");
}

TEST(PrettyReporter, FailuresBlockShowsCapturedOutputAndSortedNames) {
    std::ostringstream out;
    PrettyReporter reporter(out, ReportStyle{});
    // The second value is the shuffle seed, which the heading shows in brackets; without one, the
    // heading ends after the count.
    reporter.run_started(RunStart{3, 99});
    // Gamma finishes before beta, and the result lines keep that order, while the closing list of
    // names is sorted.
    reporter.test_finished(result(gamma, TestOutcome::failed, "gamma's report\n"));
    reporter.test_finished(result(alpha, TestOutcome::ok, "not shown"));
    // A failure without output or message gets no stdout section of its own, but its name still
    // appears in the list.
    reporter.test_finished(result(beta, TestOutcome::failed));
    reporter.run_finished(tally(1, 2, 0, 0));
    EXPECT_EQ(out.str(),
              "\nrunning 3 tests (shuffle seed: 99)\n"
              "test gamma ... FAILED\n"
              "test alpha ... ok\n"
              "test beta ... FAILED\n"
              "\nfailures:\n"
              "\n---- gamma stdout ----\ngamma's report\n\n"
              "\nfailures:\n    beta\n    gamma\n"
              "\ntest result: FAILED. 1 passed; 2 failed; 0 ignored; 0 measured; 0 filtered out; "
              "finished in 2.35s\n\n");
}

TEST(PrettyReporter, ShowOutputAddsTheSuccessesBlock) {
    std::ostringstream out;
    ReportStyle style;
    style.show_output = true;
    PrettyReporter reporter(out, style);
    reporter.test_finished(result(beta, TestOutcome::ok, "beta says hi\n"));
    // Alpha has no output, so it is only named in the successes block; the ignored gamma does not
    // appear there at all.
    reporter.test_finished(result(alpha, TestOutcome::ok));
    reporter.test_finished(result(gamma, TestOutcome::ignored));
    reporter.run_finished(tally(2, 0, 1, 0));
    EXPECT_EQ(out.str(),
              "test beta ... ok\n"
              "test alpha ... ok\n"
              "test gamma ... ignored\n"
              "\nsuccesses:\n"
              "\n---- beta stdout ----\nbeta says hi\n\n"
              "\nsuccesses:\n    alpha\n    beta\n"
              "\ntest result: ok. 2 passed; 0 failed; 1 ignored; 0 measured; 0 filtered out; "
              "finished in 2.35s\n\n");
}

TEST(PrettyReporter, OutcomeWordsTimesAndColour) {
    std::ostringstream out;
    ReportStyle style;
    style.colour = true;
    style.show_time = true;
    PrettyReporter reporter(out, style);
    reporter.test_finished(result(alpha, TestOutcome::ok));
    reporter.test_finished(result(beta, TestOutcome::time_limit_exceeded));
    // An ignored test has no time to show. Its reason comes after the colour reset, so only the
    // outcome word is coloured.
    reporter.test_finished(result(gamma, TestOutcome::ignored, {}, "slow"));
    // The message of a failure is not part of the result line; it appears later, in the failures
    // block.
    reporter.test_finished(
        result(alpha, TestOutcome::failed_with_message, {}, "test did not fail as expected"));
    EXPECT_EQ(out.str(),
              "test alpha ... \x1b[32mok\x1b[0m <1.234s>\n"
              "test beta ... \x1b[31mFAILED (time limit exceeded)\x1b[0m <1.234s>\n"
              "test gamma ... \x1b[33mignored\x1b[0m, slow\n"
              "test alpha ... \x1b[31mFAILED\x1b[0m <1.234s>\n");
}

TEST(PrettyReporter, FailureWithAMessageShowsItAsANote) {
    std::ostringstream out;
    PrettyReporter reporter(out, ReportStyle{});
    // Nothing was captured, yet the test gets a stdout section, because its message is enough to
    // open one and is written there as a note.
    reporter.test_finished(
        result(alpha, TestOutcome::failed_with_message, {}, "test did not fail as expected"));
    reporter.run_finished(tally(0, 1, 0, 0));
    EXPECT_NE(out.str().find(
                  "\nfailures:\n\n---- alpha stdout ----\nnote: test did not fail as expected\n\n"),
              std::string::npos)
        << out.str();
}

TEST(PrettyReporter, InvalidUtf8InCapturedOutputIsReplaced) {
    std::ostringstream out;
    PrettyReporter reporter(out, ReportStyle{});
    // The bad byte is replaced by U+FFFD when the output is shown, so the report remains valid
    // UTF-8 and the text around the byte is kept.
    reporter.test_finished(result(alpha, TestOutcome::failed, "bad \xff byte\n"));
    reporter.run_finished(tally(0, 1, 0, 0));
    EXPECT_NE(out.str().find("bad \xEF\xBF\xBD byte\n"), std::string::npos);
}

TEST(PrettyReporter, TestsFailFastCutShortAreCountedInOneLineBeforeTheSummary) {
    std::ostringstream out;
    PrettyReporter reporter(out, ReportStyle{});
    reporter.run_started(RunStart{3, std::nullopt});
    reporter.test_finished(result(alpha, TestOutcome::failed));
    // The result line carries only the word interrupted, without the message.
    reporter.test_finished(result(beta, TestOutcome::interrupted, "", "cut short by --fail-fast"));
    RunTally counted = tally(0, 1, 0, 0);
    // One failed, one interrupted and one not started add up to the 3 tests announced. No signal
    // is set in the tally, and the line before the summary names --fail-fast as the cause of the
    // stop.
    counted.interrupted = 1;
    counted.not_started = 1;
    reporter.run_finished(counted);
    EXPECT_NE(out.str().find("test beta ... interrupted\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("\nrun stopped by --fail-fast after a failure: 1 test cut short, 1 "
                             "never started\n\ntest result: FAILED. 0 passed; 1 failed;"),
              std::string::npos)
        << out.str();
}

}  // namespace
}  // namespace vctest

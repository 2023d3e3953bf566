// Terse, JSON, JUnit and log output for fixed event sequences.

#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fake_tests.hpp"
#include "json_reporter.hpp"
#include "junit_reporter.hpp"
#include "logfile_writer.hpp"
#include "report_events.hpp"
#include "terse_reporter.hpp"

namespace vctest {
namespace {

using namespace std::chrono_literals;
using testing::fake_test;

// The results built below point to these descriptors, so they live at file scope and outlast every
// reporter.
const TestDescriptor alpha = fake_test("alpha");
const TestDescriptor beta = fake_test("beta");
const TestDescriptor gamma = fake_test("gamma");

// Each result that is not ignored takes 1500 ms, which appears as 1.5 in the JSON and JUnit texts
// below.
TestResult result(const TestDescriptor& test, TestOutcome outcome, std::string output = {},
                  std::string message = {}) {
    return testing::finished_test(test, outcome, 1500ms, std::move(output), std::move(message));
}

// The fixed 3 and 250 ms are the source of "3 filtered out" and of the 0.25 seconds in the
// expected summaries.
RunTally tally(std::size_t passed, std::size_t failed, std::size_t ignored) {
    return testing::run_tally(passed, failed, ignored, 3, 250ms);
}

TEST(TerseReporter, OneCharacterPerResultAndProgressAfterEvery88) {
    std::ostringstream out;
    TerseReporter reporter(out, ReportStyle{});
    reporter.run_started(RunStart{90, std::nullopt});
    // 87 passes and the failure after them fill a line of 88 characters, which is closed with "
    // 88/90". The last two results start a new line.
    for (int i = 0; i < 87; ++i) {
        reporter.test_finished(result(alpha, TestOutcome::ok));
    }
    reporter.test_finished(result(beta, TestOutcome::failed, "beta's report\n"));
    reporter.test_finished(result(gamma, TestOutcome::ignored));
    reporter.test_finished(result(alpha, TestOutcome::time_limit_exceeded));
    reporter.run_finished(tally(87, 2, 1));
    // The time limit failure is shown as F like any other. The closing list has alpha before beta
    // although beta failed first, so it is not in order of arrival. alpha has no output and
    // therefore gets no stdout section.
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
    reporter.test_finished(result(alpha, TestOutcome::ok));
    reporter.test_finished(result(beta, TestOutcome::failed));
    reporter.test_finished(result(gamma, TestOutcome::ignored));
    // Each character carries its own colour and reset: 32 is green, 31 red and 33 yellow.
    EXPECT_EQ(out.str(), "\x1b[32m.\x1b[0m\x1b[31mF\x1b[0m\x1b[33mi\x1b[0m");
}

// The notice breaks off the open line of dots and ends with a newline, so the next dot starts a
// fresh line. No time passes here: the reporter prints the notice whenever it gets the event.
TEST(TerseReporter, LongRunningNoticeStandsOnItsOwnLine) {
    std::ostringstream out;
    TerseReporter reporter(out, ReportStyle{});
    reporter.test_finished(result(alpha, TestOutcome::ok));
    reporter.test_running_long(beta);
    reporter.test_finished(result(beta, TestOutcome::ok));
    EXPECT_EQ(out.str(), ".\ntest beta has been running for over 60 seconds\n.");
}

// Compares raw text, since parsing the JSON would hide changes in spacing and key order. The
// "timeout" event for beta is only the long-running notice; its outcome follows in a later event.
// Output is dropped for the passed test and kept for the failed one.
TEST(JsonReporter, EventsWithExactSpacing) {
    std::ostringstream out;
    JsonReporter reporter(out, ReportStyle{});
    reporter.run_started(RunStart{3, std::nullopt});
    reporter.test_started(alpha);
    reporter.test_finished(result(alpha, TestOutcome::ok, "hidden without --show-output"));
    reporter.test_started(beta);
    reporter.test_running_long(beta);
    reporter.test_finished(result(beta, TestOutcome::failed, "line \"one\"\n\ttab\\"));
    reporter.test_finished(result(gamma, TestOutcome::ignored, {}, "not today"));
    reporter.run_finished(tally(1, 1, 1));
    EXPECT_EQ(out.str(),
              "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 3 }\n"
              "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"alpha\" }\n"
              "{ \"type\": \"test\", \"name\": \"alpha\", \"event\": \"ok\" }\n"
              "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"beta\" }\n"
              "{ \"type\": \"test\", \"event\": \"timeout\", \"name\": \"beta\" }\n"
              "{ \"type\": \"test\", \"name\": \"beta\", \"event\": \"failed\", \"stdout\": \"line "
              "\\\"one\\\"\\n\\ttab\\\\\" }\n"
              "{ \"type\": \"test\", \"name\": \"gamma\", \"event\": \"ignored\", \"message\": "
              "\"not today\" }\n"
              "{ \"type\": \"suite\", \"event\": \"failed\", \"passed\": 1, \"failed\": 1, "
              "\"ignored\": 1, "
              "\"measured\": 0, \"filtered_out\": 3, \"exec_time\": 0.25 }\n");
}

// The seed appears because RunStart holds one here, unlike in the test above. beta has no output
// and so gets no "stdout" key, even with show_output on. A time limit failure is reported as
// "failed" with a "reason" after the output.
TEST(JsonReporter, TimesShownOutputMessagesAndReasons) {
    std::ostringstream out;
    ReportStyle style;
    style.show_output = true;
    style.show_time = true;
    JsonReporter reporter(out, style);
    reporter.run_started(RunStart{2, 12345});
    reporter.test_finished(result(alpha, TestOutcome::ok, "shown\n"));
    reporter.test_finished(
        result(beta, TestOutcome::failed_with_message, {}, "test did not fail as expected"));
    reporter.test_finished(result(gamma, TestOutcome::time_limit_exceeded, "slow\n"));
    EXPECT_EQ(
        out.str(),
        "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 2, \"shuffle_seed\": 12345 "
        "}\n"
        "{ \"type\": \"test\", \"name\": \"alpha\", \"event\": \"ok\", \"exec_time\": 1.5, "
        "\"stdout\": \"shown\\n\" }\n"
        "{ \"type\": \"test\", \"name\": \"beta\", \"event\": \"failed\", \"exec_time\": 1.5, "
        "\"message\": \"test did not fail as expected\" }\n"
        "{ \"type\": \"test\", \"name\": \"gamma\", \"event\": \"failed\", \"exec_time\": 1.5, "
        "\"stdout\": \"slow\\n\", \"reason\": \"time limit exceeded\" }\n");
}

TEST(JsonReporter, EveryLineParsesBackToTheCapturedText) {
    // The space after \x1f is needed: a hex escape takes in every hex digit that follows, so the d
    // of "del" would become part of it. The last two bytes are one UTF-8 character.
    std::string awkward = "quote\" backslash\\ \b\f\r\n\t ctrl\x01\x1f del\x7f utf8 \xC3\xA9";
    std::ostringstream out;
    JsonReporter reporter(out, ReportStyle{});
    reporter.test_finished(result(alpha, TestOutcome::failed, awkward));
    // The parser accepts a single document, so only one event may be written to this stream.
    const auto parsed = nlohmann::json::parse(out.str());
    EXPECT_EQ(parsed.at("stdout").get<std::string>(), awkward);
    // JSON allows the byte 0x7f unescaped, so parsing alone would not show that it is escaped; the
    // raw text has to be searched.
    EXPECT_NE(out.str().find("ctrl\\u0001\\u001f del\\u007f"), std::string::npos) << out.str();
}

TEST(JunitReporter, OneLineDocumentWithCasesFailuresAndOutput) {
    std::ostringstream out;
    JunitReporter reporter(out, ReportStyle{});
    reporter.run_started(RunStart{5, std::nullopt});
    reporter.test_finished(result(alpha, TestOutcome::ok, "passed output is hidden"));
    // This output holds what the writer has to split. A newline is written as &#xA; between two
    // CDATA sections. "]]>" would end a section early, so it is cut after "]]", and "<?" is cut
    // between its two characters.
    reporter.test_finished(result(beta, TestOutcome::failed, "a\nb]]>c<?d\n"));
    reporter.test_finished(result(gamma, TestOutcome::ignored));
    reporter.test_finished(
        result(alpha, TestOutcome::failed_with_message, {}, "did \"not\" <fail>"));
    reporter.test_finished(result(beta, TestOutcome::time_limit_exceeded));
    // The ignored gamma is counted in skipped="1" but gets no testcase element. The counts agree
    // with the five tests announced: 1 passed, 3 failed and 1 ignored.
    reporter.run_finished(tally(1, 3, 1));
    EXPECT_EQ(
        out.str(),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><testsuites>"
        "<testsuite name=\"test\" package=\"test\" id=\"0\" errors=\"0\" failures=\"3\" "
        "tests=\"5\" skipped=\"1\">"
        "<testcase classname=\"integration\" name=\"alpha\" time=\"1.5\"/>"
        "<testcase classname=\"integration\" name=\"beta\" time=\"1.5\"><failure type=\"assert\"/>"
        "<system-out><![CDATA[a]]>&#xA;<![CDATA[b]]]]><![CDATA[>c<]]><![CDATA[?d]]>&#xA;</"
        "system-out></testcase>"
        "<testcase classname=\"integration\" name=\"alpha\" time=\"1.5\">"
        "<failure type=\"assert\" message=\"did &quot;not&quot; &lt;fail&gt;\"/></testcase>"
        "<testcase classname=\"integration\" name=\"beta\" time=\"1.5\"><failure "
        "type=\"timeout\"/></testcase>"
        "<system-out/><system-err/></testsuite></testsuites>\n");
}

TEST(JunitReporter, ShowOutputKeepsPassedOutput) {
    std::ostringstream out;
    ReportStyle style;
    style.show_output = true;
    JunitReporter reporter(out, style);
    reporter.run_started(RunStart{2, std::nullopt});
    reporter.test_finished(result(alpha, TestOutcome::ok, "hello\n"));
    // Without output the element stays self-closing, even when output is to be shown.
    reporter.test_finished(result(beta, TestOutcome::ok));
    reporter.run_finished(tally(2, 0, 0));
    EXPECT_NE(out.str().find("<testcase classname=\"integration\" name=\"alpha\" time=\"1.5\">"
                             "<system-out><![CDATA[hello]]>&#xA;</system-out></testcase>"
                             "<testcase classname=\"integration\" name=\"beta\" time=\"1.5\"/>"),
              std::string::npos)
        << out.str();
}

// Six results give six lines; the start and end events write nothing. A message goes between the
// outcome and the test name, as in "ignored: slow beta", where slow is the message and beta the
// test.
TEST(LogfileWriter, OneLinePerFinishedTest) {
    std::ostringstream log;
    LogfileWriter writer(log);
    writer.run_started(RunStart{6, std::nullopt});
    writer.test_started(alpha);
    writer.test_finished(result(alpha, TestOutcome::ok));
    writer.test_finished(result(beta, TestOutcome::failed, "output is not logged"));
    writer.test_finished(
        result(gamma, TestOutcome::failed_with_message, {}, "test did not fail as expected"));
    writer.test_finished(result(alpha, TestOutcome::ignored));
    writer.test_finished(result(beta, TestOutcome::ignored, {}, "slow"));
    writer.test_finished(result(gamma, TestOutcome::time_limit_exceeded));
    writer.run_finished(tally(1, 3, 2));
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

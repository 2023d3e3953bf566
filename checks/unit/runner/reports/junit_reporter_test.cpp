/*
 * Drives a JunitReporter through whole runs and checks the one-line XML document it writes. Each
 * test calls run_started, passes in test events and ends with run_finished and a tally that agrees
 * with them. The text is read only after that last call, because the suite's opening tag carries
 * totals, such as failures, that are not known earlier.
 */
#include "reports/junit_reporter.hpp"

#include <csignal>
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

TEST(JunitReporter, OneLineDocumentWithCasesFailuresAndOutput) {
    std::ostringstream out;
    JunitReporter reporter(out, ReportStyle{});
    reporter.run_started(RunStart{5, std::nullopt});
    reporter.test_finished(result(alpha, TestOutcome::ok, "passed output is hidden"));
    // Line feeds stand outside the CDATA sections as character references. The CDATA end mark is
    // split before its last character and the opening of a processing instruction after its first,
    // so neither appears whole within a section.
    reporter.test_finished(result(beta, TestOutcome::failed, "a\nb]]>c<?d\n"));
    // An ignored test writes no testcase but still counts as skipped, so the 5 tests here give 4
    // cases.
    reporter.test_finished(result(gamma, TestOutcome::ignored));
    reporter.test_finished(
        result(alpha, TestOutcome::failed_with_message, {}, "did \"not\" <fail>"));
    // Running out of time has its own failure type, timeout, and with no message the attribute is
    // left out. It still counts among the 3 failures.
    reporter.test_finished(result(beta, TestOutcome::time_limit_exceeded));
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
    // Without captured output the case stays a self-closing element, even when show_output is set.
    reporter.test_finished(result(beta, TestOutcome::ok));
    reporter.run_finished(tally(2, 0, 0));
    EXPECT_NE(out.str().find("<testcase classname=\"integration\" name=\"alpha\" time=\"1.5\">"
                             "<system-out><![CDATA[hello]]>&#xA;</system-out></testcase>"
                             "<testcase classname=\"integration\" name=\"beta\" time=\"1.5\"/>"),
              std::string::npos)
        << out.str();
}

TEST(JunitReporter, FailureMessageIsTheWholeLocatedCheckMessage) {
    std::ostringstream out;
    JunitReporter reporter(out, ReportStyle{});
    reporter.run_started(RunStart{1, std::nullopt});
    TestResult failed = result(alpha, TestOutcome::failed);
    // The message field is empty here, so the attribute's text comes from stop_message. Its line
    // feeds must become character references, because an XML parser turns a raw line feed in an
    // attribute into a space.
    failed.stop_message = "tests/a.cpp:7:5: values differ\n  left: \"<a>\"\n right: \"b\"";
    reporter.test_finished(failed);
    reporter.run_finished(tally(0, 1, 0));
    EXPECT_NE(out.str().find("<failure type=\"assert\" message=\"tests/a.cpp:7:5: values "
                             "differ&#xA;  left: &quot;&lt;a&gt;&quot;&#xA; right: "
                             "&quot;b&quot;\"/>"),
              std::string::npos)
        << out.str();
}

// Every selected test is a case: those cut short and those never started
// are skipped, so the counts equal the cases and none reads as passed.
TEST(JunitReporter, AnInterruptedRunNamesEveryTestItCutShortOrKeptFromStarting) {
    std::ostringstream out;
    JunitReporter reporter(out, ReportStyle{});
    // Gamma gets no event in this run, so the list of selected tests given here is where the
    // reporter can learn its name.
    reporter.run_started(RunStart{3, std::nullopt, {&alpha, &beta, &gamma}});
    reporter.test_started(alpha);
    reporter.test_finished(result(alpha, TestOutcome::ok));
    reporter.test_started(beta);
    // The captured output is dropped, and the message becomes the text of the skipped element. The
    // time beta ran is kept, whereas gamma, which did not start, shows 0.
    reporter.test_finished(
        result(beta, TestOutcome::interrupted, "not shown", "interrupted by SIGINT"));
    // With 1 passed, 1 interrupted and 1 not started, the suite shows 3 tests and 2 skipped, and
    // failures stays at 0. The signal is set as well because gamma's skipped text names it.
    RunTally interrupted = tally(1, 0, 0);
    interrupted.interrupted_by = SIGINT;
    interrupted.interrupted = 1;
    interrupted.not_started = 1;
    reporter.run_finished(interrupted);
    EXPECT_EQ(out.str(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><testsuites>"
              "<testsuite name=\"test\" package=\"test\" id=\"0\" errors=\"0\" failures=\"0\" "
              "tests=\"3\" skipped=\"2\">"
              "<testcase classname=\"integration\" name=\"alpha\" time=\"1.5\"/>"
              "<testcase classname=\"integration\" name=\"beta\" time=\"1.5\">"
              "<skipped message=\"interrupted by SIGINT\"/></testcase>"
              "<testcase classname=\"integration\" name=\"gamma\" time=\"0\">"
              "<skipped message=\"not started: the run was interrupted by SIGINT\"/></testcase>"
              "<system-out/><system-err/></testsuite></testsuites>\n");
}

}  // namespace
}  // namespace vctest

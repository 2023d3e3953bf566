/*
 * Feeds scripted run events to a JunitReporter and compares the XML it leaves in a string stream.
 * Each test starts the run, hands over the finished results and ends the run with a tally; the
 * stream is read only after that. One test pins the whole document byte for byte, the other looks
 * for a fragment with passed output switched on.
 */
#include "reports/junit_reporter.hpp"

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
    // Covers the parts of the output that CDATA cannot carry plainly. A line feed leaves the
    // section and becomes `&#xA;`, `]]>` is split over two sections because it would end the first
    // one early, and `<?` is split in the same way.
    reporter.test_finished(result(beta, TestOutcome::failed, "a\nb]]>c<?d\n"));
    reporter.test_finished(result(gamma, TestOutcome::ignored));
    reporter.test_finished(
        result(alpha, TestOutcome::failed_with_message, {}, "did \"not\" <fail>"));
    reporter.test_finished(result(beta, TestOutcome::time_limit_exceeded));
    // The tally agrees with the five results above: one passed, three failed (the time limit
    // counts as a failure) and one ignored.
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
    // A passed test with no output keeps its self-closing element even when output is shown.
    reporter.test_finished(result(beta, TestOutcome::ok));
    reporter.run_finished(tally(2, 0, 0));
    EXPECT_NE(out.str().find("<testcase classname=\"integration\" name=\"alpha\" time=\"1.5\">"
                             "<system-out><![CDATA[hello]]>&#xA;</system-out></testcase>"
                             "<testcase classname=\"integration\" name=\"beta\" time=\"1.5\"/>"),
              std::string::npos)
        << out.str();
}

}  // namespace
}  // namespace vctest

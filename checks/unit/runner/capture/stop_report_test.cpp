/*
 * Pins the text of the report for a stopped test, with and without a backtrace and for exceptions
 * that are no TestFailure.
 */
#include "capture/stop_report.hpp"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include <vctest/check.hpp>

namespace vctest {
namespace {

TEST(StopReport, NamesTheThreadTheLocationTheMessageAndTheHint) {
    // A setting inherited from the caller's shell would put a trace where the hint is expected.
    unsetenv("VCTEST_BACKTRACE");
    const TestFailure failure("something broke\nsecond line", std::source_location::current());
    // Line and column come from the failure itself, so edits above do not break the test; the path
    // is spelled out and must match how the file is compiled.
    const std::string expected_head =
        "thread 'my_test' (7) failed at checks/unit/runner/capture/stop_report_test.cpp:" +
        std::to_string(failure.where().line()) + ":" + std::to_string(failure.where().column()) +
        ":\n";
    EXPECT_EQ(
        stop_report("my_test", 7, failure),
        expected_head +
            "something broke\nsecond line\n"
            "note: run with `VCTEST_BACKTRACE=1` environment variable to display a backtrace\n");
}

TEST(StopReport, WithBacktraceShowsTheTraceInsteadOfTheHint) {
    setenv("VCTEST_BACKTRACE", "1", 1);
    const TestFailure failure("message", std::source_location::current());
    // Unset before the report is made, so the trace must already be decided when the failure is
    // constructed.
    unsetenv("VCTEST_BACKTRACE");
    const std::string report = stop_report("my_test", 2, failure);
    EXPECT_NE(report.find(":\nmessage\nstack backtrace:\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("note: run with"), std::string::npos);
    EXPECT_EQ(report.back(), '\n');
}

TEST(StopReport, ForOtherExceptionsNamesWhatWasThrown) {
    // A plain text carries no source location, so the head ends right after "failed".
    EXPECT_EQ(stop_report("my_test", 3, std::string_view("unknown exception")),
              "thread 'my_test' (3) failed:\nunknown exception\n");
}

}  // namespace
}  // namespace vctest

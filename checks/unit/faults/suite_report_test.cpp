/*
 * Feeds fixed report texts to parse_pretty_report and checks what comes out: a pass flag for each
 * test, the message of each failure, and whether the summary line says ok. Two tests read
 * well-formed reports, one with failures and one without. The parameterized test then takes
 * reports that each lack something the parser relies on and expects a MalformedReport exception.
 */
#include "suite_report.hpp"

#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace vc_faults {
namespace {

// A run with one test thread: a pass, a failure whose message ends in the tool's line end,
// an equality failure over three lines, and a test that printed a note before failing.
constexpr std::string_view kMixedReport =
    "\n"
    "running 4 tests\n"
    "test alpha ... ok\n"
    "test beta ... FAILED\n"
    "test gamma ... FAILED\n"
    "test delta ... FAILED\n"
    "\n"
    "failures:\n"
    "\n"
    "---- beta stdout ----\n"
    "thread 'beta' (3) failed at tests/version_changelog.cpp:10:5:\n"
    "must produce no stdout; got: printed\n"
    "\n"
    "note: run with `VCTEST_BACKTRACE=1` environment variable to display a backtrace\n"
    "\n"
    "---- gamma stdout ----\n"
    "thread 'gamma' (4) failed at tests/version_changelog.cpp:20:5:\n"
    "assertion `left == right` failed: exactly one row\n"
    "  left: 2\n"
    " right: 1\n"
    "note: run with `VCTEST_BACKTRACE=1` environment variable to display a backtrace\n"
    "\n"
    "---- delta stdout ----\n"
    "NOTE: something the test wrote first\n"
    "test noise ... ok\n"
    "thread 'delta' (5) failed at tests/version_changelog.cpp:30:5:\n"
    "sentinel must exist\n"
    "note: run with `VCTEST_BACKTRACE=1` environment variable to display a backtrace\n"
    "\n"
    "\n"
    "failures:\n"
    "    beta\n"
    "    delta\n"
    "    gamma\n"
    "\n"
    "test result: FAILED. 1 passed; 3 failed; 0 ignored; 0 measured; 0 filtered out; finished in "
    "0.05s\n"
    "\n";

TEST(SuiteReport, ReadsOutcomesAndWholeMessages) {
    const SuiteReport report = parse_pretty_report(kMixedReport);
    EXPECT_EQ(report.passed.size(), 4U);
    EXPECT_TRUE(report.passed.at("alpha"));
    EXPECT_FALSE(report.passed.at("beta"));
    EXPECT_FALSE(report.summary_ok);
    // An empty line stands between this message and the note, so the message keeps its own line
    // end. Gamma's note follows directly, and its message ends without one.
    EXPECT_EQ(report.failure_messages.at("beta"), "must produce no stdout; got: printed\n");
    EXPECT_EQ(report.failure_messages.at("gamma"),
              "assertion `left == right` failed: exactly one row\n  left: 2\n right: 1");
    // What delta printed before its "thread 'delta' ... failed at" line is not part of the
    // message, which starts on the line after it.
    EXPECT_EQ(report.failure_messages.at("delta"), "sentinel must exist");
    EXPECT_FALSE(report.passed.contains("noise")) << "a line inside a failure block is no result";
}

TEST(SuiteReport, ReadsAPassingRun) {
    const SuiteReport report = parse_pretty_report(
        "\nrunning 1 test\ntest alpha ... ok\n\n"
        "test result: ok. 1 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; finished in "
        "0.01s\n\n");
    EXPECT_TRUE(report.summary_ok);
    EXPECT_TRUE(report.failure_messages.empty());
}

struct MalformedCase {
    const char* name;
    std::string_view report;
};

// GoogleTest finds this overload through the namespace of the type and prints the case by name;
// without it a failure would show the raw bytes of the struct.
void PrintTo(const MalformedCase& given, std::ostream* out) { *out << given.name; }

class MalformedReports : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedReports, AreRefused) {
    EXPECT_THROW(static_cast<void>(parse_pretty_report(GetParam().report)), MalformedReport)
        << GetParam().name;
}

// In order, the cases lack the result line, run no test at all, mark alpha as failed without
// giving it a block, and give alpha a block with no "thread ... failed at" line to start the
// message from.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedReports,
    testing::Values(
        MalformedCase{"no_summary", "\nrunning 1 test\ntest alpha ... ok\n"},
        MalformedCase{
            "no_test",
            "\nrunning 0 tests\n\ntest result: ok. 0 passed; 0 failed; finished in 0.00s\n"},
        MalformedCase{"failed_test_without_block",
                      "test alpha ... FAILED\n\nfailures:\n\nfailures:\n    alpha\n\ntest result: "
                      "FAILED. 0 passed\n"},
        MalformedCase{"block_without_stop_report",
                      "test alpha ... FAILED\n\nfailures:\n\n---- alpha stdout ----\nsomething\n\n"
                      "failures:\n    alpha\n\ntest result: FAILED. 0 passed\n"}),
    [](const testing::TestParamInfo<MalformedCase>& param_info) {
        // GoogleTest accepts only letters, digits and underscores in these names and needs them to
        // be unique, which binds the name field of each case.
        return std::string(param_info.param.name);
    });

}  // namespace
}  // namespace vc_faults

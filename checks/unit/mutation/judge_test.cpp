/*
 * Checks how the printed output of a test run is reduced to one name, that of the first test that
 * did not pass, or to an empty string when there is none. One function reads ctest reports and
 * another reads the output of the suite's own runner. Both work on text alone, so the reports here
 * are literals and nothing is run. The last test fixes the words used for the verdicts.
 */
#include "vc_mutation/judge.hpp"

#include <string>

#include <gtest/gtest.h>

#include <vc_testkit/case_name.hpp>

namespace vc_mutation {
namespace {

struct ReportCase {
    std::string description;
    std::string report;
    std::string first_failed;
};

void PrintTo(const ReportCase& c, std::ostream* out) { *out << c.description; }

class CtestReport : public ::testing::TestWithParam<ReportCase> {};

// An empty expected name stands for a report without a failure, so a parser that names too much
// fails here just as one that names too little.
TEST_P(CtestReport, NamesTheFirstTestThatDidNotPass) {
    EXPECT_EQ(first_failed_ctest_test(GetParam().report), GetParam().first_failed);
}

// Start lines carry names but no outcome, and a skipped test is no failure. Every case built on
// this header would get a wrong name if either were taken for one, including the case where
// everything passed.
constexpr std::string_view kHeader =
    "Test project /tmp/vc-mutation-x/build\n"
    "      Start   1: vesk.SemVer.Parses\n"
    "      Start   2: suite.test.first_install_silent_writes_sentinel\n"
    "  1/891 Test   #1: vesk.SemVer.Parses ..............................   Passed    0.01 sec\n"
    "  2/891 Test   #2: suite.test.first_install_silent_writes_sentinel ...***Skipped   0.02 sec\n";

// The name must be cut free of the dots that pad it, although it may hold dots and slashes itself.
// For an abort, ctest puts "Subprocess aborted" between the padding and the stars, and that must
// not end up in the name. Where result lines are absent, the name comes from the summary list.
// When a test program fails while listing its tests, no test name exists at all, so the answer is
// a phrase with the program's name, which keeps the result from looking like a pass.
INSTANTIATE_TEST_SUITE_P(
    Table, CtestReport,
    ::testing::Values(
        ReportCase{"a failed test",
                   std::string(kHeader) +
                       "  3/891 Test  #14: vesk.Table/Sentinel.Reads/0_empty ....***Failed    "
                       "0.02 sec\n"
                       "  4/891 Test  #15: vesk.Other .......................***Failed    0.02 "
                       "sec\n",
                   "vesk.Table/Sentinel.Reads/0_empty"},
        ReportCase{"a timeout",
                   std::string(kHeader) +
                       "  3/891 Test #300: robustness.Hangs ..................***Timeout 120.01 "
                       "sec\n",
                   "robustness.Hangs"},
        ReportCase{"a crash",
                   std::string(kHeader) +
                       "  3/891 Test   #9: process.Child.Spawns ..............***Exception: "
                       "SegFault  0.10 sec\n",
                   "process.Child.Spawns"},
        ReportCase{"an abort",
                   std::string(kHeader) +
                       "  3/891 Test   #9: process.Child.Spawns ......Subprocess aborted***"
                       "Exception:   0.10 sec\n",
                   "process.Child.Spawns"},
        ReportCase{"a test that could not run",
                   std::string(kHeader) +
                       "  3/891 Test   #7: golden.list ...................***Not Run   0.00 sec\n",
                   "golden.list"},
        ReportCase{"only the summary names it",
                   "Errors while running CTest\n"
                   "The following tests FAILED:\n"
                   "\t 12 - faults.unit.Verdict (Failed)\n",
                   "faults.unit.Verdict"},
        ReportCase{"a test program that cannot list its tests",
                   "Test project /tmp/vc-mutation-x/build\n"
                   "CMake Error at /tmp/vc-mutation-x/build/unit/vesk/vesk_tests[1]_include.cmake:"
                   "5 (message):\n"
                   "  Error running test executable.\n"
                   "\n"
                   "    Path: '/tmp/vc-mutation-x/build/bin/vesk_tests'\n"
                   "    Result: Subprocess aborted\n",
                   "listing the tests of vesk_tests"},
        ReportCase{"everything passed", std::string(kHeader) + "\n100% tests passed\n", ""}),
    [](const auto& row) { return vc_testkit::case_name(row.index, row.param.description); });

TEST(SuiteReport, NamesTheFirstFailedTest) {
    EXPECT_EQ(first_failed_suite_test("running 16 tests\n"
                                      "test first_install_silent_writes_sentinel ... ok\n"
                                      "test single_step_mismatch_emits_block ... FAILED\n"
                                      "test sentinel_equal_no_emit ... FAILED\n"
                                      "\nfailures:\n"),
              "single_step_mismatch_emits_block");
    // The closing "test result: ok." begins with the same word as a test line but names no test,
    // so the answer stays empty.
    EXPECT_EQ(first_failed_suite_test("test a ... ok\ntest result: ok.\n"), "");
}

// These strings are compared letter for letter, so renaming an enumerator is free while changing
// its spelling breaks this test.
TEST(VerdictNames, AreTheReportsSpelling) {
    EXPECT_EQ(verdict_name(Verdict::killed_by_suite), "killed-by-suite");
    EXPECT_EQ(verdict_name(Verdict::killed_by_tests), "killed-by-tests");
    EXPECT_EQ(verdict_name(Verdict::survived), "survived");
    EXPECT_EQ(verdict_name(Verdict::stillborn), "stillborn");
    EXPECT_EQ(verdict_name(Verdict::equivalent), "equivalent");
}

}  // namespace
}  // namespace vc_mutation

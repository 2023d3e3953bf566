/*
 * Checks how judge() turns an expectation and a suite report into a verdict with notes. report_of
 * builds a report over the fixed tests alpha, beta and gamma from a map of failures, so a case
 * states only what failed. The table covers the verdicts for a fault and for a benign variant, and
 * the tests after it cover the texts: the notes and the list of further tests that caught the
 * fault.
 */
#include "verdict.hpp"

#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace vc_faults {
namespace {

// A test passes exactly when the map has no message for it. The flags must be filled in before the
// map is moved into the report, since they are read from it. Names other than the three get a
// message but no pass flag.
SuiteReport report_of(std::map<std::string, std::string, std::less<>> failures) {
    SuiteReport report;
    for (const char* test : {"alpha", "beta", "gamma"}) {
        report.passed[test] = !failures.contains(test);
    }
    report.failure_messages = std::move(failures);
    report.summary_ok = report.failure_messages.empty();
    return report;
}

// Each entry gives a test, the text its message must start with, and a detail that must also occur
// in the message. With "noise" as the detail, "must be empty; got: some noise" matches and "must
// be empty; got: other" does not. Beta's empty detail asks for nothing beyond the start.
const Expectation two_tests_fail{
    "fault",
    VariantKind::fault,
    "",
    {{"alpha", "must be empty; got: ", "noise"}, {"beta", "sentinel must exist", ""}}};
const Expectation nothing_fails{"benign", VariantKind::benign, "", {}};

struct JudgeCase {
    const char* name;
    const Expectation* expectation;
    std::map<std::string, std::string, std::less<>> failures;
    Verdict verdict;
};

void PrintTo(const JudgeCase& given, std::ostream* out) { *out << given.name; }

class Judging : public testing::TestWithParam<JudgeCase> {};

TEST_P(Judging, GivesTheVerdict) {
    const JudgeCase& given = GetParam();
    EXPECT_EQ(judge(*given.expectation, report_of(given.failures)).verdict, given.verdict)
        << given.name;
}

// For the fault, failures of both alpha and beta with matching messages give caught, one of the
// two gives partly_caught, and none gives survived even if gamma fails. A wrong start or a missing
// detail gives wrong_message. For the benign variant a single failure is enough for flagged.
INSTANTIATE_TEST_SUITE_P(
    Cases, Judging,
    testing::Values(
        JudgeCase{"named_tests_fail_with_their_messages",
                  &two_tests_fail,
                  {{"alpha", "must be empty; got: some noise\n"}, {"beta", "sentinel must exist"}},
                  Verdict::caught},
        JudgeCase{"nothing_fails", &two_tests_fail, {}, Verdict::survived},
        JudgeCase{
            "only_an_unnamed_test_fails", &two_tests_fail, {{"gamma", "other"}}, Verdict::survived},
        JudgeCase{"one_named_test_passes",
                  &two_tests_fail,
                  {{"alpha", "must be empty; got: noise"}},
                  Verdict::partly_caught},
        JudgeCase{"another_message_start",
                  &two_tests_fail,
                  {{"alpha", "exit non-zero: 2"}, {"beta", "sentinel must exist"}},
                  Verdict::wrong_message},
        JudgeCase{"the_detail_is_missing",
                  &two_tests_fail,
                  {{"alpha", "must be empty; got: other"}, {"beta", "sentinel must exist"}},
                  Verdict::wrong_message},
        JudgeCase{"an_unnamed_test_catches_it_too",
                  &two_tests_fail,
                  {{"alpha", "must be empty; got: noise"},
                   {"beta", "sentinel must exist"},
                   {"gamma", "x"}},
                  Verdict::caught},
        JudgeCase{"benign_passes", &nothing_fails, {}, Verdict::passed},
        JudgeCase{"benign_fails_a_test", &nothing_fails, {{"gamma", "x"}}, Verdict::flagged},
        JudgeCase{"benign_fails_every_test",
                  &nothing_fails,
                  {{"alpha", "x"}, {"beta", "y"}, {"gamma", "z"}},
                  Verdict::flagged}),
    [](const testing::TestParamInfo<JudgeCase>& param_info) {
        return std::string(param_info.param.name);
    });

// A name the report does not know makes the run broken and not survived, so a typing error in an
// expectation cannot pass for a test that missed the fault.
TEST(Judging, NamesOfTestsTheReportLacksMakeTheRunBroken) {
    const Expectation misspelt{"fault", VariantKind::fault, "", {{"alpah", "x", ""}}};
    const Judgement judgement = judge(misspelt, report_of({{"alpha", "x"}}));
    EXPECT_EQ(judgement.verdict, Verdict::broken);
    ASSERT_EQ(judgement.notes.size(), 1U);
    EXPECT_EQ(judgement.notes[0], "the report has no test alpah");
}

TEST(Judging, NotesSayWhatDiffers) {
    const Judgement judgement =
        judge(two_tests_fail,
              report_of({{"alpha", "exit non-zero: 2\nmore"}, {"gamma", "other\nlines"}}));
    // The notes quote only the first line of a message: "exit non-zero: 2\nmore" is cut before
    // "more". The named tests come first, in the order of the expectation, and the unnamed gamma
    // follows.
    EXPECT_EQ(judgement.notes,
              (std::vector<std::string>{"alpha failed with \"exit non-zero: 2\"", "beta passed",
                                        "gamma failed too: \"other\""}));
}

// Tests that catch a fault besides the named ones are listed, not held against it.
TEST(Judging, OtherTestsThatCatchAFaultAreInformation) {
    const Judgement judgement =
        judge(two_tests_fail, report_of({{"alpha", "must be empty; got: noise"},
                                         {"beta", "sentinel must exist"},
                                         {"gamma", "other\nlines"}}));
    EXPECT_EQ(judgement.verdict, Verdict::caught);
    EXPECT_TRUE(judgement.notes.empty());
    EXPECT_EQ(judgement.also_caught_by, (std::vector<std::string>{"gamma: \"other\""}));
}

}  // namespace
}  // namespace vc_faults

/*
 * Checks how judged mutants turn into a printed report, a JSON document and a one-line verdict.
 * The fixed list from run_results holds at least one mutant for each verdict, and both the text
 * test and the JSON test read it, so their expected counts and scores describe the same run.
 * Changing an entry there means recomputing both.
 */
#include "vc_mutation/mutation_report.hpp"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vc_mutation {
namespace {

// Builds one judged mutant. The offset, the line and the operator vary, while the source texts
// stay fixed, so a report line is recognised by its line number and operator name.
MutantResult result(std::size_t line, Operator kind, Verdict verdict, std::string killing_test = {},
                    std::string detail = {}) {
    const std::string name(operator_name(kind));
    return MutantResult{Mutant{.path = "vesk/src/x.cpp",
                               .kind = kind,
                               .offset = line * 10,
                               .length = 1,
                               .replacement = "<=",
                               .line = line,
                               .column = 7,
                               .key = "vesk/src/x.cpp|" + name + "|7|if (a < b) {",
                               .original_line = "if (a < b) {",
                               .changed_line = "if (a <= b) {"},
                        Judgement{verdict, std::move(killing_test), std::move(detail)}};
}

std::vector<MutantResult> run_results() {
    return {
        result(1, Operator::relational_swap, Verdict::killed_by_suite, "sentinel_equal_no_emit"),
        result(2, Operator::relational_swap, Verdict::survived),
        result(3, Operator::if_negated, Verdict::killed_by_tests, "vesk.Sentinel.Reads"),
        result(4, Operator::relational_swap, Verdict::stillborn, {}, "error: no match"),
        result(5, Operator::relational_swap, Verdict::equivalent, {}, "a is never b"),
        result(6, Operator::early_return, Verdict::killed_by_suite, {},
               "suite timed out after 60 s"),
        result(7, Operator::call_removed, Verdict::survived),
    };
}

TEST(MutationReport, CountsScoresAndListsEachGroup) {
    std::ostringstream out;
    print_report(out, run_results());
    // Compares the whole text, so group order, spacing and rounding are all pinned. Mutants killed
    // by the suite appear in the counts but in none of the lists.
    EXPECT_EQ(out.str(),
              "mutants: 7 sampled, 1 stillborn, 1 equivalent, 5 judged\n"
              "suite alone:  killed 2 of 5 (40.0%)\n"
              "all tests:    killed 3 of 5 (60.0%)\n"
              "survivors:\n"
              "  vesk/src/x.cpp:2 relational-swap: `if (a < b) {` -> `if (a <= b) {`\n"
              "  vesk/src/x.cpp:7 call-removed: `if (a < b) {` -> `if (a <= b) {`\n"
              "killed by other tests only:\n"
              "  vesk/src/x.cpp:3 if-negated: `if (a < b) {` -> `if (a <= b) {` (by "
              "vesk.Sentinel.Reads)\n"
              "stillborn:\n"
              "  vesk/src/x.cpp:4 relational-swap: `if (a < b) {` -> `if (a <= b) {` (error: no "
              "match)\n"
              "equivalent:\n"
              "  vesk/src/x.cpp:5 relational-swap: `if (a < b) {` -> `if (a <= b) {` (a is never "
              "b)\n");
}

TEST(MutationReport, HasNoScoreWhenNothingWasJudged) {
    std::ostringstream out;
    print_report(out, {result(1, Operator::relational_swap, Verdict::stillborn, {}, "error")});
    // With a single stillborn mutant the divisor is 0, so the report must print n/a in place of a
    // percentage.
    EXPECT_NE(out.str().find("suite alone:  killed 0 of 0 (n/a)\n"), std::string::npos)
        << out.str();
    EXPECT_EQ(tally_of({}).all_tests_score(), std::nullopt);
}

TEST(MutationReport, JsonHoldsEveryMutantWithItsVerdict) {
    const nlohmann::json json = report_json(run_results(), RunFacts{.seed = 9, .candidates = 40});
    EXPECT_EQ(json["seed"], 9);
    EXPECT_EQ(json["candidates"], 40);
    EXPECT_EQ(json["sampled"], 7);
    EXPECT_EQ(json["judged"], 5);
    // Scores are percentages, not fractions: 2 of 5 is 40.0.
    EXPECT_DOUBLE_EQ(json["suite_score"].get<double>(), 40.0);
    EXPECT_DOUBLE_EQ(json["all_tests_score"].get<double>(), 60.0);
    ASSERT_EQ(json["mutants"].size(), 7U);
    const nlohmann::json& third = json["mutants"][2];
    EXPECT_EQ(third["key"], "vesk/src/x.cpp|if-negated|7|if (a < b) {");
    EXPECT_EQ(third["line"], 3);
    EXPECT_EQ(third["operator"], "if-negated");
    EXPECT_EQ(third["original_line"], "if (a < b) {");
    EXPECT_EQ(third["changed_line"], "if (a <= b) {");
    EXPECT_EQ(third["verdict"], "killed-by-tests");
    EXPECT_EQ(third["killing_test"], "vesk.Sentinel.Reads");
    EXPECT_TRUE(json["mutants"][1]["killing_test"].is_null());
    EXPECT_EQ(json["mutants"][4]["verdict"], "equivalent");
    EXPECT_EQ(json["mutants"][4]["detail"], "a is never b");
}

TEST(VerdictText, NamesTheKillerOrHowTheRunEnded) {
    // When both a test name and a detail are present the name wins; the detail is shown in the
    // next case because the name is empty.
    EXPECT_EQ(verdict_text(Judgement{Verdict::killed_by_suite, "t", "suite exit status 101"}),
              "killed by suite (t)");
    EXPECT_EQ(verdict_text(Judgement{Verdict::killed_by_suite, {}, "suite timed out after 60 s"}),
              "killed by suite (suite timed out after 60 s)");
    EXPECT_EQ(verdict_text(Judgement{Verdict::killed_by_tests, "vesk.A", "ctest exit status 8"}),
              "killed by tests (vesk.A)");
    EXPECT_EQ(verdict_text(Judgement{Verdict::survived, {}, {}}), "survived");
    EXPECT_EQ(verdict_text(Judgement{Verdict::stillborn, {}, "error: x"}), "stillborn (error: x)");
}

}  // namespace
}  // namespace vc_mutation

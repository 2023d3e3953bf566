/*
 * Tests the parts a benchmark figure rests on: the median, the order of runs, the verdict against
 * a goal, and the running of real programs. The tests of the first three use fixed durations and
 * values, so they do not depend on the machine's speed. Those that start programs use /bin/false
 * and paths supplied by the build. The sandbox tests pair two opposite checks after one run, one
 * that must pass and one that must throw, so a check that accepts everything is caught.
 */
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include <vc_process/environment.hpp>

#include "hook_sandbox.hpp"
#include "interleaved_runs.hpp"
#include "report.hpp"
#include "samples.hpp"
#include "timed_run.hpp"

namespace vc_bench {
namespace {

using std::chrono::milliseconds;

Samples samples_of(std::initializer_list<int> times_ms) {
    Samples samples;
    for (const int time : times_ms) {
        samples.add(milliseconds(time));
    }
    return samples;
}

TEST(Samples, MedianOfUnsortedOddAndEvenCounts) {
    // The inputs are out of order on purpose: sorted, the middle of 1, 5, 9 is 5, while the middle
    // as given is 1.
    EXPECT_DOUBLE_EQ(samples_of({9, 1, 5}).median_ms(), 5.0);
    // An even count takes the mean of the two middle values: 2, 4, 6, 8 gives (4 + 6) / 2 = 5,
    // where the unsorted middle pair would give 3.
    EXPECT_DOUBLE_EQ(samples_of({8, 2, 4, 6}).median_ms(), 5.0);
    EXPECT_DOUBLE_EQ(samples_of({7}).median_ms(), 7.0);
    // No samples means no median, and that is an error rather than a zero that could pass for a
    // time.
    EXPECT_THROW(Samples().median_ms(), std::logic_error);
}

TEST(InterleavedRuns, WarmsUpOnceThenAlternatesTheOrderEveryRound) {
    std::vector<char> calls;
    InterleavedRuns runs;
    // The value add returns is the key for reading that callback's samples later.
    const auto a = runs.add([&] {
        calls.push_back('a');
        return milliseconds(1);
    });
    const auto b = runs.add([&] {
        calls.push_back('b');
        return milliseconds(2);
    });
    runs.run(3);
    // The first "ab" is the warm-up, then come the three rounds, with the middle one reversed so
    // that neither callback always goes first.
    EXPECT_EQ(std::string(calls.begin(), calls.end()),
              "ab"
              "ab"
              "ba"
              "ab");
    // Each callback ran four times but has three samples, so the warm-up is not counted.
    EXPECT_EQ(runs.samples(a).size(), 3u);
    EXPECT_DOUBLE_EQ(runs.samples(b).median_ms(), 2.0);
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct GoalCase {
    const char* name;
    Goal goal;
    double value;
    bool met;
};

class Goals : public testing::TestWithParam<GoalCase> {};

TEST_P(Goals, BoundaryBelongsToAtMostAndAtLeastButNotToBelow) {
    EXPECT_EQ(GetParam().goal.met_by(GetParam().value), GetParam().met);
}

// The equal cases tell the kinds apart: 1.5 meets at_most(1.5), but 8 does not meet below(8). A
// goal of none accepts even 1e9.
INSTANTIATE_TEST_SUITE_P(Cases, Goals,
                         testing::Values(GoalCase{"at_most_equal", Goal::at_most(1.5), 1.5, true},
                                         GoalCase{"at_most_above", Goal::at_most(1.5), 1.51, false},
                                         GoalCase{"below_equal", Goal::below(8), 8, false},
                                         GoalCase{"below_under", Goal::below(8), 7.9, true},
                                         GoalCase{"at_least_equal", Goal::at_least(2.5), 2.5, true},
                                         GoalCase{"at_least_under", Goal::at_least(2.5), 2.49,
                                                  false},
                                         GoalCase{"none", Goal::none(), 1e9, true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Only the label, value and goal vary between tests; the other texts are fillers that no verdict
// here depends on.
Figure figure(std::string what, std::optional<double> value, Goal goal) {
    return Figure{std::move(what), "1.000 ms", "yardstick 1.000 ms", value, "x", std::move(goal)};
}

std::string printed(const Report& report) {
    std::ostringstream out;
    report.print(out);
    return out.str();
}

TEST(Report, JudgedRunPassesMissesAndExcusesGoalsThatDoNotApply) {
    Report report(true);
    report.add(figure("met", 1.2, Goal::at_most(1.5)));
    // 1.0 is under the required 2.5, yet the verdict stays good, because a goal that carries a
    // reason not to apply is excused.
    report.add(figure("elsewhere", 1.0, Goal{Goal::Kind::at_least, 2.5, "needs 15 cores"}));
    EXPECT_TRUE(report.goals_met());
    // One miss is enough: 1.6 exceeds 1.5 and turns the verdict for the whole report, whatever was
    // added before.
    report.add(figure("missed", 1.6, Goal::at_most(1.5)));
    EXPECT_FALSE(report.goals_met());

    const std::string table = printed(report);
    EXPECT_NE(table.find("PASS"), std::string::npos) << table;
    EXPECT_NE(table.find("MISS"), std::string::npos) << table;
    EXPECT_NE(table.find("does not apply: needs 15 cores"), std::string::npos) << table;
    // The bound is printed with two decimals, though it was given as 1.5.
    EXPECT_NE(table.find("<= 1.50x"), std::string::npos) << table;
}

TEST(Report, FigureWithoutValueMissesAGoalThatApplies) {
    Report report(true);
    // A measurement that produced nothing counts as a miss, so a figure that was never taken
    // cannot satisfy its goal.
    report.add(figure("unmeasured", std::nullopt, Goal::at_least(2.5)));
    EXPECT_FALSE(report.goals_met());
}

TEST(Report, SmokeRunJudgesNothing) {
    Report report(false);
    report.add(figure("missed", 9.0, Goal::at_most(1.5)));
    EXPECT_TRUE(report.goals_met());
    const std::string table = printed(report);
    EXPECT_NE(table.find("not judged"), std::string::npos) << table;
    // The figure's own label is in lower case, so it cannot trip this search for the verdict word.
    EXPECT_EQ(table.find("MISS"), std::string::npos) << table;
}

TEST(TimedRun, ReportsExitStatusAndRefusesFailures) {
    // /bin/false exits with status 1. run_timed merely reports that, while run_expecting_success
    // turns it into an exception.
    const Invocation failing{"/bin/false", {}, vc_process::Environment::inherited().entries()};
    const RunOutcome outcome = run_timed(failing);
    EXPECT_FALSE(outcome.exited_zero());
    EXPECT_EQ(outcome.status_text(), "exit status 1");
    EXPECT_THROW(run_expecting_success(failing, "false"), std::runtime_error);

    const RunOutcome empty =
        run_expecting_success({EMPTY_PROGRAM_PATH, {}, {}}, "the empty program");
    // Even a program that does nothing uses some memory and time, so a zero here would mean the
    // measurement was not filled in.
    EXPECT_GT(empty.peak_rss_kib, 0);
    EXPECT_GT(empty.wall_time.count(), 0);

    // A program that cannot be started raises a different exception from one that ran and failed.
    EXPECT_THROW(run_timed({"/nonexistent/program", {}, {}}), std::system_error);
}

// The checks that keep a figure from describing the wrong path tell the two
// paths of the tool apart.
TEST(HookSandbox, ChecksTellTheNothingChangesPathFromAnEmission) {
    // VESK_ variables of the calling shell are dropped so they cannot steer the hook away from the
    // sandbox.
    const std::vector<std::string> environment =
        vc_process::Environment::inherited().remove_prefixed("VESK_").entries();

    // Seeded with the current version, the hook has nothing to announce; the second sandbox starts
    // from 1.10.9 and must produce a notice.
    const HookSandbox unchanged(HookSandbox::kCurrentVersion);
    run_expecting_success(unchanged.hook_idle(VC_VESK_PATH, environment), "vesk hook-idle");
    EXPECT_NO_THROW(unchanged.require_untouched());
    EXPECT_THROW(unchanged.require_emitted(), std::runtime_error);

    const HookSandbox mismatch("1.10.9");
    run_expecting_success(mismatch.hook_idle(VC_VESK_PATH, environment), "vesk hook-idle");
    EXPECT_NO_THROW(mismatch.require_emitted());
    EXPECT_THROW(mismatch.require_untouched(), std::runtime_error);
}

// The yardstick of a first turn leaves a fresh home as the tool does: the spool
// made and the new version recorded.
TEST(HookSandbox, TheFreshHomeFloorLeavesWhatAFirstTurnLeaves) {
    const HookSandbox sandbox("1.10.9");
    run_expecting_success(
        sandbox.durable_floor(
            DURABLE_FLOOR_PATH,
            vc_process::Environment::inherited().remove_prefixed("VESK_").entries()),
        "the durable floor program");
    // The same pair of checks as for the tool after a mismatch, so the yardstick is held to the
    // outcome it is compared with.
    EXPECT_NO_THROW(sandbox.require_emitted());
    EXPECT_THROW(sandbox.require_untouched(), std::runtime_error);
}

}  // namespace
}  // namespace vc_bench

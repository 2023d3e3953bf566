#include "vesk/step_counter.hpp"

#include <string>

#include <gtest/gtest.h>

#include <vc_testkit/case_name.hpp>

#include "support/files.hpp"

namespace vesk {
namespace {

struct StepCase {
    std::string changelog;
    std::string old_version;
    std::string new_version;
    std::uint64_t steps;
};

void PrintTo(const StepCase& c, std::ostream* out) {
    *out << c.old_version << " -> " << c.new_version << " = " << c.steps << " in "
         << ::testing::PrintToString(c.changelog);
}

class StepCount : public ::testing::TestWithParam<StepCase> {};

TEST_P(StepCount, CountsReleasesBetweenTheVersions) {
    const auto& [changelog, old_text, new_text, steps] = GetParam();
    const auto entries = parse_changelog(changelog);
    EXPECT_EQ(
        ChangelogStepCounter{}.count(entries, *SemVer::parse(old_text), *SemVer::parse(new_text)),
        steps)
        << old_text << " -> " << new_text;
}

const std::string kSix{testing::kSixEntryChangelog};
const std::string kDuplicated =
    "## [1.10.10] - 2026-05-16\n## [1.10.10] - 2026-05-16\n## [1.10.10+rebuild] - 2026-05-17\n"
    "## [1.10.9] - 2026-05-15\n";
const std::string kListedAgainFurtherDown =
    "## [1.10.10] - 2026-05-16\n## [1.10.9] - 2026-05-15\n## [1.10.10] - 2026-05-16\n"
    "## [1.10.9] - 2026-05-15\n";

INSTANTIATE_TEST_SUITE_P(
    Table, StepCount,
    ::testing::Values(
        StepCase{kSix, "1.10.9", "1.10.10", 1}, StepCase{kSix, "1.10.5", "1.10.10", 5},
        StepCase{kSix, "1.10.4", "1.10.10", 6}, StepCase{kSix, "1.10.5", "1.10.8", 3},
        StepCase{kSix, "1.10.7", "2.0.0", 3},
        // a downgrade counts the releases given up
        StepCase{kSix, "1.10.10", "1.10.5", 5},
        // the old version's own entry is not a step, a pre-release of the new one is below it
        StepCase{kSix, "1.10.10-rc.1", "1.10.10", 1},
        // the changelog lacks the new version: floored, never 0
        StepCase{std::string(testing::kSingleEntryChangelog), "1.10.9", "1.10.10", 1},
        StepCase{"", "1.10.9", "1.10.10", 1}, StepCase{kSix, "1.10.10", "1.10.11", 1},
        // a release listed twice, or again with build metadata, is one step
        StepCase{kDuplicated, "1.10.8", "1.10.10", 2},
        StepCase{kListedAgainFurtherDown, "1.10.8", "1.10.10", 2},
        // a byte-order mark does not hide the first release, trailing text does not drop one
        StepCase{"\xEF\xBB\xBF## [1.10.10] - 2026-05-16\n## [1.10.9] - 2026-05-15 [YANKED]\n",
                 "1.10.8", "1.10.10", 2}),
    [](const auto& row) {
        return vc_testkit::case_name(row.index,
                                     row.param.old_version + " to " + row.param.new_version);
    });

}  // namespace
}  // namespace vesk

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

// Releases 1.0.1 to 1.0.`last`, one heading each, newest last.
std::string releases_up_to(unsigned last) {
    std::string changelog;
    for (unsigned patch = 1; patch <= last; ++patch) {
        changelog += "## [1.0." + std::to_string(patch) + "] - 2026-01-01\n";
    }
    return changelog;
}

TEST(StepCountOfALongRange, CountsEveryReleasePastWhatItRemembers) {
    const auto old_version = *SemVer::parse("1.0.0");
    const auto new_version = *SemVer::parse("2.0.0");
    const ChangelogStepCounter counter;
    EXPECT_EQ(counter.count(parse_changelog(releases_up_to(5000)), old_version, new_version),
              5000U);

    // The first 4,096 releases of a range are remembered, so listing one of them again is
    // no step; a release past them, listed again, counts once more.
    const auto again = [&](std::string_view heading) {
        return counter.count(parse_changelog(releases_up_to(5000) + std::string(heading)),
                             old_version, new_version);
    };
    EXPECT_EQ(again("## [1.0.1] - 2026-01-01\n"), 5000U);
    EXPECT_EQ(again("## [1.0.4096] - 2026-01-01\n"), 5000U);
    EXPECT_EQ(again("## [1.0.4097] - 2026-01-01\n"), 5001U);
}

}  // namespace
}  // namespace vesk

/*
 * Parses changelog text into releases, looks up release dates by version and loads a changelog
 * from disk, checking each step against small inputs. The parsing tests reduce the entries to
 * pairs of version text and date, so that a whole list can be compared at once. The lookup tests
 * pass parsed entries on to release_date, and the loading test goes through real files in a
 * temporary directory.
 */
#include "vesk/changelog.hpp"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <vc_testkit/case_name.hpp>

#include "support/files.hpp"
#include "support/temp_dir.hpp"

namespace vesk {
namespace {

using Heading = std::pair<std::string, std::string>;  // version text, date

std::vector<Heading> headings(std::string_view text) {
    std::vector<Heading> found;
    for (const auto& entry : parse_changelog(text)) {
        found.emplace_back(entry.version.text(), entry.date);
    }
    return found;
}

// Newest first, as in the file. 1.10.10 stands before 1.10.9, which a sort by text would turn
// round.
const std::vector<Heading> kSixEntryHeadings{{"1.10.10", "2026-05-16"}, {"1.10.9", "2026-05-15"},
                                             {"1.10.8", "2026-05-14"},  {"1.10.7", "2026-05-13"},
                                             {"1.10.6", "2026-05-12"},  {"1.10.5", "2026-05-11"}};

TEST(ParseChangelog, FindsTheSixReleasesInFileOrder) {
    EXPECT_EQ(headings(testing::kSixEntryChangelog), kSixEntryHeadings);
}

TEST(ParseChangelog, ReadsCrlfLinesLikeLfLines) {
    std::string crlf;
    for (const char c : testing::kSixEntryChangelog) {
        // Both branches build a std::string so that the conditional has one type. Every line feed
        // gains a carriage return, which must not end up in the date or spoil the heading.
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    EXPECT_EQ(headings(crlf), kSixEntryHeadings);
}

TEST(ParseChangelog, ReadsAHeadingOnALastLineWithoutLineEnd) {
    EXPECT_EQ(headings("# Changelog\n\n## [2.0.0] - 2026-01-02"),
              (std::vector<Heading>{{"2.0.0", "2026-01-02"}}));
}

// Each row is a single near miss of the form `## [version] - date`, and none may yield an entry.
class OddHeading : public ::testing::TestWithParam<std::string> {};

TEST_P(OddHeading, IsNotARelease) {
    EXPECT_TRUE(parse_changelog(GetParam()).empty()) << GetParam();
}

// The dates are checked against the calendar and not just for digits: month 13, 30 February and 29
// February 2025 are refused, the last because 2025 is no leap year.
INSTANTIATE_TEST_SUITE_P(
    Table, OddHeading,
    ::testing::Values("## [Unreleased]", "## [Unreleased] - 2026-01-01", "### [1.2.3] - 2026-01-01",
                      "# [1.2.3] - 2026-01-01", "##[1.2.3] - 2026-01-01",
                      " ## [1.2.3] - 2026-01-01", "## 1.2.3 - 2026-01-01",
                      "## [v1.2.3] - 2026-01-01", "## [1.2] - 2026-01-01", "## [1.2.3] 2026-01-01",
                      "## [1.2.3] - 26-01-01", "## [1.2.3] - 2026-1-01", "## [1.2.3] - 2026-13-01",
                      "## [1.2.3] - 2026-02-30", "## [1.2.3] - 2025-02-29",
                      "## [1.2.3] - 2026-01-01 [YANKED]", "## [1.2.3] - 2026-01-0x",
                      "- Entry for [1.2.3] - 2026-01-01", "## [1.2.3 - 2026-01-01"),
    [](const auto& row) { return vc_testkit::case_name(row.index, row.param); });

// The counterpart of the refused rows: blanks after the date are dropped, a prerelease with build
// metadata is kept in full, and 29 February exists in 2024.
TEST(ParseChangelog, AcceptsTrailingBlanksPrereleasesAndLeapDays) {
    EXPECT_EQ(headings("## [1.2.3] - 2026-01-01  \t\n## [2.0.0-rc.1+b7] - 2024-02-29\n"),
              (std::vector<Heading>{{"1.2.3", "2026-01-01"}, {"2.0.0-rc.1+b7", "2024-02-29"}}));
}

TEST(ReleaseDate, TakesTheFirstHeadingOfAVersionListedTwice) {
    const auto entries = parse_changelog("## [1.0.0] - 2026-03-02\n## [1.0.0] - 2026-03-01\n");
    EXPECT_EQ(release_date(entries, *SemVer::parse("1.0.0")), "2026-03-02");
}

// Build metadata has no weight in SemVer precedence, so 1.10.9+local finds the entry for 1.10.9. A
// prerelease does rank differently: 1.10.10-rc.1 comes before 1.10.10 and so has no date here.
TEST(ReleaseDate, MatchesByPrecedenceAndIsAbsentForUnlistedVersions) {
    const auto entries = parse_changelog(testing::kSixEntryChangelog);
    EXPECT_EQ(release_date(entries, *SemVer::parse("1.10.9+local")), "2026-05-15");
    EXPECT_EQ(release_date(entries, *SemVer::parse("1.10.11")), std::nullopt);
    EXPECT_EQ(release_date(entries, *SemVer::parse("1.10.10-rc.1")), std::nullopt);
}

TEST(LoadChangelog, ReadsTheFileAndFailsForMissingOrOversizedOnes) {
    const testing::TempDir dir;
    testing::write_file(dir.path() / "CHANGELOG.md", testing::kSixEntryChangelog);
    EXPECT_EQ(load_changelog(dir.path() / "CHANGELOG.md").size(), 6U);
    EXPECT_THROW((void)load_changelog(dir.path() / "missing.md"), std::system_error);
    // One byte over the bound. The content is nothing but line feeds, so the size alone is the
    // reason for the failure.
    testing::write_file(dir.path() / "huge.md", std::string(kMaxChangelogBytes + 1, '\n'));
    EXPECT_THROW((void)load_changelog(dir.path() / "huge.md"), std::runtime_error);
}

}  // namespace
}  // namespace vesk

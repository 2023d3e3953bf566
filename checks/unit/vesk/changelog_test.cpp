/*
 * Checks that release headings are read from a changelog, both from text in memory and from a
 * file. parse_changelog is tested first, on accepted and refused heading forms; the file scan is
 * then held to the same results on texts that place headings across 64 KiB offsets or make lines
 * very long. headings() and scanned() reduce both readers to the same list of version and date
 * pairs, so their results compare directly. The last tests cover the scan's size bound and files
 * it cannot read.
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

// Keeps the order in which parse_changelog returns the entries, so comparing the result with a
// list checks order as well as content.
std::vector<Heading> headings(std::string_view text) {
    std::vector<Heading> found;
    for (const auto& entry : parse_changelog(text)) {
        found.emplace_back(entry.version.text(), entry.date);
    }
    return found;
}

const std::vector<Heading> kSixEntryHeadings{{"1.10.10", "2026-05-16"}, {"1.10.9", "2026-05-15"},
                                             {"1.10.8", "2026-05-14"},  {"1.10.7", "2026-05-13"},
                                             {"1.10.6", "2026-05-12"},  {"1.10.5", "2026-05-11"}};

TEST(ParseChangelog, FindsTheSixReleasesInFileOrder) {
    EXPECT_EQ(headings(testing::kSixEntryChangelog), kSixEntryHeadings);
}

TEST(ParseChangelog, ReadsCrlfLinesLikeLfLines) {
    std::string crlf;
    for (const char c : testing::kSixEntryChangelog) {
        // Both branches build a std::string because the two sides of the conditional need one
        // common type.
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    EXPECT_EQ(headings(crlf), kSixEntryHeadings);
}

TEST(ParseChangelog, ReadsAHeadingOnALastLineWithoutLineEnd) {
    EXPECT_EQ(headings("# Changelog\n\n## [2.0.0] - 2026-01-02"),
              (std::vector<Heading>{{"2.0.0", "2026-01-02"}}));
}

class OddHeading : public ::testing::TestWithParam<std::string> {};

// The text is streamed into the failure message because emptiness alone would not show which
// heading was taken for a release.
TEST_P(OddHeading, IsNotARelease) {
    EXPECT_TRUE(parse_changelog(GetParam()).empty()) << GetParam();
}

// The dates are checked against the calendar, not just for their shape: 2025-02-29 is refused
// because 2025 is no leap year, and 2026-04-31 because April has 30 days. The last two rows put a
// byte order mark after other text and on a second line, where it is no longer skipped and so
// spoils the heading.
INSTANTIATE_TEST_SUITE_P(
    Table, OddHeading,
    ::testing::Values(
        "## [Unreleased]", "## [Unreleased] - 2026-01-01", "### [1.2.3] - 2026-01-01",
        "# [1.2.3] - 2026-01-01", "##[1.2.3] - 2026-01-01", " ## [1.2.3] - 2026-01-01",
        "## 1.2.3 - 2026-01-01", "## [v1.2.3] - 2026-01-01", "## [1.2] - 2026-01-01",
        "## [1.2.3] 2026-01-01", "## [1.2.3] - 26-01-01", "## [1.2.3] - 2026-1-01",
        "## [1.2.3] - 2026-13-01", "## [1.2.3] - 2026-02-30", "## [1.2.3] - 2025-02-29",
        "## [1.2.3] - 2026-02-31", "## [1.2.3] - 2026-04-31", "## [1.2.3] - 2026-01-32",
        "## [1.2.3] - 2026-01-1", "## [1.2.3] - 2026-01x01", "## [1.2.3] - 2026x01-01",
        "## [1.2.3] - 2026-01-1x", "## [1.2.3] - 2026-1x-01", "## [1.2.3] - 202x-01-01",
        "## [1.2.3] - 2026-01-01[YANKED]", "## [1.2.3] - 2026-01-012", "## [1.2.3] - 2026-01-0x",
        "- Entry for [1.2.3] - 2026-01-01", "## [1.2.3 - 2026-01-01",
        "x\xEF\xBB\xBF## [1.2.3] - 2026-01-01", "\n\xEF\xBB\xBF## [1.2.3] - 2026-01-01"),
    [](const auto& row) { return vc_testkit::case_name(row.index, row.param); });

// Text may follow the date once a space or tab separates them: " [YANKED]" and "\tsee #12" pass,
// while the table above refuses "[YANKED]" directly after the date. 2024-02-29 is a real day,
// unlike 2025-02-29.
TEST(ParseChangelog, AcceptsTrailingBlanksTrailingTextPrereleasesAndLeapDays) {
    EXPECT_EQ(headings("## [1.2.3] - 2026-01-01  \t\n## [2.0.0-rc.1+b7] - 2024-02-29\n"
                       "## [1.2.2] - 2025-12-31 [YANKED]\r\n## [1.2.1] - 2025-12-30\tsee #12\n"),
              (std::vector<Heading>{{"1.2.3", "2026-01-01"},
                                    {"2.0.0-rc.1+b7", "2024-02-29"},
                                    {"1.2.2", "2025-12-31"},
                                    {"1.2.1", "2025-12-30"}}));
}

TEST(ParseChangelog, IgnoresAByteOrderMarkBeforeTheFirstHeading) {
    EXPECT_EQ(headings("\xEF\xBB\xBF## [1.10.10] - 2026-05-16\n## [1.10.9] - 2026-05-15\n"),
              (std::vector<Heading>{{"1.10.10", "2026-05-16"}, {"1.10.9", "2026-05-15"}}));
}

// The result of the scan goes to the caller through whole. If scan_changelog throws, whole keeps
// the value it had, so callers set it beforehand to the opposite of what they expect.
std::vector<Heading> scanned(const std::filesystem::path& file, bool& whole) {
    std::vector<Heading> found;
    whole = scan_changelog(file, [&found](const ChangelogEntry& entry) {
        found.emplace_back(entry.version.text(), entry.date);
    });
    return found;
}

// Texts whose headings the file scan must find exactly as parse_changelog finds them in
// the whole text, whatever buffer boundaries fall inside their lines.
struct ScanCase {
    std::string name;
    std::string text;
    // The count is written by hand so that a heading missed by both readers still fails the test;
    // comparing them with each other would not show it.
    std::size_t headings;
};

// gtest prints a parameter through this function when it finds one; without it, a failure would
// show the raw bytes of the struct.
void PrintTo(const ScanCase& c, std::ostream* out) { *out << c.name; }

class ScanChangelog : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanChangelog, FindsWhatTheWholeTextHolds) {
    const testing::TempDir dir;
    testing::write_file(dir.path() / "CHANGELOG.md", GetParam().text);
    bool whole = false;
    const auto found = scanned(dir.path() / "CHANGELOG.md", whole);
    EXPECT_TRUE(whole);
    EXPECT_EQ(found.size(), GetParam().headings);
    EXPECT_EQ(found, headings(GetParam().text));
}

// Reserving the full size first avoids repeated regrowth, since some texts run to several
// megabytes.
std::string repeated(std::string_view text, std::size_t times) {
    std::string out;
    out.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

// A release heading whose trailing text makes it exactly `length` bytes long.
std::string heading_of_length(std::size_t length, std::string_view version) {
    // With a five-character version the fixed part is 24 bytes, and resize pads it with "x" up to
    // length. A smaller length would cut the heading itself, so callers must pass more than that.
    std::string heading = "## [" + std::string(version) + "] - 2026-01-01 ";
    heading.resize(length, 'x');
    return heading;
}

// Holds one release, and kBottom holds another, so a text built as kTop + filler + kBottom has two
// headings.
const std::string kTop = "\xEF\xBB\xBF# Changelog\n\n## [1.10.10] - 2026-05-16\n";
const std::string kBottom = "## [1.10.9] - 2026-05-15 [YANKED]\n";

// The 26-byte heading repeated 7560 times fills 196560 bytes, so offsets 65536 and 131072 fall 16
// and 6 bytes into a heading. In the longest-length case the fillers put 1.0.2 eight bytes before
// 64 KiB and 1.0.3 sixteen bytes before 128 KiB; the two headings of kMaxHeadingLineBytes count,
// the two that are one byte longer do not. The case names hold spaces and commas, which gtest
// forbids in test names, so the tests are named by index.
INSTANTIATE_TEST_SUITE_P(
    Table, ScanChangelog,
    ::testing::Values(
        ScanCase{"six entries", std::string(testing::kSixEntryChangelog), 6},
        ScanCase{"larger than 4 MiB, headings at top and bottom",
                 kTop + repeated("- an old entry of many\n", 5 * 1024 * 1024 / 23) + kBottom, 2},
        ScanCase{"headings across every 64 KiB boundary",
                 repeated("## [1.2.3] - 2026-01-01 x\n", 64 * 1024 / 26 * 3), 64 * 1024 / 26 * 3},
        ScanCase{"a line longer than a heading may be, then a heading",
                 "## [1.0.0] - 2026-01-01 " + std::string(kMaxHeadingLineBytes, 'x') +
                     "\n## [1.0.1] - 2026-01-02",
                 1},
        // A heading may take up to kMaxHeadingLineBytes with its text, line end aside,
        // whether it arrives in one read or in two.
        ScanCase{"headings of the longest length, in one read and across a boundary",
                 heading_of_length(kMaxHeadingLineBytes, "1.0.0") + "\n" +
                     heading_of_length(kMaxHeadingLineBytes + 1, "1.0.1") + "\n" +
                     std::string(64 * 1024 - 2 * kMaxHeadingLineBytes - 2 - 10, '-') + "\n" +
                     heading_of_length(kMaxHeadingLineBytes, "1.0.2") + "\n" +
                     std::string(64 * 1024 - kMaxHeadingLineBytes - 10, '-') + "\n" +
                     heading_of_length(kMaxHeadingLineBytes + 1, "1.0.3") + "\n",
                 2},
        ScanCase{"a heading-like line too long to hold, across a buffer boundary",
                 repeated("- entry\n", 64 * 1024 / 8 - 1) + "## [9.9.9] - 2026-01-01 " +
                     std::string(2 * kMaxHeadingLineBytes, 'x') + "\n## [1.0.1] - 2026-01-02\n",
                 1},
        ScanCase{"a first line longer than the buffer, then a mark that is text",
                 std::string(100 * 1024, 'x') + "\n\xEF\xBB\xBF## [1.0.1] - 2026-01-02\n", 0},
        ScanCase{
            "a long first line does not hide a later mark",
            std::string(kMaxHeadingLineBytes + 1, 'x') + "\n\xEF\xBB\xBF## [1.0.1] - 2026-01-02\n",
            0}),
    [](const auto& param_info) { return "Case" + std::to_string(param_info.index); });

TEST(ScanChangelog, StopsAtItsBoundAndKeepsWhatItFoundBefore) {
    const testing::TempDir dir;
    // The newlines alone use up the bound, so kBottom lies wholly past it and 1.10.9 must not be
    // found.
    testing::write_file(dir.path() / "CHANGELOG.md",
                        kTop + std::string(kMaxChangelogBytes, '\n') + kBottom);
    bool whole = true;
    EXPECT_EQ(scanned(dir.path() / "CHANGELOG.md", whole),
              (std::vector<Heading>{{"1.10.10", "2026-05-16"}}));
    EXPECT_FALSE(whole);
}

TEST(ScanChangelog, AFileThatEndsAtTheBoundIsReadWhole) {
    const testing::TempDir dir;
    const auto changelog = dir.path() / "CHANGELOG.md";
    testing::write_file(changelog, kTop);
    // resize_file fills the added space with zero bytes, so the file is exactly as long as the
    // bound and ends in one long line without a line end. Reaching the bound at the end of the
    // file must not count as being cut short.
    std::filesystem::resize_file(changelog, kMaxChangelogBytes);
    bool whole = false;
    EXPECT_EQ(scanned(changelog, whole), (std::vector<Heading>{{"1.10.10", "2026-05-16"}}));
    EXPECT_TRUE(whole);
}

TEST(ScanChangelog, FailsForMissingFilesAndDirectories) {
    const testing::TempDir dir;
    bool whole = false;
    EXPECT_THROW((void)scanned(dir.path() / "missing.md", whole), std::system_error);
    // std::system_error derives from std::runtime_error, so this check accepts either for a
    // directory, while the missing file above must give a system_error.
    EXPECT_THROW((void)scanned(dir.path(), whole), std::runtime_error);
}

}  // namespace
}  // namespace vesk

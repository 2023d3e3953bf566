#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vesk/semver.hpp"

namespace vesk {

// One release heading of CHANGELOG.md: "## [1.10.10] - 2026-05-16".
struct ChangelogEntry {
    SemVer version;
    std::string date;  // YYYY-MM-DD, a real calendar date
};

// How much of a changelog is read at most: the work of a turn stays bounded whatever the
// file holds, and releases are listed newest first, so the ones a notice counts come early.
inline constexpr std::size_t kMaxChangelogBytes = std::size_t{64} * 1024 * 1024;
// A longer line is no heading; it is skipped without being held.
inline constexpr std::size_t kMaxHeadingLineBytes = 4096;

// A level-two heading with a bracketed semver, " - " and a date, then the line's end or a
// blank and any text ("[YANKED]"); trailing blanks and a CR are allowed. Anything else
// yields nothing.
[[nodiscard]] std::optional<ChangelogEntry> parse_release_heading(std::string_view line);

// The release headings of a whole text in file order. A UTF-8 byte-order mark before the
// first line is ignored.
[[nodiscard]] std::vector<ChangelogEntry> parse_changelog(std::string_view text);

// Reads the changelog file in one pass through a fixed buffer, handing each release
// heading to `on_release` in file order, as parse_changelog would find them. Returns
// false when it stopped at kMaxChangelogBytes before the end. Throws when the file cannot
// be read.
bool scan_changelog(const std::filesystem::path& changelog,
                    const std::function<void(const ChangelogEntry&)>& on_release);

}  // namespace vesk

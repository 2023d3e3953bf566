#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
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

inline constexpr std::size_t kMaxChangelogBytes = std::size_t{4} * 1024 * 1024;

// The release headings in file order. Lines that are not exactly a level-two heading
// with a bracketed semver, " - " and a date (trailing blanks and CR allowed) are ignored.
[[nodiscard]] std::vector<ChangelogEntry> parse_changelog(std::string_view text);

// Date of the first heading whose version has the same precedence as `version`.
[[nodiscard]] std::optional<std::string> release_date(std::span<const ChangelogEntry> entries,
                                                      const SemVer& version);

// Reads and parses the changelog file; throws when it cannot be read.
[[nodiscard]] std::vector<ChangelogEntry> load_changelog(const std::filesystem::path& changelog);

}  // namespace vesk

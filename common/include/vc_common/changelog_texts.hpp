#pragma once

#include <string_view>

// The changelog texts the suite writes, byte for byte; the project's other
// checks of the tool use the same bytes.
namespace vc_common {

// The newest release of the six-entry changelog, and the one before it.
inline constexpr std::string_view kNewestChangelogVersion = "1.10.10";
inline constexpr std::string_view kPreviousChangelogVersion = "1.10.9";

// Six entries, newest first, 1.10.10 (2026-05-16) down to 1.10.5 (2026-05-11).
inline constexpr std::string_view kFullChangelogText =
    "# Changelog\n"
    "\n"
    "## [1.10.10] - 2026-05-16\n"
    "\n"
    "- Multi-step test entry for 1.10.10.\n"
    "\n"
    "## [1.10.9] - 2026-05-15\n"
    "\n"
    "- Entry for 1.10.9.\n"
    "\n"
    "## [1.10.8] - 2026-05-14\n"
    "\n"
    "- Entry for 1.10.8.\n"
    "\n"
    "## [1.10.7] - 2026-05-13\n"
    "\n"
    "- Entry for 1.10.7.\n"
    "\n"
    "## [1.10.6] - 2026-05-12\n"
    "\n"
    "- Entry for 1.10.6.\n"
    "\n"
    "## [1.10.5] - 2026-05-11\n"
    "\n"
    "- Entry for 1.10.5.\n";

static_assert(kFullChangelogText.size() == 312);

// One entry, for 1.10.9 only.
inline constexpr std::string_view kSingleEntryChangelogText =
    "# Changelog\n"
    "\n"
    "## [1.10.9] - 2026-05-15\n"
    "\n"
    "- Entry for 1.10.9.\n";
static_assert(kSingleEntryChangelogText.size() == 59);

}  // namespace vc_common

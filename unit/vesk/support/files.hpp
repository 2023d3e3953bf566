#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vesk::testing {

// The six-release changelog the integration suite writes, byte for byte.
inline constexpr std::string_view kSixEntryChangelog =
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
static_assert(kSixEntryChangelog.size() == 312);

// A changelog with 1.10.9 only, lacking 1.10.10.
inline constexpr std::string_view kSingleEntryChangelog =
    "# Changelog\n\n## [1.10.9] - 2026-05-15\n\n- Entry for 1.10.9.\n";
static_assert(kSingleEntryChangelog.size() == 59);

// Writes the bytes, creating missing parent directories; throws on failure.
void write_file(const std::filesystem::path& path, std::string_view contents);

// The whole file, or nothing when it cannot be read.
[[nodiscard]] std::optional<std::string> read_file(const std::filesystem::path& path);

// The perch record the suite writes, with the given identity.
void write_perch(const std::filesystem::path& veskery, std::string_view id, std::string_view session_id,
                 std::string_view mode);

}  // namespace vesk::testing

#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "changelog_texts.hpp"

namespace vesk::testing {

// The changelogs the integration suite writes, byte for byte.
inline constexpr std::string_view kSixEntryChangelog = vc_suite::full_changelog_text;
inline constexpr std::string_view kSingleEntryChangelog = vc_suite::single_entry_changelog_text;

// Writes the bytes, creating missing parent directories; throws on failure.
void write_file(const std::filesystem::path& path, std::string_view contents);

// The whole file, or nothing when it cannot be read.
[[nodiscard]] std::optional<std::string> read_file(const std::filesystem::path& path);

// The perch record the suite writes, with the given identity.
void write_perch(const std::filesystem::path& veskery, std::string_view id,
                 std::string_view session_id, std::string_view mode);

}  // namespace vesk::testing

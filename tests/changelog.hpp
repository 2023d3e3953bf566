#pragma once

#include <filesystem>
#include <source_location>
#include <string_view>

namespace version_changelog {

// Six entries, newest first, 1.10.10 (2026-05-16) down to 1.10.5 (2026-05-11).
extern const std::string_view full_changelog_text;

// One entry, for 1.10.9 only.
extern const std::string_view single_entry_changelog_text;

std::filesystem::path changelog_path(const std::filesystem::path& plugin_root);

// Creates or truncates CHANGELOG.md in the plugin root with the six entries.
void write_full_changelog(const std::filesystem::path& plugin_root,
                          std::source_location where = std::source_location::current());

}  // namespace version_changelog

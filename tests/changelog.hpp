#pragma once

#include <filesystem>
#include <source_location>
#include <string_view>

#include <vc_common/changelog_texts.hpp>

namespace vc_suite {

using vc_common::kFullChangelogText;
using vc_common::kSingleEntryChangelogText;

std::filesystem::path changelog_path(const std::filesystem::path& plugin_root);

// Creates or truncates CHANGELOG.md in the plugin root with the six entries.
void write_full_changelog(const std::filesystem::path& plugin_root,
                          std::source_location where = std::source_location::current());

}  // namespace vc_suite

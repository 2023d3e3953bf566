/*
 * Writes the shared full changelog text under its fixed name in the plugin root, handing the
 * caller's source location on to write_file.
 */
#include "changelog.hpp"

#include "file_io.hpp"

namespace vc_suite {

std::filesystem::path changelog_path(const std::filesystem::path& plugin_root) {
    return plugin_root / "CHANGELOG.md";
}

void write_full_changelog(const std::filesystem::path& plugin_root, std::source_location where) {
    write_file(changelog_path(plugin_root), kFullChangelogText, where);
}

}  // namespace vc_suite

#include "changelog.hpp"

#include "file_io.hpp"

namespace version_changelog {

const std::string_view full_changelog_text =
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

const std::string_view single_entry_changelog_text =
    "# Changelog\n"
    "\n"
    "## [1.10.9] - 2026-05-15\n"
    "\n"
    "- Entry for 1.10.9.\n";

std::filesystem::path changelog_path(const std::filesystem::path& plugin_root) {
    return plugin_root / "CHANGELOG.md";
}

void write_full_changelog(const std::filesystem::path& plugin_root, std::source_location where) {
    write_file(changelog_path(plugin_root), full_changelog_text, where);
}

}  // namespace version_changelog

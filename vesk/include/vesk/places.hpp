#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "vesk/environment.hpp"

namespace vesk {

// The directories the tool works in, resolved once from the environment.
struct Places {
    std::filesystem::path product_home;  // KVR_HOME, else $HOME/.kvr
    std::filesystem::path plugin_root;   // CLAUDE_PLUGIN_ROOT, else the product home

    [[nodiscard]] std::filesystem::path sentinel() const;   // last-seen-version.json
    [[nodiscard]] std::filesystem::path veskery() const;    // one directory per perch
    [[nodiscard]] std::filesystem::path lock_file() const;  // .vesk.lock
    [[nodiscard]] std::filesystem::path changelog() const;  // CHANGELOG.md of the plugin
    // .vesk-announcement: the version change being announced, and to which perch
    [[nodiscard]] std::filesystem::path announcement() const;
};

// Throws std::runtime_error when neither KVR_HOME nor HOME names a directory.
[[nodiscard]] Places resolve_places(const Environment& environment);

// Why this run must write nothing in `home`, or nothing when it may: a run as root (sudo)
// in a home that another user owns (or, while the home does not exist yet, whose nearest
// existing parent another user owns) would leave files that user's own runs cannot open,
// and lock that user out of every later notice.
[[nodiscard]] std::optional<std::string> foreign_home_for_root(const std::filesystem::path& home);

}  // namespace vesk

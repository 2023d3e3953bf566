#pragma once

#include <filesystem>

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
};

// Throws std::runtime_error when neither KVR_HOME nor HOME names a directory.
[[nodiscard]] Places resolve_places(const Environment& environment);

}  // namespace vesk

/*
 * Derives the paths vesk uses from environment variables, and tells a root process when the
 * product home belongs to another user. resolve_places fills two base directories; the accessors
 * only join fixed names onto them, so nothing here creates a file.
 */
#include "vesk/places.hpp"

#include <cerrno>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

namespace vesk {

std::filesystem::path Places::sentinel() const { return product_home / "last-seen-version.json"; }

std::filesystem::path Places::veskery() const { return product_home / "veskery"; }

std::filesystem::path Places::lock_file() const { return product_home / ".vesk.lock"; }

std::filesystem::path Places::announcement() const { return product_home / ".vesk-announcement"; }

std::filesystem::path Places::changelog() const { return plugin_root / "CHANGELOG.md"; }

Places resolve_places(const Environment& environment) {
    Places places;
    // KVR_HOME is taken as given, while HOME gets a subdirectory: HOME=/home/u yields
    // /home/u/.kvr.
    if (auto home = non_empty_variable(environment, "KVR_HOME")) {
        places.product_home = *home;
    } else if (auto user_home = non_empty_variable(environment, "HOME")) {
        places.product_home = std::filesystem::path(*user_home) / ".kvr";
    } else {
        throw std::runtime_error(
            "cannot locate the product home: neither KVR_HOME nor HOME is set");
    }
    if (auto plugin_root = non_empty_variable(environment, "CLAUDE_PLUGIN_ROOT")) {
        places.plugin_root = *plugin_root;
    } else {
        // Without a plugin root, changelog() points into the product home.
        places.plugin_root = places.product_home;
    }
    return places;
}

std::optional<std::string> foreign_home_for_root(const std::filesystem::path& home) {
    if (::geteuid() != 0) {
        return std::nullopt;
    }
    std::filesystem::path nearest = std::filesystem::absolute(home);
    struct stat status {};
    // The home may not exist yet, so this climbs to the nearest existing ancestor, whose owner
    // decides: with only /a present, /a/b/.kvr is judged by /a. At "/" no relative path remains,
    // which ends the climb.
    while (::stat(nearest.c_str(), &status) != 0) {
        if (errno != ENOENT || !nearest.has_relative_path()) {
            return std::nullopt;  // the write itself will say what is wrong
        }
        nearest = nearest.parent_path();
    }
    if (status.st_uid == 0) {
        return std::nullopt;
    }
    return "running as root, but " + nearest.string() + " belongs to user " +
           std::to_string(status.st_uid) +
           ": nothing is written there, so that user's own runs keep working; run vesk as " +
           "that user";
}

}  // namespace vesk

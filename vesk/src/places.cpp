/*
 * Works out from the environment where the product home and the plugin root are, and derives the
 * paths of the sentinel, veskery, lock file and changelog from them.
 */
#include "vesk/places.hpp"

#include <stdexcept>

namespace vesk {

std::filesystem::path Places::sentinel() const { return product_home / "last-seen-version.json"; }

std::filesystem::path Places::veskery() const { return product_home / "veskery"; }

std::filesystem::path Places::lock_file() const { return product_home / ".vesk.lock"; }

std::filesystem::path Places::changelog() const { return plugin_root / "CHANGELOG.md"; }

Places resolve_places(const Environment& environment) {
    Places places;
    // KVR_HOME is taken as the home itself, while HOME gets .kvr appended. An empty variable
    // counts as unset, so it falls through to the next choice.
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
        places.plugin_root = places.product_home;
    }
    return places;
}

}  // namespace vesk

#include "vesk/current_version.hpp"

#include <stdexcept>

#ifndef VESK_BUILTIN_VERSION
#error "the build must define VESK_BUILTIN_VERSION"
#endif

namespace vesk {

SemVer builtin_version() {
    static const SemVer version = [] {
        auto parsed = SemVer::parse(VESK_BUILTIN_VERSION);
        if (!parsed) {
            throw std::logic_error("built-in version " VESK_BUILTIN_VERSION " is not semver");
        }
        return *std::move(parsed);
    }();
    return version;
}

SemVer current_version(const Environment& environment, Diagnostics& diagnostics) {
    if (const auto override_text = non_empty_variable(environment, "KVR_OVERRIDE_PKG_VERSION")) {
        if (auto version = SemVer::parse(*override_text)) {
            return *std::move(version);
        }
        diagnostics.note("ignoring KVR_OVERRIDE_PKG_VERSION " + quote_for_note(*override_text) +
                         ": not a valid semver version; using the built-in " +
                         builtin_version().text());
    }
    return builtin_version();
}

}  // namespace vesk

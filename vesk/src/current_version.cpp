/*
 * Decides which version counts as the current one: the override from the environment if there is
 * one, otherwise the version compiled in. An unusable override gives no version and a note, not a
 * fall back to the built-in one.
 */
#include "vesk/current_version.hpp"

#include <stdexcept>
#include <string>

#include "vesk/sentinel.hpp"

#ifndef VESK_BUILTIN_VERSION
#error "the build must define VESK_BUILTIN_VERSION"
#endif

namespace vesk {

SemVer builtin_version() {
    // Parsed on the first call and kept. If the parse throws, the static stays uninitialized and
    // the next call tries again.
    static const SemVer version = [] {
        auto parsed = SemVer::parse(VESK_BUILTIN_VERSION);
        if (!parsed) {
            throw std::logic_error("built-in version " VESK_BUILTIN_VERSION " is not semver");
        }
        return *std::move(parsed);
    }();
    return version;
}

std::optional<SemVer> current_version(const Environment& environment, Diagnostics& diagnostics) {
    const auto override_text = environment.get("KVR_OVERRIDE_PKG_VERSION");
    if (!override_text) {
        return builtin_version();
    }
    if (auto version = SemVer::parse(*override_text)) {
        // A version can be valid semver and still too long to record, so it is turned down here
        // with the reason in the note.
        const auto too_long = too_long_to_record(*version);
        if (!too_long) {
            return version;
        }
        diagnostics.note("KVR_OVERRIDE_PKG_VERSION " + quote_for_note(*override_text) + " is " +
                         *too_long + "; skipped");
        return std::nullopt;
    }
    diagnostics.note("KVR_OVERRIDE_PKG_VERSION " + quote_for_note(*override_text) +
                     " is not a valid semver version; skipped");
    return std::nullopt;
}

}  // namespace vesk

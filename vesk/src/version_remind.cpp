/*
 * Records a given version as the last seen one and turns each outcome into a note and an exit
 * code. The text is validated before any path is resolved, so a bad version leaves the disk
 * untouched.
 */
#include "vesk/version_remind.hpp"

#include "vesk/exclusive_file_lock.hpp"
#include "vesk/exit_codes.hpp"
#include "vesk/places.hpp"
#include "vesk/semver.hpp"
#include "vesk/sentinel.hpp"

namespace vesk {

int run_version_remind(const Components& components, std::string_view version_text,
                       Diagnostics& diagnostics) {
    const auto version = SemVer::parse(version_text);
    if (!version) {
        diagnostics.note(
            quote_for_note(version_text) +
            " is not a valid semver version (expected MAJOR.MINOR.PATCH, see semver.org)");
        return exit_code::kInvalidVersion;
    }
    if (const auto too_long = too_long_to_record(*version)) {
        diagnostics.note(quote_for_note(version_text) + " is " + *too_long);
        return exit_code::kInvalidVersion;
    }
    try {
        const Places places = resolve_places(*components.environment);
        // Must precede create_directories: otherwise a refused root run could already have left
        // root-owned directories in another user's tree.
        if (const auto refusal = foreign_home_for_root(places.product_home)) {
            diagnostics.note("cannot record " + version->text() + ": " + *refusal);
            return exit_code::kCannotRecord;
        }
        std::filesystem::create_directories(places.product_home);
        // The lock file lies inside the product home, so that directory has to exist first. The
        // lock object lives to the end of the try block and so spans the write.
        const ExclusiveFileLock lock(places.lock_file());
        components.sentinel_store->write(places.sentinel(), *version);
    } catch (const std::exception& error) {
        diagnostics.note("cannot record " + version->text() + ": " + error.what());
        return exit_code::kCannotRecord;
    }
    diagnostics.note("recorded " + version->text() + " as the last seen version");
    return exit_code::kSuccess;
}

}  // namespace vesk

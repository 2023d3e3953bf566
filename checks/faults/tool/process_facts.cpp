/*
 * Writes straight to descriptors and looks up the version and places from the process environment
 * itself, so a collaborator swapped into the components has no influence on the answers.
 */
#include "process_facts.hpp"

#include <cerrno>
#include <ostream>
#include <stdexcept>
#include <system_error>

#include <unistd.h>

#include "vesk/current_version.hpp"
#include "vesk/diagnostics.hpp"
#include "vesk/environment.hpp"

namespace vc_faults {

void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                // Interrupted before a byte went out, so the same view is tried again.
                continue;
            }
            throw std::system_error(errno, std::generic_category(),
                                    "cannot write to fd " + std::to_string(fd));
        }
        // A pipe may take only part: if 4 of 10 bytes went out, the loop continues with the
        // remaining 6.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

vesk::SemVer current_version_of_process() {
    // The real command has noted an unusable override already; this second look stays quiet.
    std::ostream discard(nullptr);
    vesk::Diagnostics quiet(discard, "");
    return vesk::current_version(vesk::ProcessEnvironment{}, quiet)
        .value_or(vesk::builtin_version());
}

vesk::Places places_of_process() { return vesk::resolve_places(vesk::ProcessEnvironment{}); }

vesk::SemVer version_zero() {
    // Parsed once, on the first call; later calls copy the stored value.
    static const vesk::SemVer zero = [] {
        auto parsed = vesk::SemVer::parse("0.0.0");
        if (!parsed) {
            throw std::logic_error("0.0.0 does not parse as semver");
        }
        return *std::move(parsed);
    }();
    return zero;
}

}  // namespace vc_faults

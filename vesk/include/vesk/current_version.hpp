#pragma once

#include <optional>

#include "vesk/diagnostics.hpp"
#include "vesk/environment.hpp"
#include "vesk/semver.hpp"

namespace vesk {

// The version this build of the tool carries.
[[nodiscard]] SemVer builtin_version();

// KVR_OVERRIDE_PKG_VERSION when it is set, the built-in version when it is not. An override
// that is set but empty or not valid semver names no version: nothing, with a note, as
// guessing one would announce a change that did not happen.
[[nodiscard]] std::optional<SemVer> current_version(const Environment& environment,
                                                    Diagnostics& diagnostics);

}  // namespace vesk

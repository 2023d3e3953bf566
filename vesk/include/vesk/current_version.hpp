#pragma once

#include "vesk/diagnostics.hpp"
#include "vesk/environment.hpp"
#include "vesk/semver.hpp"

namespace vesk {

// The version this build of the tool carries.
[[nodiscard]] SemVer builtin_version();

// KVR_OVERRIDE_PKG_VERSION when it is set, not empty and valid semver; otherwise the
// built-in version (an invalid override is noted).
[[nodiscard]] SemVer current_version(const Environment& environment, Diagnostics& diagnostics);

}  // namespace vesk

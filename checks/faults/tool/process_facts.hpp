#pragma once

#include <string_view>

#include "vesk/places.hpp"
#include "vesk/semver.hpp"

namespace vc_faults {

// Writes all of `bytes` to `fd`; throws std::system_error when the write fails.
void write_all(int fd, std::string_view bytes);

// The current version and the places as the real command resolves them from the process
// environment, for faulty pieces that act outside the collaborator they replace.
[[nodiscard]] vesk::SemVer current_version_of_process();
[[nodiscard]] vesk::Places places_of_process();

// Version 0.0.0: the "last seen" version a faulty piece pretends when it invents one.
[[nodiscard]] vesk::SemVer version_zero();

}  // namespace vc_faults

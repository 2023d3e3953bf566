#pragma once

#include <string_view>

#include "vesk/components.hpp"
#include "vesk/diagnostics.hpp"

namespace vesk {

// `vesk version-remind VERSION`: records VERSION as the last seen version (a rollback is
// allowed). VERSION is validated before anything is written. Returns the exit code.
[[nodiscard]] int run_version_remind(const Components& components, std::string_view version_text,
                                     Diagnostics& diagnostics);

}  // namespace vesk

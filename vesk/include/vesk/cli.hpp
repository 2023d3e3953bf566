#pragma once

#include "vesk/components.hpp"

namespace vesk {

// The vesk command line: `hook-idle`, `version-remind VERSION`, --help, --version.
// Returns the process exit code.
[[nodiscard]] int run_cli(int argc, const char* const* argv, const Components& components);

}  // namespace vesk

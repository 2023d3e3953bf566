#pragma once

#include <filesystem>
#include <optional>

namespace vc_suite {

// The directory that holds the running executable (from /proc/self/exe), or
// nothing when the system does not say. In the build tree it is <build>/bin,
// where the built tool lands too; in an installation, <prefix>/bin.
std::optional<std::filesystem::path> running_executable_directory();

// True when the running executable lies in this build's own output
// directory (an installed or copied suite lies elsewhere).
bool running_from_build_tree();

// Where an installation keeps the reference notice: relative to the
// directory of the installed suite, as the install rules lay it out.
std::optional<std::filesystem::path> installed_reference_file();

}  // namespace vc_suite

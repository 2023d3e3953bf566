/*
 * Derives paths from where the running executable lies, as the /proc link tells it, so the working
 * directory plays no part.
 */
#include "suite_location.hpp"

#include <system_error>

namespace vc_suite {

std::optional<std::filesystem::path> running_executable_directory() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !executable.has_parent_path()) {
        return std::nullopt;
    }
    return executable.parent_path();
}

bool running_from_build_tree() {
    const auto directory = running_executable_directory();
    std::error_code error;
    // With an error_code, equivalent returns false instead of throwing when a path does not exist.
    return directory && std::filesystem::equivalent(*directory, VC_BUILD_OUTPUT_DIR, error);
}

std::optional<std::filesystem::path> installed_reference_file() {
    const auto directory = running_executable_directory();
    if (!directory) {
        return std::nullopt;
    }
    // Resolved as text alone: bin/../share becomes share, and the file need not exist.
    return (*directory / VC_INSTALLED_REFERENCE_FROM_BIN).lexically_normal();
}

}  // namespace vc_suite

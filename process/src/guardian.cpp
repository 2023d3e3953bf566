/*
 * Locates the guardian executable in the running program's own directory, resolved on first use
 * and then kept.
 */
#include "vc_process/guardian.hpp"

namespace vc_process {

const std::filesystem::path& guardian_beside_this_program() {
    static const std::filesystem::path guardian =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() /
        "version_changelog_guardian";
    return guardian;
}

}  // namespace vc_process

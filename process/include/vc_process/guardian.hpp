#pragma once

#include <filesystem>

namespace vc_process {

// The guardian program (Command::guardian) installed beside the running
// executable: `version_changelog_guardian` in the directory of /proc/self/exe.
// Throws std::system_error when that directory cannot be read.
const std::filesystem::path& guardian_beside_this_program();

}  // namespace vc_process

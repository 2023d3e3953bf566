#pragma once

#include <string>

namespace vc_process {

// Throws std::system_error for the current errno, naming what failed.
[[noreturn]] void throw_errno(const std::string& what);

}  // namespace vc_process

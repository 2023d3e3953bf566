/*
 * Wraps errno in the generic category, so handlers can compare it with std::errc.
 */
#include "vc_process/errno_error.hpp"

#include <cerrno>
#include <system_error>

namespace vc_process {

void throw_errno(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace vc_process

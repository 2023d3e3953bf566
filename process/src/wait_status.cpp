/*
 * Splits a raw wait status into an exit code or an ending signal; whichever does not apply is
 * nullopt.
 */
#include "vc_process/wait_status.hpp"

#include <sys/wait.h>

namespace vc_process {

std::optional<int> WaitStatus::exit_code() const noexcept {
    if (WIFEXITED(raw_)) {
        return WEXITSTATUS(raw_);
    }
    return std::nullopt;
}

std::optional<int> WaitStatus::signal() const noexcept {
    if (WIFSIGNALED(raw_)) {
        return WTERMSIG(raw_);
    }
    return std::nullopt;
}

}  // namespace vc_process

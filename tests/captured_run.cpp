/*
 * Renders how a child ended as one line of text, for messages.
 */
#include "captured_run.hpp"

#include <cstring>

namespace vc_suite {

std::string ExitStatus::text() const {
    if (code_) {
        return "ExitStatus(ExitStatus(" + std::to_string(*code_) + "))";
    }
    if (signal_ == kNotStarted) {
        return "not started";
    }
    // Signal 9 gives "ExitStatus(signal: 9 (SIGKILL))"; a null name drops the inner parentheses.
    const char* name = ::sigabbrev_np(signal_);
    return "ExitStatus(signal: " + std::to_string(signal_) +
           (name ? std::string(" (SIG") + name + ")" : "") + ")";
}

}  // namespace vc_suite

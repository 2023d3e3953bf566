#pragma once

#include <algorithm>
#include <chrono>
#include <climits>
#include <optional>

namespace vc_process {

// poll's timeout for waiting until `deadline`: what is left in whole
// milliseconds, rounded up so a wait never ends early, 0 once it has passed,
// and -1 (no limit) without a deadline.
inline int milliseconds_until(std::optional<std::chrono::steady_clock::time_point> deadline) {
    if (!deadline) {
        return -1;
    }
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, INT_MAX));
}

}  // namespace vc_process

#pragma once

#include <chrono>
#include <string_view>

namespace vc_testkit {

// Whether the process `pid` is gone, or a zombie that nobody reaps (as in a
// container without an init), within `patience`.
[[nodiscard]] bool process_ends_within(std::string_view pid, std::chrono::milliseconds patience);

}  // namespace vc_testkit

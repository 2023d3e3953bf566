#pragma once

#include <chrono>
#include <source_location>
#include <string_view>

namespace vc_suite {

inline constexpr std::string_view kToolTimeoutVariable = "VCTEST_TOOL_TIMEOUT";
// The host's own default time limit for a hook.
inline constexpr std::chrono::seconds kDefaultToolTimeLimit{60};
inline constexpr std::chrono::seconds kLongestToolTimeLimit{1'000'000'000};

// How long one run of the tool may take: VCTEST_TOOL_TIMEOUT seconds when it
// is set and not empty, else the default. A value that is not a whole number
// of seconds from 1 to 10^9 stops the test with a message that quotes it.
std::chrono::seconds tool_time_limit(std::source_location where = std::source_location::current());

}  // namespace vc_suite

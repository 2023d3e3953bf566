/*
 * Reads the time limit for a run from the environment and checks the whole text before turning it
 * into a duration.
 */
#include "tool_time_limit.hpp"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <system_error>

#include <vctest/check.hpp>

namespace vc_suite {

std::chrono::seconds tool_time_limit(std::source_location where) {
    const char* value = std::getenv(std::string(kToolTimeoutVariable).c_str());
    if (value == nullptr || *value == '\0') {
        return kDefaultToolTimeLimit;
    }
    const std::string_view text(value);
    std::uint64_t seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // Parsing stops at the first character that is not a digit, so "60s" leaves end short of the
    // text and is refused. A sign, a leading space or an overflowing number is refused too.
    if (error != std::errc() || end != text.data() + text.size() || seconds == 0 ||
        seconds > static_cast<std::uint64_t>(kLongestToolTimeLimit.count())) {
        vctest::fail(std::string(kToolTimeoutVariable) +
                         " must be a whole number of seconds from 1 to 1000000000; got: " +
                         vctest::debug_form(text),
                     where);
    }
    return std::chrono::seconds(static_cast<std::chrono::seconds::rep>(seconds));
}

}  // namespace vc_suite

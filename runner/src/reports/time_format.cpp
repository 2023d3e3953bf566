/*
 * Turns nanosecond durations into decimal seconds with std::to_chars, which ignores the locale, so
 * the decimal separator stays a point.
 */
#include "reports/time_format.hpp"

#include <array>
#include <charconv>
#include <system_error>

namespace vctest {
namespace {

double as_seconds(std::chrono::nanoseconds duration) {
    return std::chrono::duration<double>(duration).count();
}

}  // namespace

// Rounds to the given decimals: 1256 ms with 2 gives "1.26".
std::string fixed_seconds(std::chrono::nanoseconds duration, int decimals) {
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                      as_seconds(duration), std::chars_format::fixed, decimals);
    return std::string(buffer.data(), result.ptr);
}

std::string seconds_number(std::chrono::nanoseconds duration) {
    std::array<char, 64> buffer{};
    // The fixed format keeps exponents out: 1 ns gives "0.000000001", not "1e-09".
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                      as_seconds(duration), std::chars_format::fixed);
    return std::string(buffer.data(), result.ptr);
}

}  // namespace vctest

/*
 * Turns decimal text into a 64-bit value or an error text, without throwing; signs and spaces
 * count as invalid digits.
 */
#include "kernel/number_parsing.hpp"

#include <limits>

namespace vctest {

ParsedUnsigned parse_unsigned(std::string_view text) {
    if (text.empty()) {
        return {std::nullopt, "cannot parse integer from empty string"};
    }
    std::uint64_t value = 0;
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    bool overflow = false;
    // The scan goes on after an overflow so that a later bad character is still reported as an
    // invalid digit.
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return {std::nullopt, "invalid digit found in string"};
        }
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, so nothing wraps: with value 1844674407370955161, digit 5
        // still fits and digit 6 overflows.
        if (value > (max - digit) / 10) {
            overflow = true;
        } else {
            value = value * 10 + digit;
        }
    }
    if (overflow) {
        return {std::nullopt, "number too large to fit in target type"};
    }
    return {value, {}};
}

}  // namespace vctest

#pragma once

#include <chrono>
#include <string>

namespace vctest {

// Seconds with a fixed number of decimals, as in "0.02" or "1.250".
std::string fixed_seconds(std::chrono::nanoseconds duration, int decimals);

// Seconds as the shortest decimal number that reads back exactly, for the
// machine-readable formats.
std::string seconds_number(std::chrono::nanoseconds duration);

}  // namespace vctest

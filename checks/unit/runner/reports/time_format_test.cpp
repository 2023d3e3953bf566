/*
 * Checks two ways to write seconds: with a fixed number of decimals, or as the shortest plain
 * number, without an exponent even for 12 microseconds.
 */
#include "reports/time_format.hpp"

#include <gtest/gtest.h>

namespace vctest {
namespace {

using namespace std::chrono_literals;

TEST(TimeFormat, FixedAndShortestSeconds) {
    EXPECT_EQ(fixed_seconds(0ns, 2), "0.00");
    EXPECT_EQ(fixed_seconds(1234567us, 2), "1.23");
    EXPECT_EQ(fixed_seconds(1235ms, 3), "1.235");
    EXPECT_EQ(seconds_number(1500ms), "1.5");
    EXPECT_EQ(seconds_number(12us), "0.000012");
    EXPECT_EQ(seconds_number(0ns), "0");
}

}  // namespace
}  // namespace vctest

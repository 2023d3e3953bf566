/*
 * Checks how a warn and critical pair is parsed from text, and when a test's time counts as
 * exceeding the critical limit of its kind.
 */
#include "execution/time_limits.hpp"

#include <string_view>

#include <gtest/gtest.h>

namespace vctest {
namespace {

using namespace std::chrono_literals;

TEST(TimeThresholds, ParseWarnAndCritical) {
    const auto parsed = parse_time_threshold("10,20");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->warn, 10ms);
    EXPECT_EQ(parsed->critical, 20ms);
    // Equal values are accepted; only a warn above critical, as in "20,10", is refused.
    EXPECT_TRUE(parse_time_threshold("20,20"));
    for (const std::string_view bad :
         {"", "10", "20,10", "a,b", "10,", ",10", "10,20,30", " 10,20"}) {
        EXPECT_FALSE(parse_time_threshold(bad)) << bad;
    }
}

TEST(TimeThresholds, KindsHaveTheirOwnDefaults) {
    const TimeLimits limits;
    EXPECT_EQ(limits.for_kind(TestKind::integration).warn, 500ms);
    EXPECT_EQ(limits.for_kind(TestKind::integration).critical, 1000ms);
    // The limit itself is still allowed: exactly 1000 ms passes, and one nanosecond more exceeds
    // it.
    EXPECT_FALSE(limits.exceeded(TestKind::integration, 1000ms));
    EXPECT_TRUE(limits.exceeded(TestKind::integration, 1001ms));
    EXPECT_TRUE(limits.exceeded(TestKind::unit, 101ms));
    EXPECT_TRUE(limits.exceeded(TestKind::unclassified, 101ms));
    EXPECT_FALSE(limits.exceeded(TestKind::doctest, 1000ms));
    EXPECT_TRUE(limits.exceeded(TestKind::integration, 1000ms + 1ns));
}

// Thresholds past what nanoseconds can count never wrap into short ones.
TEST(TimeThresholds, TheWholeAcceptedRangeCompares) {
    TimeLimits limits;
    // The critical value is 10^19 ns, above the roughly 9.22 * 10^18 that a 64-bit count holds.
    limits.integration = *parse_time_threshold("1000,10000000000000");
    EXPECT_FALSE(limits.exceeded(TestKind::integration, 5ms));
    EXPECT_FALSE(limits.exceeded(TestKind::integration, std::chrono::nanoseconds::max()));
    limits.integration = *parse_time_threshold("0,9223372036854775807");
    // The time is far past the warn value of 0, so only critical decides.
    EXPECT_FALSE(limits.exceeded(TestKind::integration, std::chrono::nanoseconds::max()));
}

}  // namespace
}  // namespace vctest

/*
 * Checks how settings are resolved from the parsed options and the environment. The functions
 * under test receive a lookup built by fixed(), so the variables of the real process play no part.
 * Where both sources are given, the option wins over the variable, and a malformed variable gives
 * a UsageError that quotes its value.
 */
#include "cli/environment.hpp"

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "cli/environment_fixture.hpp"

namespace vctest {
namespace {

using testing::fixed;
using testing::usage_error;

// Sets the field directly, which spares these tests the parsing of `-Z unstable-options`.
RunOptions unstable_options() {
    RunOptions options;
    options.unstable = true;
    return options;
}

TEST(Environment, ExperimentalModeIsThePresenceOfTheVariable) {
    // Only presence counts: an empty value and "0" both switch the mode on.
    EXPECT_TRUE(experimental_mode(fixed({{"VCTEST_UNSTABLE", ""}})));
    EXPECT_TRUE(experimental_mode(fixed({{"VCTEST_UNSTABLE", "0"}})));
    EXPECT_FALSE(experimental_mode(fixed({})));
}

TEST(Environment, ThreadCountFromOptionThenVariableThenMachine) {
    RunOptions options;
    options.test_threads = 3;
    // The value "bad" would be an error if it were read, so the result 3 also shows that the
    // option makes the variable irrelevant.
    EXPECT_EQ(thread_count(options, fixed({{"VCTEST_THREADS", "bad"}})), 3u);
    EXPECT_EQ(thread_count(RunOptions{}, fixed({{"VCTEST_THREADS", "5"}})), 5u);
    // The machine's own count differs between hosts, so only the lower bound can be checked.
    EXPECT_GE(thread_count(RunOptions{}, fixed({})), 1u);
}

TEST(Environment, MalformedThreadCountQuotesTheValue) {
    // An empty value is malformed here and is not treated as unset. The loop variable is a
    // std::string so that it can be joined into the expected message.
    for (const std::string value : {"0", "x", "", "-2"}) {
        EXPECT_EQ(usage_error([&] {
                      thread_count(RunOptions{}, fixed({{"VCTEST_THREADS", value}}));
                  }),
                  "VCTEST_THREADS is `" + value + "`, should be a positive integer.");
    }
}

TEST(Environment, CaptureIsOffWithTheFlagOrAnyValueButZero) {
    RunOptions no_capture;
    no_capture.no_capture = true;
    EXPECT_FALSE(capture_enabled(no_capture, fixed({})));
    EXPECT_TRUE(capture_enabled(RunOptions{}, fixed({})));
    EXPECT_TRUE(capture_enabled(RunOptions{}, fixed({{"VCTEST_NOCAPTURE", "0"}})));
    EXPECT_FALSE(capture_enabled(RunOptions{}, fixed({{"VCTEST_NOCAPTURE", "1"}})));
    // Set but empty still turns capture off; of the values tried, only "0" leaves it on.
    EXPECT_FALSE(capture_enabled(RunOptions{}, fixed({{"VCTEST_NOCAPTURE", ""}})));
}

TEST(Environment, ShuffleVariablesNeedTheExperimentalOptions) {
    // The seed is deliberately malformed. Getting nullopt and no error shows that it is not parsed
    // without the experimental options.
    const auto environment =
        fixed({{"VCTEST_SHUFFLE", "1"}, {"VCTEST_SHUFFLE_SEED", "not a number"}});
    EXPECT_EQ(shuffle_seed(RunOptions{}, environment), std::nullopt);
}

TEST(Environment, ShuffleSeedFromOptionThenVariableThenClock) {
    RunOptions seeded = unstable_options();
    seeded.shuffle_seed = 9;
    EXPECT_EQ(shuffle_seed(seeded, fixed({{"VCTEST_SHUFFLE_SEED", "4"}})), 9u);
    // A seed alone is enough to turn shuffling on, without VCTEST_SHUFFLE.
    EXPECT_EQ(shuffle_seed(unstable_options(), fixed({{"VCTEST_SHUFFLE_SEED", "4"}})), 4u);
    // A seed taken from the clock cannot be predicted, so only its presence is checked.
    EXPECT_TRUE(shuffle_seed(unstable_options(), fixed({{"VCTEST_SHUFFLE", "yes"}})).has_value());
    EXPECT_FALSE(shuffle_seed(unstable_options(), fixed({{"VCTEST_SHUFFLE", "0"}})).has_value());
    RunOptions shuffle = unstable_options();
    shuffle.shuffle = true;
    EXPECT_TRUE(shuffle_seed(shuffle, fixed({})).has_value());
    EXPECT_FALSE(shuffle_seed(unstable_options(), fixed({})).has_value());
}

TEST(Environment, MalformedShuffleSeedQuotesTheValue) {
    // The whole value must be a number: "12a" is refused and not read as 12.
    EXPECT_EQ(usage_error([] {
                  shuffle_seed(unstable_options(), fixed({{"VCTEST_SHUFFLE_SEED", "12a"}}));
              }),
              "VCTEST_SHUFFLE_SEED is `12a`, should be a number.");
}

TEST(Environment, TimeLimitsOverrideTheirKindOnly) {
    const TimeLimits limits = time_limits(fixed({{"VCTEST_TIME_INTEGRATION", "10,20"},
                                                 {"VCTEST_TIME_UNIT", "1,2"},
                                                 {"VCTEST_TIME_DOCTEST", "3,4"}}));
    // Each value is a warning time and a critical time in milliseconds, so "10,20" gives a
    // critical time of 20. The checks alternate between the two halves to catch a swap.
    EXPECT_EQ(limits.integration.critical, std::chrono::milliseconds(20));
    EXPECT_EQ(limits.unit.warn, std::chrono::milliseconds(1));
    EXPECT_EQ(limits.doctest.critical, std::chrono::milliseconds(4));
    // Without the variable the built-in limit stays in force.
    EXPECT_EQ(time_limits(fixed({})).integration.critical, std::chrono::milliseconds(1000));
}

TEST(Environment, MalformedTimeLimitQuotesTheValue) {
    // Both numbers are well formed, but the warning time 9 lies above the critical time 3.
    EXPECT_EQ(usage_error([] {
                  time_limits(fixed({{"VCTEST_TIME_DOCTEST", "9,3"}}));
              }),
              "VCTEST_TIME_DOCTEST is `9,3`, should be WARN_TIME,CRITICAL_TIME in milliseconds, "
              "with WARN_TIME not "
              "above CRITICAL_TIME.");
}

TEST(Environment, TerminalFacts) {
    // The terminal state is passed in, so the result does not depend on where the tests run.
    const TerminalFacts plain = terminal_facts(fixed({{"TERM", "xterm"}}), true);
    EXPECT_TRUE(plain.stdout_is_terminal);
    EXPECT_FALSE(plain.no_color_set);
    EXPECT_FALSE(plain.dumb_terminal);
    EXPECT_TRUE(terminal_facts(fixed({{"NO_COLOR", "1"}}), true).no_color_set);
    // An empty NO_COLOR counts as not set, unlike VCTEST_UNSTABLE, where presence is enough.
    EXPECT_FALSE(terminal_facts(fixed({{"NO_COLOR", ""}}), true).no_color_set);
    EXPECT_TRUE(terminal_facts(fixed({{"TERM", "dumb"}}), true).dumb_terminal);
}

}  // namespace
}  // namespace vctest

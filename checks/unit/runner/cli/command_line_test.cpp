/*
 * Checks parse_command_line() on a small option table that has one entry for each kind of option.
 * Refused arguments must throw a UsageError with an exact message, and accepted ones are read back
 * through has(), value(), values() and free_arguments().
 */
#include "cli/command_line.hpp"

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vctest {
namespace {

// '\0' means that the option has no one-letter form. The booleans say, in order, that it takes a
// value, that it may be repeated, and that only its one-letter form is accepted, which is why
// `--Z` is an error below.
constexpr std::array kSpecs{
    OptionSpec{"list"},
    OptionSpec{"quiet", 'q'},
    OptionSpec{"help", 'h'},
    OptionSpec{"skip", '\0', true, true},
    OptionSpec{"test-threads", '\0', true},
    OptionSpec{"Z", 'Z', true, false, true},
};

ParsedCommandLine parse(std::vector<std::string_view> arguments) {
    return parse_command_line(kSpecs, arguments);
}

struct ErrorCase {
    std::vector<std::string_view> arguments;
    std::string message;
};

class CommandLineErrors : public ::testing::TestWithParam<ErrorCase> {};

// Only UsageError is caught, so an exception of another type also fails the test. The message is a
// std::string, so the comparison is by content and not by pointer.
TEST_P(CommandLineErrors, StopWithTheExactMessage) {
    try {
        parse(GetParam().arguments);
        FAIL() << "no error for the arguments";
    } catch (const UsageError& error) {
        EXPECT_EQ(error.what(), GetParam().message);
    }
}

// A repeated option is reported by its long name even when one use was `-q`, whereas an unwanted
// value is reported under the form typed. In `-qx` only the unknown letter is named. When several
// arguments are wrong, the first one decides the message.
INSTANTIATE_TEST_SUITE_P(
    Syntax, CommandLineErrors,
    ::testing::Values(ErrorCase{{"--bogus"}, "Unrecognized option: 'bogus'"},
                      ErrorCase{{"-x"}, "Unrecognized option: 'x'"},
                      ErrorCase{{"-qx"}, "Unrecognized option: 'x'"},
                      ErrorCase{{"--Z", "unstable-options"}, "Unrecognized option: 'Z'"},
                      ErrorCase{{"--bogus=1"}, "Unrecognized option: 'bogus'"},
                      ErrorCase{{"--test-threads"}, "Argument to option 'test-threads' missing"},
                      ErrorCase{{"-Z"}, "Argument to option 'Z' missing"},
                      ErrorCase{{"--list", "--list"}, "Option 'list' given more than once"},
                      ErrorCase{{"-q", "--quiet"}, "Option 'quiet' given more than once"},
                      ErrorCase{{"--test-threads=1", "--test-threads", "2"},
                                "Option 'test-threads' given more than once"},
                      ErrorCase{{"--list=yes"}, "Option 'list' does not take an argument"},
                      ErrorCase{{"--list", "-q=1"}, "Option 'q' does not take an argument"},
                      ErrorCase{{"--bogus", "--list", "--list"}, "Unrecognized option: 'bogus'"}));

TEST(CommandLine, ValuesFollowAsNextArgumentOrAfterEquals) {
    const ParsedCommandLine parsed =
        parse({"--test-threads", "4", "--skip=a", "--skip", "b", "-Zunstable-options"});
    EXPECT_EQ(parsed.value("test-threads"), "4");
    EXPECT_EQ(parsed.values("skip"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(parsed.value("Z"), "unstable-options");
}

TEST(CommandLine, TheNextArgumentIsTakenAsValueEvenWhenItLooksLikeAnOption) {
    const ParsedCommandLine parsed = parse({"--skip", "--list"});
    // An option that needs a value takes the next argument unseen, so `--list` becomes a filter to
    // skip and does not switch on listing.
    EXPECT_EQ(parsed.values("skip"), std::vector<std::string>{"--list"});
    EXPECT_FALSE(parsed.has("list"));
}

TEST(CommandLine, FreeArgumentsAreFiltersInOrder) {
    // A lone `-` is a filter. `--` ends the options and is dropped itself, so the `--quiet` and
    // `-q` after it are filters and the flag stays unset.
    const ParsedCommandLine parsed = parse({"alpha", "--list", "-", "beta", "--", "--quiet", "-q"});
    EXPECT_EQ(parsed.free_arguments(),
              (std::vector<std::string>{"alpha", "-", "beta", "--quiet", "-q"}));
    EXPECT_TRUE(parsed.has("list"));
    EXPECT_FALSE(parsed.has("quiet"));
}

TEST(CommandLine, OneLetterFlagsGroup) {
    const ParsedCommandLine parsed = parse({"-qh"});
    EXPECT_TRUE(parsed.has("quiet"));
    EXPECT_TRUE(parsed.has("help"));
}

TEST(CommandLine, OneLetterOptionTakesTheRestOfItsGroupOrTheNextArgument) {
    // Nothing follows Z in `-qZ`, so its value is the next argument. In `-Z=unstable-options` the
    // equals sign is not part of the value.
    EXPECT_EQ(parse({"-qZ", "unstable-options"}).value("Z"), "unstable-options");
    EXPECT_EQ(parse({"-Z=unstable-options"}).value("Z"), "unstable-options");
}

}  // namespace
}  // namespace vctest

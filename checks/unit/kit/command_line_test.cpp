/*
 * Runs parse_command_line on a small driver with two checked options and compares its result and
 * what it prints. No value means that the program goes on, 0 that help was printed, and 2 that the
 * arguments were refused. Each row of the table gives the arguments, that status and a part of the
 * error text. A refusal must be a single line on stderr that begins with the program's name, with
 * nothing on stdout.
 */
#include "vc_testkit/command_line.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vc_testkit/case_name.hpp"

namespace vc_testkit {
namespace {

struct Parse {
    std::vector<std::string> arguments;  // after the program's name
    std::optional<int> status;           // what parse_command_line gives
    std::string error;                   // in the one line on stderr; empty when none
};

class CommandLine : public ::testing::TestWithParam<Parse> {};

// A driver with the options the kit checks: a count from 1 to 8 and NAME=VALUE entries.
TEST_P(CommandLine, ParsesOrSaysWhyNot) {
    CLI::App app{"a driver", "driver"};
    std::uint64_t count = 1;
    std::vector<std::string> entries;
    app.add_option("--count", count)->check(whole_number(1, 8));
    app.add_option("--entry", entries)->check(name_value());
    std::vector<std::string> words = GetParam().arguments;
    words.insert(words.begin(), "driver");
    std::vector<char*> argv;
    // The pointers lead into the strings of words, so words must not grow or change once argv is
    // filled.
    for (std::string& word : words) {
        argv.push_back(word.data());
    }

    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const std::optional<int> status =
        parse_command_line(app, static_cast<int>(argv.size()), argv.data());
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(status, GetParam().status);
    if (GetParam().error.empty()) {
        EXPECT_EQ(err, "");
    } else {
        EXPECT_TRUE(err.starts_with("driver: ")) << err;
        EXPECT_NE(err.find(GetParam().error), std::string::npos) << err;
        // The first line end must also be the last byte, which rules out both a second line and a
        // missing line end.
        EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
        EXPECT_EQ(out, "");
    }
    if (status == 0) {
        EXPECT_NE(out.find("--count"), std::string::npos) << out;
    }
}

// 18446744073709551617 is 2^64 + 1; a parser that wrapped around in 64 bits would read it as 1 and
// accept it, so the row checks for overflow. The value of an entry may be empty or contain further
// equals signs, but its name may not be empty.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLine,
    ::testing::Values(
        Parse{{}, std::nullopt, ""},
        Parse{{"--count", "8", "--entry", "a=b=c", "--entry", "b="}, std::nullopt, ""},
        Parse{{"--help"}, 0, ""},
        Parse{{"--count", "0"}, 2, "expected a whole number from 1 to 8, got '0'"},
        Parse{{"--count", "9"}, 2, "got '9'"}, Parse{{"--count", "-1"}, 2, "got '-1'"},
        Parse{{"--count", "2x"}, 2, "got '2x'"},
        Parse{{"--count", "18446744073709551617"}, 2, "got '18446744073709551617'"},
        Parse{{"--entry", "=b"}, 2, "expected NAME=VALUE, got '=b'"},
        Parse{{"--entry", "ab"}, 2, "got 'ab'"}, Parse{{"--unknown"}, 2, "--unknown"}),
    [](const ::testing::TestParamInfo<Parse>& row) {
        std::string description;
        for (const std::string& argument : row.param.arguments) {
            description += argument + " ";
        }
        return case_name(row.index, description);
    });

}  // namespace
}  // namespace vc_testkit

#pragma once

#include <cstdint>
#include <optional>

#include <CLI/CLI.hpp>

namespace vc_testkit {

// Digits only, from `least` to `most`: CLI11 alone would take -1 for an
// unsigned option as 2^64 - 1.
[[nodiscard]] CLI::Validator whole_number(std::uint64_t least, std::uint64_t most);

// NAME=VALUE with a name that is not empty.
[[nodiscard]] CLI::Validator name_value();

// Parses the command line of a check's driver. With --help it prints the help
// to stdout and gives 0; a bad command line it names in one line on stderr,
// after the app's name, and gives 2; nothing when it parsed.
[[nodiscard]] std::optional<int> parse_command_line(CLI::App& app, int argc, char** argv);

}  // namespace vc_testkit

/*
 * Provides option validators and the parsing step for command lines built on CLI11. A validator
 * returns an empty string to accept a text and an error message to refuse it; CLI11 throws that
 * message as a parse error, which parse_command_line prints.
 */
#include "vc_testkit/command_line.hpp"

#include <charconv>
#include <iostream>
#include <string>
#include <system_error>

namespace vc_testkit {

CLI::Validator whole_number(std::uint64_t least, std::uint64_t most) {
    return CLI::Validator(
        [least, most](std::string& text) -> std::string {
            std::uint64_t value = 0;
            const char* end = text.data() + text.size();
            const auto [stop, error] = std::from_chars(text.data(), end, value);
            // from_chars takes no sign or leading space for an unsigned value and reports overflow
            // as an error; stop != end refuses trailing text, as in "12x".
            if (text.empty() || error != std::errc() || stop != end || value < least ||
                value > most) {
                return "expected a whole number from " + std::to_string(least) + " to " +
                       std::to_string(most) + ", got '" + text + "'";
            }
            return {};
        },
        "NUMBER");
}

CLI::Validator name_value() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            const auto equals = text.find('=');
            // Only the first '=' matters: "A=" and "A=b=c" pass, "=b" does not.
            if (equals == std::string::npos || equals == 0) {
                return "expected NAME=VALUE, got '" + text + "'";
            }
            return {};
        },
        "NAME=VALUE");
}

std::optional<int> parse_command_line(CLI::App& app, int argc, char** argv) {
    // CLI::Success, thrown for --help, derives from CLI::ParseError, so its handler has to come
    // first.
    try {
        app.parse(argc, argv);
        return std::nullopt;
    } catch (const CLI::Success&) {
        std::cout << app.help();
        return 0;
    } catch (const CLI::ParseError& error) {
        std::cerr << app.get_name() << ": " << error.what() << '\n';
        return 2;
    }
}

}  // namespace vc_testkit

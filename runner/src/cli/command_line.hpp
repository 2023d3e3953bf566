#pragma once

// A small hand-written parser: its messages are the runner's own and a
// general-purpose option library would word them differently.

#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vctest {

// A problem that ends the run before any test starts; the runner prints
// "error: " and the message on standard error and exits with kExitFailure
// (101).
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct OptionSpec {
    // The option's key in ParsedCommandLine; also its long form unless
    // `one_letter_only`.
    std::string_view long_name;
    char short_name = '\0';  // '\0' when the option has no one-letter form
    bool takes_value = false;
    bool repeatable = false;
    bool one_letter_only = false;
};

class ParsedCommandLine {
  public:
    bool has(std::string_view long_name) const;
    // The value of an option given once, if it was given.
    std::optional<std::string> value(std::string_view long_name) const;
    // Every value of a repeatable option, in the order given.
    std::vector<std::string> values(std::string_view long_name) const;
    const std::vector<std::string>& free_arguments() const noexcept { return free_; }

    void add(std::string_view long_name, std::string value);
    void add_free(std::string argument) { free_.push_back(std::move(argument)); }

  private:
    std::map<std::string, std::vector<std::string>, std::less<>> given_;
    std::vector<std::string> free_;
};

// Splits `arguments` (without the program name) into options and free
// arguments. "--name=value" and "--name value" give a value; one-letter flags
// may be grouped ("-qh"); a one-letter option's value may follow it directly
// ("-Zunstable-options"); "--" ends the options. Throws UsageError with
// "Unrecognized option: '<name>'", "Argument to option '<name>' missing",
// "Option '<name>' given more than once" or "Option '<name>' does not take an
// argument".
ParsedCommandLine parse_command_line(std::span<const OptionSpec> specs,
                                     std::span<const std::string_view> arguments);

}  // namespace vctest

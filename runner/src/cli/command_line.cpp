/*
 * Sorts raw arguments into options, checked against a table of OptionSpec, and free arguments.
 * Parser walks the arguments once with a shared cursor, so an option that takes a separate value
 * consumes the argument after it. Each match goes through record into a ParsedCommandLine under
 * the option's long name. The first problem throws UsageError, and no partial result is returned.
 */
#include "cli/command_line.hpp"

#include <algorithm>

namespace vctest {
namespace {

std::string quoted(std::string_view name) { return "'" + std::string(name) + "'"; }

class Parser {
  public:
    Parser(std::span<const OptionSpec> specs, std::span<const std::string_view> arguments)
        : specs_(specs), arguments_(arguments) {}

    // Moves the result out, so a Parser serves for one call.
    ParsedCommandLine parse() {
        while (next_ < arguments_.size()) {
            const std::string_view argument = arguments_[next_++];
            if (argument == "--") {
                while (next_ < arguments_.size()) {
                    parsed_.add_free(std::string(arguments_[next_++]));
                }
            } else if (argument.starts_with("--")) {
                parse_long(argument.substr(2));
            } else if (argument.size() > 1 && argument.starts_with('-')) {
                parse_short_group(argument.substr(1));
            } else {
                // Also takes an empty argument and a lone "-", which the branch above turns away
                // for its length.
                parsed_.add_free(std::string(argument));
            }
        }
        return std::move(parsed_);
    }

  private:
    void parse_long(std::string_view body) {
        const std::size_t equals = body.find('=');
        // Without '=', equals is npos and substr takes the whole body. Otherwise only the first
        // '=' splits, so "skip=a=b" gives the value "a=b".
        const std::string_view name = body.substr(0, equals);
        const OptionSpec& option = find(
            name, [&](const OptionSpec& s) { return !s.one_letter_only && s.long_name == name; });
        if (equals != std::string_view::npos) {
            if (!option.takes_value) {
                throw UsageError("Option " + quoted(name) + " does not take an argument");
            }
            record(option, name, std::string(body.substr(equals + 1)));
        } else {
            record(option, name, option.takes_value ? next_value(name) : std::string());
        }
    }

    // Flags are recorded until a letter takes a value; that letter ends the group, and the text
    // after it is its value. With q a flag, "-qZunstable-options" gives q, then Z with
    // "unstable-options".
    void parse_short_group(std::string_view group) {
        for (std::size_t i = 0; i < group.size(); ++i) {
            const std::string_view name = group.substr(i, 1);
            const OptionSpec& option =
                find(name, [&](const OptionSpec& s) { return s.short_name == group[i]; });
            if (!option.takes_value) {
                record(option, name, std::string());
                continue;
            }
            std::string_view attached = group.substr(i + 1);
            if (attached.starts_with('=')) {
                attached.remove_prefix(1);
            }
            record(option, name, attached.empty() ? next_value(name) : std::string(attached));
            return;
        }
    }

    template <class Matches>
    const OptionSpec& find(std::string_view name, Matches matches) const {
        const auto option = std::find_if(specs_.begin(), specs_.end(), matches);
        // An empty name, as from "--=x", is refused even if a table entry would match it.
        if (option == specs_.end() || name.empty()) {
            throw UsageError("Unrecognized option: " + quoted(name));
        }
        return *option;
    }

    std::string next_value(std::string_view name) {
        if (next_ >= arguments_.size()) {
            throw UsageError("Argument to option " + quoted(name) + " missing");
        }
        // Taken as it stands, even when it begins with '-': "--skip --list" gives skip the value
        // "--list".
        return std::string(arguments_[next_++]);
    }

    void record(const OptionSpec& option, std::string_view name, std::string value) {
        // The lookup uses the long name, so "-q --quiet" counts as the same option twice, while
        // the message quotes the spelling used this time.
        if (!option.repeatable && parsed_.has(option.long_name)) {
            throw UsageError("Option " + quoted(name) + " given more than once");
        }
        parsed_.add(option.long_name, std::move(value));
    }

    std::span<const OptionSpec> specs_;
    std::span<const std::string_view> arguments_;
    std::size_t next_ = 0;
    ParsedCommandLine parsed_;
};

}  // namespace

bool ParsedCommandLine::has(std::string_view long_name) const { return given_.contains(long_name); }

std::optional<std::string> ParsedCommandLine::value(std::string_view long_name) const {
    const auto found = given_.find(long_name);
    if (found == given_.end()) {
        return std::nullopt;
    }
    // front() is valid because add never leaves a key without a value; a flag is stored with an
    // empty string.
    return found->second.front();
}

std::vector<std::string> ParsedCommandLine::values(std::string_view long_name) const {
    const auto found = given_.find(long_name);
    if (found == given_.end()) {
        return {};
    }
    return found->second;
}

void ParsedCommandLine::add(std::string_view long_name, std::string value) {
    auto found = given_.find(long_name);
    if (found == given_.end()) {
        found = given_.emplace(std::string(long_name), std::vector<std::string>{}).first;
    }
    found->second.push_back(std::move(value));
}

ParsedCommandLine parse_command_line(std::span<const OptionSpec> specs,
                                     std::span<const std::string_view> arguments) {
    return Parser(specs, arguments).parse();
}

}  // namespace vctest

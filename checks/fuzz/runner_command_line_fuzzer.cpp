// The runner's command line comes from whoever starts the suite. Any argument vector
// (the input split at NUL bytes) either parses or is refused with one of the four
// usage messages; a parse keeps every free argument, in order, and never records
// more than one value for an option that is not repeatable.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.hpp"
#include "fuzz_check.hpp"

namespace {

// One option of every shape the runner declares.
constexpr std::array kSpecs{
    vctest::OptionSpec{"list"},
    vctest::OptionSpec{"quiet", 'q'},
    vctest::OptionSpec{"help", 'h'},
    vctest::OptionSpec{"logfile", '\0', true},
    vctest::OptionSpec{"skip", '\0', true, true},
    vctest::OptionSpec{"test-threads", '\0', true},
    vctest::OptionSpec{"format", '\0', true},
    vctest::OptionSpec{"Z", 'Z', true, false, true},
};

std::vector<std::string_view> split_at_nul(std::string_view bytes) {
    std::vector<std::string_view> arguments;
    while (!bytes.empty()) {
        const auto end = bytes.find('\0');
        arguments.push_back(bytes.substr(0, end));
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    }
    return arguments;
}

bool is_usage_message(std::string_view message) {
    return message.starts_with("Unrecognized option: '") ||
           (message.starts_with("Argument to option '") && message.ends_with("' missing")) ||
           (message.starts_with("Option '") && (message.ends_with("' given more than once") ||
                                                message.ends_with("' does not take an argument")));
}

// `part` occurs in `whole` in order, each element matching one element of `whole`.
bool is_subsequence(const std::vector<std::string>& part,
                    const std::vector<std::string_view>& whole) {
    std::size_t next = 0;
    for (const auto& element : part) {
        while (next < whole.size() && whole[next] != element) {
            ++next;
        }
        if (next == whole.size()) {
            return false;
        }
        ++next;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto arguments =
        split_at_nul(std::string_view(reinterpret_cast<const char*>(data), size));
    try {
        const vctest::ParsedCommandLine parsed = vctest::parse_command_line(kSpecs, arguments);
        vc_fuzz::require(is_subsequence(parsed.free_arguments(), arguments),
                         "a free argument that was not given, or out of order");
        std::size_t recorded = parsed.free_arguments().size();
        for (const auto& spec : kSpecs) {
            const auto values = parsed.values(spec.long_name);
            vc_fuzz::require(parsed.has(spec.long_name) == !values.empty(),
                             "has() and values() disagree");
            vc_fuzz::require(spec.repeatable || values.size() <= 1,
                             "a single option recorded twice");
            vc_fuzz::require(parsed.value(spec.long_name) ==
                                 (values.empty() ? std::nullopt : std::optional(values.front())),
                             "value() is not the first of values()");
            for (const auto& value : values) {
                vc_fuzz::require(spec.takes_value || value.empty(), "a flag recorded with a value");
            }
            recorded += values.size();
        }
        // Each argument yields at most one option or free argument, except a group of
        // one-letter flags, which yields one per letter.
        std::size_t most = 0;
        for (const auto argument : arguments) {
            most += argument.size() > 1 && argument[0] == '-' && argument[1] != '-'
                        ? argument.size() - 1
                        : 1;
        }
        vc_fuzz::require(recorded <= most, "more results than the arguments can give");
    } catch (const vctest::UsageError& refused) {
        vc_fuzz::require(is_usage_message(refused.what()), "a usage error with an unknown message");
    }
    return 0;
}

/*
 * Turns environment variables into run settings, reading them through the lookup it is handed, so
 * a caller may supply values other than the process's own. Where an option and a variable govern
 * the same setting, the option is tested first and settles the matter without the variable being
 * read, so a malformed variable then raises no error. Numbers and time limits that do not parse
 * throw UsageError, while on/off variables accept any text.
 */
#include "cli/environment.hpp"

#include <cstdlib>

#include "cli/available_parallelism.hpp"
#include "cli/command_line.hpp"
#include "kernel/number_parsing.hpp"
#include "selection/shuffle.hpp"

namespace vctest {
namespace {

// Only an unset variable or exactly "0" gives false; an empty value or "00" gives true.
bool set_and_not_zero(const EnvironmentLookup& environment, std::string_view name) {
    const auto value = environment(name);
    return value && *value != "0";
}

std::string malformed(std::string_view name, std::string_view value, std::string_view expectation) {
    return std::string(name) + " is `" + std::string(value) + "`, should be " +
           std::string(expectation);
}

}  // namespace

EnvironmentLookup process_environment() {
    return [](std::string_view name) -> std::optional<std::string> {
        // getenv needs a terminating null, which a string_view does not promise, hence the
        // temporary string.
        const char* value = std::getenv(std::string(name).c_str());
        if (value == nullptr) {
            return std::nullopt;
        }
        return std::string(value);
    };
}

bool experimental_mode(const EnvironmentLookup& environment) {
    return environment("VCTEST_UNSTABLE").has_value();
}

std::optional<std::uint64_t> shuffle_seed(const RunOptions& options,
                                          const EnvironmentLookup& environment) {
    // No check of `unstable` is needed here, because parse_options refuses --shuffle-seed without
    // it.
    if (options.shuffle_seed) {
        return options.shuffle_seed;
    }
    if (!options.unstable) {
        return std::nullopt;
    }
    // A seed in the environment turns shuffling on by itself, without --shuffle or VCTEST_SHUFFLE.
    if (const auto text = environment("VCTEST_SHUFFLE_SEED")) {
        const ParsedUnsigned seed = parse_unsigned(*text);
        if (!seed.value) {
            throw UsageError(malformed("VCTEST_SHUFFLE_SEED", *text, "a number."));
        }
        return seed.value;
    }
    if (options.shuffle || set_and_not_zero(environment, "VCTEST_SHUFFLE")) {
        return clock_seed();
    }
    return std::nullopt;
}

std::size_t thread_count(const RunOptions& options, const EnvironmentLookup& environment) {
    if (options.test_threads) {
        return *options.test_threads;
    }
    if (const auto text = environment("VCTEST_THREADS")) {
        const ParsedUnsigned count = parse_unsigned(*text);
        if (!count.value || *count.value == 0) {
            throw UsageError(malformed("VCTEST_THREADS", *text, "a positive integer."));
        }
        return static_cast<std::size_t>(*count.value);
    }
    return available_parallelism();
}

bool capture_enabled(const RunOptions& options, const EnvironmentLookup& environment) {
    return !options.no_capture && !set_and_not_zero(environment, "VCTEST_NOCAPTURE");
}

TimeLimits time_limits(const EnvironmentLookup& environment) {
    TimeLimits limits;
    // An unset variable leaves its threshold at the default. The reads run in the order below, so
    // the first malformed variable is the one reported.
    const auto read = [&](std::string_view name, TimeThreshold& threshold) {
        const auto text = environment(name);
        if (!text) {
            return;
        }
        const auto parsed = parse_time_threshold(*text);
        if (!parsed) {
            throw UsageError(malformed(name, *text,
                                       "WARN_TIME,CRITICAL_TIME in milliseconds, with WARN_TIME "
                                       "not above CRITICAL_TIME."));
        }
        threshold = *parsed;
    };
    read("VCTEST_TIME_UNIT", limits.unit);
    read("VCTEST_TIME_INTEGRATION", limits.integration);
    read("VCTEST_TIME_DOCTEST", limits.doctest);
    return limits;
}

TerminalFacts terminal_facts(const EnvironmentLookup& environment, bool stdout_is_terminal) {
    // An empty NO_COLOR counts as not set, unlike VCTEST_UNSTABLE, whose mere presence is enough.
    const auto no_color = environment("NO_COLOR");
    const auto term = environment("TERM");
    return TerminalFacts{stdout_is_terminal, no_color && !no_color->empty(),
                         term && *term == "dumb"};
}

}  // namespace vctest

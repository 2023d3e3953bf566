#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cli/options.hpp"
#include "execution/time_limits.hpp"
#include "kernel/console_colour.hpp"

namespace vctest {

// Reads one environment variable; absent when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

EnvironmentLookup process_environment();

// VCTEST_UNSTABLE: its presence, with any value, lets -Z through.
bool experimental_mode(const EnvironmentLookup& environment);

// The shuffle seed of the run, if it shuffles: --shuffle-seed, else (with
// experimental options) VCTEST_SHUFFLE_SEED, else a clock seed when
// --shuffle or VCTEST_SHUFFLE (any value but "0") asks for shuffling.
// A malformed VCTEST_SHUFFLE_SEED is a UsageError.
std::optional<std::uint64_t> shuffle_seed(const RunOptions& options,
                                          const EnvironmentLookup& environment);

// --test-threads, else VCTEST_THREADS (a positive integer, else a
// UsageError), else available_parallelism() (cli/available_parallelism.hpp).
std::size_t thread_count(const RunOptions& options, const EnvironmentLookup& environment);

// Off with --no-capture or VCTEST_NOCAPTURE set to anything but "0".
bool capture_enabled(const RunOptions& options, const EnvironmentLookup& environment);

// VCTEST_TIME_UNIT, VCTEST_TIME_INTEGRATION, VCTEST_TIME_DOCTEST over the
// defaults; a malformed value is a UsageError.
TimeLimits time_limits(const EnvironmentLookup& environment);

// NO_COLOR and TERM, with whether standard output is a terminal.
TerminalFacts terminal_facts(const EnvironmentLookup& environment, bool stdout_is_terminal);

}  // namespace vctest

#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kernel/console_colour.hpp"
#include "kernel/report_style.hpp"
#include "selection/selection.hpp"

namespace vctest {

// The command line, validated.
struct RunOptions {
    std::vector<std::string> filters;
    std::vector<std::string> skip;
    bool exact = false;
    IgnoredTests ignored = IgnoredTests::report_as_ignored;
    bool benchmarks_only = false;
    bool list = false;
    // -Z unstable-options was given and accepted.
    bool unstable = false;
    bool force_run_in_process = false;
    bool exclude_should_panic = false;
    bool fail_fast = false;
    bool report_time = false;
    bool ensure_time = false;
    bool shuffle = false;
    std::optional<std::uint64_t> shuffle_seed;
    std::optional<std::size_t> test_threads;
    bool no_capture = false;
    ColourChoice colour = ColourChoice::automatic;
    ReportFormat format = ReportFormat::pretty;
    bool show_output = false;
    std::optional<std::string> logfile;
    bool process_per_test = false;
    // --test-timeout: with --process-per-test, how long one test process may run.
    std::optional<std::chrono::seconds> test_timeout;
    std::optional<Partition> partition;
};

struct HelpRequested {};

// Parses and validates the arguments (without the program name), stopping at
// the first problem with a UsageError. `experimental_mode` tells whether the
// environment lets -Z through at all.
std::variant<HelpRequested, RunOptions> parse_options(std::span<const std::string_view> arguments,
                                                      bool experimental_mode);

// The --help text for `program`.
std::string help_text(std::string_view program);

}  // namespace vctest

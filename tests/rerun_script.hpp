#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "tool_run_record.hpp"

namespace vc_suite {

// Where a rerun script finds what one run met: `state`, the copy of the
// sandbox taken just before the run, and `input`, the file that holds the
// run's standard-input document (none: the run read an empty input).
struct KeptRunState {
    std::filesystem::path sandbox_root;
    std::filesystem::path state;
    std::optional<std::filesystem::path> input;
    // The process the perches of the sandbox name as alive: the suite's.
    long suite_pid;
};

// A POSIX sh script that repeats the record's run: it copies the kept state
// into a fresh directory (its argument, which must not exist yet, else one
// from mktemp -d; left in place either way, and named on standard error),
// makes the perches there name
// the script's own process (which becomes the tool) instead of the suite,
// which has ended, sets and unsets the environment with every value that
// named the sandbox pointing at the copy, enters the run's working
// directory and executes the tool by its absolute path with the same
// arguments and standard input. Run again, it gives the same result.
std::string rerun_script(const ToolRunRecord& record, const KeptRunState& kept);

}  // namespace vc_suite

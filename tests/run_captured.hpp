#pragma once

#include <cstddef>
#include <source_location>
#include <string_view>

#include "captured_run.hpp"
#include "tool_command.hpp"

namespace vc_suite {

// What one run keeps of each output stream; the rest is replaced by a note
// that says how many bytes were dropped.
inline constexpr std::size_t kCapturedOutputCap = std::size_t{64} << 20;

// Runs the command to completion: all three standard streams are pipes, the
// child leads a process group of its own and is started through the
// guardian beside the suite, so nothing it starts outlives the run, even
// what left its group or session, even when the runner is killed with
// SIGKILL. The calling thread writes the document (if any) and drains
// stdout and stderr at the same time, serving each pipe as it becomes ready
// (poll), then waits for the child. The run has the deadline of
// tool_time_limit(): a child still running then, or one that has exited
// while something it started keeps its output open, is killed with
// everything it started and stops the test with a message naming the
// command, the limit and the output so far. A child that cannot be started
// or waited for, or pipes that cannot be watched, stop the test with
// "<failure_message>: <error>".
CapturedRun run_captured(ToolCommand command, std::string_view failure_message,
                         std::source_location where = std::source_location::current());

}  // namespace vc_suite

#pragma once

#include <source_location>
#include <string_view>

#include "captured_run.hpp"
#include "tool_command.hpp"

namespace vc_suite {

// Runs the command to completion: all three standard streams are pipes. The
// calling thread writes the document (if any) and drains stdout and stderr at
// the same time, serving each pipe as it becomes ready (poll), then waits for
// the child without a time limit. A child that cannot be started or waited
// for, or pipes that cannot be watched, stop the test with
// "<failure_message>: <error>".
CapturedRun run_captured(ToolCommand command, std::string_view failure_message,
                         std::source_location where = std::source_location::current());

}  // namespace vc_suite

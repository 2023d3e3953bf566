#pragma once

#include <source_location>
#include <string_view>

#include "captured_run.hpp"
#include "tool_command.hpp"

namespace version_changelog {

// Runs the command to completion: all three standard streams are pipes, the
// document (if any) is written by its own thread while two more threads drain
// stdout and stderr, and the child is waited for without a time limit. A child
// that cannot be started or waited for stops the test with
// "<failure_message>: <error>".
CapturedRun run_captured(ToolCommand command, std::string_view failure_message,
                         std::source_location where = std::source_location::current());

}  // namespace version_changelog

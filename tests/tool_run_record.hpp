#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "captured_run.hpp"
#include "tool_command.hpp"

namespace vc_suite {

// One finished run of the tool as a failed test shows it and a rerun script
// repeats it: what differs from the environment the suite started in (the
// suite variables the environment guard set or removed, then the command's
// own changes), the working directory, and the run's outcome.
struct ToolRunRecord {
    std::filesystem::path executable;
    std::vector<std::string> arguments;
    std::map<std::string, std::optional<std::string>> environment_changes;
    std::optional<std::string> document;
    std::filesystem::path working_directory;
    ExitStatus status;
    std::string stderr_bytes;
};

// The record of `command` as it runs now, with the outcome `run`.
ToolRunRecord record_tool_run(const ToolCommand& command, const CapturedRun& run);

// The record as the failure output shows it: the command, the environment
// changes, standard input, the exit status and the tool's stderr.
std::string describe_tool_run(const ToolRunRecord& record);

// A POSIX sh script that reruns the record's command exactly: same working
// directory, environment changes, standard input and arguments.
std::string rerun_script(const ToolRunRecord& record);

}  // namespace vc_suite

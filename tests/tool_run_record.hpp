#pragma once

#include <cstddef>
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
// own changes), the working directory, the run's outcome and what it did to
// the sandbox (nothing when the run was not watched).
struct ToolRunRecord {
    std::filesystem::path executable;
    std::vector<std::string> arguments;
    std::map<std::string, std::optional<std::string>> environment_changes;
    std::optional<std::string> document;
    std::filesystem::path working_directory;
    ExitStatus status;
    std::string stdout_bytes;
    std::string stderr_bytes;
    std::optional<std::vector<std::string>> sandbox_changes;
};

// The record of `command` as it runs now, with the outcome `run`.
ToolRunRecord record_tool_run(const ToolCommand& command, const CapturedRun& run);

// At most this many of a run's sandbox changes are shown; the rest are counted.
inline constexpr std::size_t kShownSandboxChanges = 50;

// The record as the failure output shows it: the command, the environment
// changes, standard input, the exit status, the tool's stdout and stderr (as
// captured, so bounded) and the files the run created, changed or removed.
std::string describe_tool_run(const ToolRunRecord& record);

}  // namespace vc_suite

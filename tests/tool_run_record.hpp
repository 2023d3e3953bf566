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
// One output stream of a run as a record keeps it: whole when it is short,
// else its head and tail (stream_excerpt), and the file that holds it whole
// when one was kept.
struct RecordedOutput {
    std::string shown;
    // Bytes of the whole stream.
    std::size_t size = 0;
    std::optional<std::filesystem::path> whole_file;
};

// The record of a stream of `size` bytes that is shown whole.
inline RecordedOutput whole_output(std::string bytes) {
    const std::size_t size = bytes.size();
    return RecordedOutput{std::move(bytes), size, std::nullopt};
}

struct ToolRunRecord {
    std::filesystem::path executable;
    std::vector<std::string> arguments;
    std::map<std::string, std::optional<std::string>> environment_changes;
    std::optional<std::string> document;
    std::filesystem::path working_directory;
    ExitStatus status;
    RecordedOutput stdout_output;
    RecordedOutput stderr_output;
    std::optional<std::vector<std::string>> sandbox_changes;
};

// The record of `command` as it runs now, with the outcome `run`. A stream
// longer than kShownStreamBytes is kept whole in a file (keep_whole_output).
ToolRunRecord record_tool_run(const ToolCommand& command, const CapturedRun& run);

// At most this many of a run's sandbox changes are shown; the rest are counted.
inline constexpr std::size_t kShownSandboxChanges = 50;

// The record as the failure output shows it: the command, the environment
// changes, standard input, the exit status, the tool's stdout and stderr (a
// long one as head and tail, with its size and the file that holds it whole)
// and the files the run created, changed or removed.
std::string describe_tool_run(const ToolRunRecord& record);

}  // namespace vc_suite

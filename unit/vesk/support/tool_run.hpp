#pragma once

#include "vesk/file_descriptor.hpp"

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vesk::testing {

struct ToolResult {
    std::optional<int> exit_code;  // absent when the child died by a signal
    std::string out;
    std::string err;
};

// A started run of this build's vesk executable with exactly `environment` as its
// environment and `input` on its standard input; both outputs are captured.
class ToolRun {
public:
    ToolRun(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment,
            std::string input);
    ToolRun(const ToolRun&) = delete;
    ToolRun& operator=(const ToolRun&) = delete;
    // Kills and reaps a child that was never waited for.
    ~ToolRun();

    // Feeds the input, drains both outputs and waits for the exit. Call once.
    ToolResult wait();

private:
    pid_t pid_ = -1;
    FileDescriptor stdin_;
    FileDescriptor stdout_;
    FileDescriptor stderr_;
    std::string input_;
};

// Runs the vesk executable to completion.
ToolResult run_tool(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment,
                    std::string input = {});

}  // namespace vesk::testing

#pragma once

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

// Runs this build's vesk executable to completion with exactly `environment` as
// its environment and `input` on its standard input; both outputs are captured.
ToolResult run_tool(const std::vector<std::string>& arguments,
                    const std::map<std::string, std::string>& environment, std::string input = {});

}  // namespace vesk::testing

#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vc_golden {

struct ChildRequest {
    std::string executable;
    // argv, program name first.
    std::vector<std::string> arguments;
    // Variables to remove from the inherited environment, by prefix.
    std::vector<std::string> removed_prefixes;
    std::map<std::string, std::string> set;
    std::optional<std::string> working_directory;
    bool close_stdout = false;
};

struct ChildResult {
    int exit_status = -1;  // 128 + signal when killed
    std::string stdout_bytes;
    std::string stderr_bytes;
};

// Runs the child with standard input from /dev/null and both outputs read
// to the end, without a shell.
ChildResult run_child(const ChildRequest& request);

}  // namespace vc_golden

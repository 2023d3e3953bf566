#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <vc_process/communicate.hpp>
#include <vc_process/wait_status.hpp>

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

// Runs the child with standard input from /dev/null and both outputs read
// to the end, without a shell.
vc_process::Communication run_child(const ChildRequest& request);

// The exit code, or 128 + the signal for a child a signal ended, as a shell
// reports it.
int exit_status(const vc_process::WaitStatus& status);

}  // namespace vc_golden

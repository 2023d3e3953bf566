#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <vc_process/child_process.hpp>
#include <vc_process/environment.hpp>

namespace vc_robustness {

// Changes on top of this process's environment: a value, or nothing to remove.
using EnvChanges = vc_process::EnvironmentChanges;

struct ProgramLaunch {
    std::filesystem::path executable;
    std::vector<std::string> arguments{};
    EnvChanges env{};
    // The program leads a process group, as a shell starts a job.
    bool own_process_group = false;
};

struct ProgramOutcome {
    std::optional<int> exit_code;
    std::optional<int> signal;
    std::string out;
    std::string err;
    bool timed_out = false;
};

// Starts the program with pipes for its three standard streams.
[[nodiscard]] vc_process::ChildProcess start_program(const ProgramLaunch& launch);

// Drains both outputs and waits; a program still running after `limit` is
// killed (with its group) and the outcome says so.
ProgramOutcome finish_program(vc_process::ChildProcess& child,
                              std::chrono::seconds limit = std::chrono::seconds(60));

ProgramOutcome run_program(const ProgramLaunch& launch,
                           std::chrono::seconds limit = std::chrono::seconds(60));

}  // namespace vc_robustness

#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <vc_process/wait_status.hpp>

namespace vc_bench {

// One run of a program, started without a shell; its standard output and
// standard error go to /dev/null.
struct Invocation {
    std::filesystem::path executable;
    std::vector<std::string> arguments;    // after argv[0], which is the executable's path
    std::vector<std::string> environment;  // "NAME=value": exactly what the program sees
    std::filesystem::path standard_input = "/dev/null";
};

struct RunOutcome {
    std::chrono::nanoseconds wall_time;
    long peak_rss_kib;  // of the program and of the descendants it waited for
    vc_process::WaitStatus status;

    bool exited_zero() const noexcept;
    std::string status_text() const;
};

// Starts the program without a shell and reaps it with its resource usage;
// the wall time spans the start and the wait, not the building of the
// command. Throws std::system_error when the program cannot be started or
// waited for, std::runtime_error when it ran so long that it was killed.
RunOutcome run_timed(const Invocation& invocation);

// Runs the program and throws std::runtime_error naming `what` unless it
// exits with status 0.
RunOutcome run_expecting_success(const Invocation& invocation, const std::string& what);

}  // namespace vc_bench

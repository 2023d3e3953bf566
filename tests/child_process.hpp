#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

#include "captured_run.hpp"

namespace version_changelog {

// Standard streams handed to a child; the descriptors stay owned by the caller.
struct ChildStreams {
    int stdin_fd;
    int stdout_fd;
    int stderr_fd;
};

// A started child process, reaped exactly once. A child that was never waited
// for is killed and reaped on destruction, so none outlives its owner.
class ChildProcess {
public:
    // Starts `executable` with `arguments` (argv[0] is the executable's path)
    // and exactly the `environment` entries ("NAME=value"), no shell involved.
    // Throws std::system_error when the child cannot be started.
    static ChildProcess spawn(const std::filesystem::path& executable,
                              const std::vector<std::string>& arguments,
                              const std::vector<std::string>& environment, ChildStreams streams);

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    // Waits without a time limit. Throws std::system_error when waiting fails.
    ExitStatus wait();

private:
    explicit ChildProcess(pid_t pid) noexcept : pid_(pid) {}

    pid_t pid_;
};

}  // namespace version_changelog

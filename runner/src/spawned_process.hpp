#pragma once

#include <span>
#include <utility>

#include <sys/types.h>

#include "posix_fd.hpp"

namespace vctest {

// A child process started with posix_spawn, with a pidfd to watch it by.
// Move-only; a child that was not reaped is killed and reaped when its owner
// ends, so none outlives the runner's run.
class SpawnedProcess {
public:
    // Descriptor `from` of this process becomes descriptor `to` of the child.
    struct Redirection {
        int from;
        int to;
    };

    // Starts `path` with `argv` and `envp` (null-terminated), without a
    // shell. Throws std::system_error naming `what` when it cannot start.
    static SpawnedProcess spawn(const char* path, char* const* argv, char* const* envp,
                                std::span<const Redirection> redirections, const char* what);

    SpawnedProcess(SpawnedProcess&& other) noexcept
        : pid_(std::exchange(other.pid_, -1)), pidfd_(std::move(other.pidfd_)) {}
    SpawnedProcess& operator=(SpawnedProcess&&) = delete;
    SpawnedProcess(const SpawnedProcess&) = delete;
    SpawnedProcess& operator=(const SpawnedProcess&) = delete;
    ~SpawnedProcess();

    // Readable once the child has ended.
    int pidfd() const noexcept { return pidfd_.get(); }
    // Waits for the child (at once, when its pidfd is readable) and returns
    // its wait status.
    int reap();

private:
    SpawnedProcess(pid_t pid, FileDescriptor pidfd) noexcept : pid_(pid), pidfd_(std::move(pidfd)) {}

    pid_t pid_;
    FileDescriptor pidfd_;
};

}  // namespace vctest

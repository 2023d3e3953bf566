#pragma once

#include <chrono>
#include <string>

#include <sys/resource.h>
#include <sys/types.h>

#include "vc_process/command.hpp"
#include "vc_process/file_descriptor.hpp"
#include "vc_process/wait_status.hpp"

namespace vc_process {

struct UsageWait {
    WaitStatus status;
    rusage usage;  // of the child and of the descendants it waited for
};

struct DeadlineWait {
    WaitStatus status;
    bool timed_out;  // killed because it was still running at the deadline
};

// A child started with posix_spawn, with no blocked signals and default signal
// dispositions whatever the spawning thread has set up. It is reaped exactly
// once: a child never waited for is killed and reaped on destruction, so none
// outlives its owner. A child started through a guardian (Command::guardian)
// is the guardian's child: pid() is the child's, the waits report the child's
// status, and ending the wait (or a kill) ends what the child left running.
// Errors are std::system_error naming the executable.
class ChildProcess {
  public:
    static ChildProcess spawn(const Command& command);

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    [[nodiscard]] pid_t pid() const noexcept { return pid_; }

    // This process's end of each stream the command asked a pipe for; not open
    // for the other streams.
    [[nodiscard]] FileDescriptor& input() noexcept { return input_; }
    [[nodiscard]] FileDescriptor& output() noexcept { return output_; }
    [[nodiscard]] FileDescriptor& errors() noexcept { return errors_; }

    // A descriptor that polls readable once the child has ended, opened
    // close-on-exec: a pidfd, or for a guarded child its guardian's socket.
    [[nodiscard]] FileDescriptor watch() const;
    // Whether the child has ended (it is not reaped).
    [[nodiscard]] bool has_ended() const;

    void send_signal(int signal) const;
    // SIGKILL for the child, or for its whole group when it leads one; a
    // guarded child's guardian kills it with everything it started.
    void kill() noexcept;

    WaitStatus wait();
    UsageWait wait_with_usage();
    // Waits until `deadline`; a child still running then is killed and reaped.
    DeadlineWait wait_or_kill(std::chrono::steady_clock::time_point deadline);

  private:
    ChildProcess(pid_t pid, std::string name, bool own_group) noexcept
        : pid_(pid), name_(std::move(name)), own_group_(own_group) {}

    int reap(rusage* usage);

    pid_t pid_;
    std::string name_;
    bool own_group_;
    // For a guarded child: the guardian, which is the one reaped, and this
    // process's end of the socket to it.
    pid_t guardian_ = -1;
    FileDescriptor control_;
    FileDescriptor input_;
    FileDescriptor output_;
    FileDescriptor errors_;
};

}  // namespace vc_process

/*
 * Starts a child process with redirected descriptors and ties its life to an object. spawn()
 * returns an owner of both the pid and a pidfd for it; reap() waits for the end and gives up
 * ownership, and the destructor kills and waits for a child that was not reaped. Until the child
 * has been waited for, its pid cannot pass to another process, which is why the pid can be used
 * for the kill.
 */
#include "spawned_process.hpp"

#include <cerrno>
#include <csignal>
#include <string>
#include <system_error>

#include <spawn.h>
#include <sys/wait.h>
// glibc 2.36 declares pidfd_open without C linkage for C++.
extern "C" {
#include <sys/pidfd.h>
}

namespace vctest {
namespace {

class FileActions {
public:
    FileActions() {
        if (const int error = posix_spawn_file_actions_init(&actions_); error != 0) {
            throw std::system_error(error, std::generic_category(), "cannot prepare a child's descriptors");
        }
    }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }

    void duplicate(int from, int to) {
        if (const int error = posix_spawn_file_actions_adddup2(&actions_, from, to); error != 0) {
            throw std::system_error(error, std::generic_category(), "cannot prepare a child's descriptors");
        }
    }
    const posix_spawn_file_actions_t* get() const noexcept { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
};

int wait_for(pid_t pid) {
    int status = 0;
    // A signal handler can cut waitpid() short with EINTR, which says nothing about the child, so
    // the wait starts over.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "cannot wait for a test process");
    }
    return status;
}

}  // namespace

SpawnedProcess SpawnedProcess::spawn(const char* path, char* const* argv, char* const* envp,
                                     std::span<const Redirection> redirections, const char* what) {
    FileActions actions;
    for (const Redirection& redirection : redirections) actions.duplicate(redirection.from, redirection.to);
    pid_t pid = -1;
    if (const int error = posix_spawn(&pid, path, actions.get(), nullptr, argv, envp); error != 0) {
        throw std::system_error(error, std::generic_category(), std::string("cannot start ") + what);
    }
    const int pidfd = pidfd_open(pid, 0);
    if (pidfd < 0) {
        // Saved because kill() and waitpid() may overwrite errno. The child is ended and waited
        // for so that none is left behind.
        const int error = errno;
        kill(pid, SIGKILL);
        wait_for(pid);
        throw std::system_error(error, std::generic_category(), std::string("cannot watch ") + what);
    }
    // From here the object owns the child, so an exception in the next step still kills and reaps
    // it.
    SpawnedProcess process(pid, FileDescriptor(pidfd));
    process.pidfd_ = above_standard_streams(std::move(process.pidfd_));
    return process;
}

SpawnedProcess::~SpawnedProcess() {
    if (pid_ < 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
}

int SpawnedProcess::reap() {
    const int status = wait_for(pid_);
    // Tells the destructor that there is nothing left to kill.
    pid_ = -1;
    pidfd_.reset();
    return status;
}

}  // namespace vctest

/*
 * Starts a program with fork and execve and learns through a pipe whether that worked. The child
 * applies the requested setup and writes its errno into the pipe if a step fails; a successful
 * execve closes the write end instead, so the parent reads end of file. start_forked thus returns
 * a pid only once the pipe has closed without an error report.
 */
#include "forked_start.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <system_error>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "vc_process/errno_error.hpp"
#include "vc_process/pipe.hpp"

namespace vc_process {
namespace {

[[noreturn]] void report_and_exit(int report_fd) {
    // Saved before the write can change it. An int is small enough for a pipe to take whole, so
    // the parent gets all of it or nothing.
    const int error = errno;
    [[maybe_unused]] const ssize_t ignored = ::write(report_fd, &error, sizeof error);
    ::_exit(127);
}

bool apply(const DescriptorStep& step) {
    switch (step.kind) {
        case DescriptorStep::Kind::close:
            ::close(step.target);
            return true;
        case DescriptorStep::Kind::duplicate:
            // dup2 onto the same number changes nothing and would leave close-on-exec set, so the
            // flag is cleared by hand or execve would close the descriptor.
            if (step.fd == step.target) {
                return ::fcntl(step.fd, F_SETFD, 0) == 0;
            }
            return ::dup2(step.fd, step.target) >= 0;
        case DescriptorStep::Kind::open: {
            const int opened = ::open(step.path, step.flags, 0);
            if (opened < 0) {
                return false;
            }
            // If the target was free, open may have returned that very number; closing it then
            // would undo the step.
            if (opened != step.target) {
                const bool moved = ::dup2(opened, step.target) >= 0;
                ::close(opened);
                return moved;
            }
            return true;
        }
    }
    return false;
}

[[noreturn]] void become_program(const ForkedStart& start, pid_t parent, int report_fd) {
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) {
        report_and_exit(report_fd);
    }
    // The parent thread may have ended before the request was made.
    if (::getppid() != parent) {
        ::_exit(127);
    }
    if (start.own_process_group && ::setpgid(0, 0) != 0) {
        report_and_exit(report_fd);
    }
    for (const DescriptorStep& step : start.steps) {
        if (!apply(step)) {
            report_and_exit(report_fd);
        }
    }
    // Comes after the steps, so their relative paths start from the parent's directory, while a
    // relative executable path starts from the new one.
    if (start.working_directory != nullptr && ::chdir(start.working_directory) != 0) {
        report_and_exit(report_fd);
    }
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    // Done before the mask is cleared, so a pending signal cannot run a handler inherited from the
    // parent. The calls that fail, as for SIGKILL, do not matter.
    for (int signal = 1; signal < NSIG; ++signal) {
        ::sigaction(signal, &default_action, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(start.executable, start.argv, start.envp);
    report_and_exit(report_fd);
}

}  // namespace

int above_targets(const std::vector<DescriptorStep>& steps) {
    // Starts at 3 to spare the standard streams even without steps; a target of 5 raises it to 6.
    int floor = STDERR_FILENO + 1;
    for (const DescriptorStep& step : steps) {
        floor = std::max(floor, step.target + 1);
    }
    return floor;
}

pid_t start_forked(const ForkedStart& start, const std::string& name) {
    // Above every target, so no step overwrites the descriptor that reports
    // a failed start.
    Pipe report = Pipe::create();
    const int floor = above_targets(start.steps);
    if (report.write_end.get() < floor) {
        const int high = ::fcntl(report.write_end.get(), F_DUPFD_CLOEXEC, floor);
        if (high < 0) {
            throw_errno("cannot start " + name);
        }
        report.write_end = FileDescriptor(high);
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        throw_errno("cannot start " + name);
    }
    if (pid == 0) {
        become_program(start, parent, report.write_end.get());
    }
    // With this copy still open, the read below would not see end of file after a successful
    // execve.
    report.write_end.reset();
    int error = 0;
    ssize_t got = 0;
    do {
        got = ::read(report.read_end.get(), &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    // A full int means the start failed. The caller gets no pid then, so the child is reaped here.
    if (got == static_cast<ssize_t>(sizeof error)) {
        int ignored = 0;
        while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {}
        throw std::system_error(error, std::generic_category(), "cannot start " + name);
    }
    return pid;
}

}  // namespace vc_process

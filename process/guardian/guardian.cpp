// The guardian of one child (vc_process::Command::guardian): it starts the
// child and becomes the reaper of every orphan below it
// (PR_SET_CHILD_SUBREAPER), so whatever the child starts stays below the
// guardian even when it leaves the child's group or session. When its
// starter asks it to end, or dies (even by SIGKILL: its end of the socket
// closes), it kills the child and every process it adopted, reaps them
// and exits as the child did. guardian_protocol.hpp has the protocol.
//
// It is exec'd for every guarded child, so it stays small: system calls
// only, no C++ runtime set-up beyond the C library's.
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <initializer_list>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "guardian_protocol.hpp"

namespace {

using vc_process::GuardianStart;

bool parse_number(const char* text, long& number) {
    char* end = nullptr;
    errno = 0;
    number = std::strtol(text, &end, 10);
    return errno == 0 && end != text && *end == '\0' && number >= 0;
}

void send(int control, const void* bytes, std::size_t size) {
    while (::send(control, bytes, size, MSG_NOSIGNAL) < 0 && errno == EINTR) {}
}

// Starts the child with vfork: it joins `group` (0: a group of its own),
// dies with the guardian and gets the signal mask the guardian was given.
GuardianStart start_child(char* executable, char** argv, pid_t group, const sigset_t& mask) {
    const pid_t guardian = ::getpid();
    volatile int child_error = 0;
    const pid_t pid = ::vfork();
    if (pid == 0) {
        if (::setpgid(0, group) != 0 || ::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) {
            child_error = errno;
            ::_exit(127);
        }
        if (::getppid() != guardian) {
            ::_exit(127);
        }
        ::sigprocmask(SIG_SETMASK, &mask, nullptr);
        ::execve(executable, argv, environ);
        child_error = errno;
        ::_exit(127);
    }
    if (pid < 0) {
        return GuardianStart{errno, 0};
    }
    if (child_error != 0) {
        int ignored = 0;
        while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {}
        return GuardianStart{child_error, 0};
    }
    return GuardianStart{0, pid};
}

// Closes descriptors `first` to `last`, one by one where the kernel has no
// close_range.
void close_from_to(int first, int last) {
    if (::close_range(static_cast<unsigned>(first), static_cast<unsigned>(last), 0) == 0) {
        return;
    }
    const long limit = ::sysconf(_SC_OPEN_MAX);
    for (long fd = first; fd <= last && fd < limit; ++fd) {
        ::close(static_cast<int>(fd));
    }
}

// Every descriptor but `keep` and `also_keep` closes: the guardian holds
// none of the child's streams, so they end when the child's side ends.
void close_all_but(int keep, int also_keep) {
    const int low = keep < also_keep ? keep : also_keep;
    const int high = keep < also_keep ? also_keep : keep;
    if (low > 0) {
        close_from_to(0, low - 1);
    }
    if (high > low + 1) {
        close_from_to(low + 1, high - 1);
    }
    close_from_to(high + 1, INT_MAX);
}

// Sends SIGKILL to every child of the guardian, the orphans it adopted
// included. Returns how many it found, or -1 when they cannot be listed.
int kill_children() {
    const int list = ::open("/proc/thread-self/children", O_RDONLY | O_CLOEXEC);
    if (list < 0) {
        return -1;
    }
    char text[4096];
    ssize_t size = 0;
    do {
        size = ::read(list, text, sizeof text - 1);
    } while (size < 0 && errno == EINTR);
    ::close(list);
    if (size < 0) {
        return -1;
    }
    text[size] = '\0';
    int found = 0;
    for (char* at = text; *at != '\0';) {
        char* end = nullptr;
        const long pid = std::strtol(at, &end, 10);
        if (end == at) {
            break;
        }
        ::kill(static_cast<pid_t>(pid), SIGKILL);
        ++found;
        at = end;
    }
    return found;
}

// Kills the child, its group and everything the guardian adopted, again and
// again as killed processes leave their own children to it, until it has
// no child left; returns the child's wait status.
int end_everything(pid_t child, bool child_leads_group) {
    if (child_leads_group) {
        ::kill(-child, SIGKILL);
    }
    ::kill(child, SIGKILL);
    int child_status = 0;
    for (int unlisted_rounds = 0;;) {
        const int found = kill_children();
        int status = 0;
        const pid_t reaped = ::waitpid(-1, &status, found > 0 ? 0 : WNOHANG);
        if (reaped == child) {
            child_status = status;
        }
        if (reaped < 0 && errno != EINTR) {
            return child_status;
        }
        if (reaped == 0) {
            // A child the list did not show yet; without /proc, one second
            // for what was killed with the group.
            if (found < 0 && ++unlisted_rounds > 1000) {
                return child_status;
            }
            const timespec pause{0, 1'000'000};
            ::nanosleep(&pause, nullptr);
        }
    }
}

[[noreturn]] void exit_as(int status) {
    if (WIFEXITED(status)) {
        ::_exit(WEXITSTATUS(status));
    }
    const int signal = WTERMSIG(status);
    // The same death, without a core file of the guardian.
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    ::signal(signal, SIG_DFL);
    sigset_t just_it;
    sigemptyset(&just_it);
    sigaddset(&just_it, signal);
    ::sigprocmask(SIG_UNBLOCK, &just_it, nullptr);
    ::kill(::getpid(), signal);
    ::_exit(128 + signal);
}

// Waits until the child has ended and the starter asks for the end (or is
// gone), or a SIGTERM, SIGINT or SIGHUP asks for it at once.
void serve(int control, int signals, pid_t child) {
    bool child_ended = false;
    for (;;) {
        pollfd watched[2] = {{control, POLLIN, 0}, {signals, POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (watched[0].revents != 0) {
            char byte = 0;
            const ssize_t got = ::recv(control, &byte, 1, 0);
            if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
                return;
            }
        }
        if (watched[1].revents != 0) {
            signalfd_siginfo info{};
            if (::read(signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info) &&
                info.ssi_signo != SIGCHLD) {
                return;
            }
            siginfo_t ended{};
            if (!child_ended &&
                ::waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOHANG | WNOWAIT) ==
                    0 &&
                ended.si_pid == child) {
                child_ended = true;
                send(control, &vc_process::kGuardianChildEnded, 1);
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    long control = 0;
    long group = 0;
    if (argc < 5 || !parse_number(argv[1], control) || !parse_number(argv[2], group)) {
        static constexpr char usage[] =
            "version_changelog_guardian: for the suite's own use, it starts each tool run\n";
        [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, usage, sizeof usage - 1);
        return 127;
    }
    const int control_fd = static_cast<int>(control);
    sigset_t given;
    sigset_t watched;
    sigemptyset(&watched);
    for (const int signal : {SIGCHLD, SIGTERM, SIGINT, SIGHUP}) {
        sigaddset(&watched, signal);
    }
    ::sigprocmask(SIG_BLOCK, &watched, &given);
    const int signals = ::signalfd(-1, &watched, SFD_CLOEXEC);
    GuardianStart start{0, 0};
    if (::fcntl(control_fd, F_SETFD, FD_CLOEXEC) != 0 || signals < 0 ||
        ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0) {
        start.error = errno;
    } else {
        start = start_child(argv[3], argv + 4, static_cast<pid_t>(group), given);
    }
    close_all_but(control_fd, signals);
    send(control_fd, &start, sizeof start);
    if (start.error != 0) {
        return 127;
    }
    serve(control_fd, signals, start.pid);
    exit_as(end_everything(start.pid, group == 0));
}

// The guardian of one child (vc_process::Command::guardian): it starts the
// child and becomes the reaper of every orphan below it
// (PR_SET_CHILD_SUBREAPER), so whatever the child starts stays below the
// guardian even when it leaves the child's group or session. When its
// starter asks it to end, or dies (even by SIGKILL: its end of the socket
// closes), it kills the child and every process it adopted, reaps them
// and exits as the child did. guardian_protocol.hpp has the protocol.
//
// It is exec'd for every guarded child, so it starts like an empty program:
// no C library (whose start-up alone faults in some twenty pages), only
// system calls (guardian_system.hpp). The C library's headers give the
// constants and structures.
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "guardian_protocol.hpp"
#include "guardian_system.hpp"

namespace {

using vc_process::GuardianStart;
using vc_process::guardian::system_call;

constexpr std::uint64_t bit(int signal) { return std::uint64_t{1} << (signal - 1); }

// The kernel's signal set: one bit per signal.
constexpr std::size_t kSignalSetSize = sizeof(std::uint64_t);

bool parse_number(const char* text, long& number) {
    number = 0;
    if (*text == '\0') {
        return false;
    }
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9' || number > INT_MAX / 10) {
            return false;
        }
        number = number * 10 + (*text - '0');
    }
    return true;
}

void send(int control, const void* bytes, std::size_t size) {
    while (system_call(SYS_sendto, control, reinterpret_cast<long>(bytes), static_cast<long>(size),
                       MSG_NOSIGNAL, 0, 0) == -EINTR) {}
}

[[noreturn]] void exit_with(int code) {
    for (;;) {
        system_call(SYS_exit_group, code);
    }
}

// What the started child needs, and where it leaves the errno of a failed
// start: it shares the guardian's memory until its exec.
struct ChildStart {
    const char* executable;
    char** argv;
    char** envp;
    pid_t group;  // 0: a group of its own
    pid_t guardian;
    std::uint64_t mask;
    volatile long error;
};

// The child, on a stack of its own: it joins its group, dies with the
// guardian and gets the signal mask the guardian was given.
[[noreturn]] void become_child(ChildStart* start) {
    long result = system_call(SYS_setpgid, 0, start->group);
    if (result == 0) {
        result = system_call(SYS_prctl, PR_SET_PDEATHSIG, SIGKILL);
    }
    if (result == 0 && system_call(SYS_getppid) != start->guardian) {
        exit_with(127);
    }
    if (result == 0) {
        system_call(SYS_rt_sigprocmask, SIG_SETMASK, reinterpret_cast<long>(&start->mask), 0,
                    kSignalSetSize);
        result =
            system_call(SYS_execve, reinterpret_cast<long>(start->executable),
                        reinterpret_cast<long>(start->argv), reinterpret_cast<long>(start->envp));
    }
    start->error = -result;
    exit_with(127);
}

alignas(16) char child_stack[16384];

GuardianStart start_child(ChildStart& start) {
    const long pid = vc_process::guardian::clone_into(
        CLONE_VM | CLONE_VFORK | SIGCHLD, child_stack + sizeof child_stack, become_child, &start);
    if (pid < 0) {
        return GuardianStart{static_cast<int>(-pid), 0};
    }
    if (start.error != 0) {
        int ignored = 0;
        while (system_call(SYS_wait4, pid, reinterpret_cast<long>(&ignored), 0, 0) == -EINTR) {}
        return GuardianStart{static_cast<int>(start.error), 0};
    }
    return GuardianStart{0, static_cast<pid_t>(pid)};
}

// Every descriptor but `keep` and `also_keep` closes: the guardian holds
// none of the child's streams, so they end when the child's side ends.
void close_all_but(int keep, int also_keep) {
    const int low = keep < also_keep ? keep : also_keep;
    const int high = keep < also_keep ? also_keep : keep;
    if (low > 0) {
        system_call(SYS_close_range, 0, low - 1, 0);
    }
    if (high > low + 1) {
        system_call(SYS_close_range, low + 1, high - 1, 0);
    }
    system_call(SYS_close_range, high + 1, UINT_MAX, 0);
}

// Sends SIGKILL to every child of the guardian, the orphans it adopted
// included. Returns how many it found, or -1 when they cannot be listed.
int kill_children() {
    const long list =
        system_call(SYS_openat, AT_FDCWD, reinterpret_cast<long>("/proc/thread-self/children"),
                    O_RDONLY | O_CLOEXEC);
    if (list < 0) {
        return -1;
    }
    char text[4096];
    long size = 0;
    do {
        size = system_call(SYS_read, list, reinterpret_cast<long>(text), sizeof text - 1);
    } while (size == -EINTR);
    system_call(SYS_close, list);
    if (size < 0) {
        return -1;
    }
    int found = 0;
    long pid = -1;
    for (long at = 0; at <= size; ++at) {
        const char c = at < size ? text[at] : ' ';
        if (c >= '0' && c <= '9') {
            pid = (pid < 0 ? 0 : pid * 10) + (c - '0');
        } else if (pid > 0) {
            system_call(SYS_kill, pid, SIGKILL);
            ++found;
            pid = -1;
        }
    }
    return found;
}

// Kills the child, its group and everything the guardian adopted, again and
// again as killed processes leave their own children to it, until it has
// no child left; returns the child's wait status.
int end_everything(pid_t child, bool child_leads_group) {
    if (child_leads_group) {
        system_call(SYS_kill, -child, SIGKILL);
    }
    system_call(SYS_kill, child, SIGKILL);
    int child_status = 0;
    for (int unlisted_rounds = 0;;) {
        const int found = kill_children();
        int status = 0;
        const long reaped =
            system_call(SYS_wait4, -1, reinterpret_cast<long>(&status), found > 0 ? 0 : WNOHANG, 0);
        if (reaped == child) {
            child_status = status;
        }
        if (reaped < 0 && reaped != -EINTR) {
            return child_status;
        }
        if (reaped == 0) {
            // A child the list did not show yet; without /proc, one second
            // for what was killed with the group.
            if (found < 0 && ++unlisted_rounds > 1000) {
                return child_status;
            }
            const timespec pause{0, 1'000'000};
            system_call(SYS_nanosleep, reinterpret_cast<long>(&pause), 0);
        }
    }
}

[[noreturn]] void exit_as(int status) {
    if (WIFEXITED(status)) {
        exit_with(WEXITSTATUS(status));
    }
    const int signal = WTERMSIG(status);
    // The same death, without a core file of the guardian. No handler was
    // ever set, so the signal has its default action.
    const rlimit no_core{0, 0};
    system_call(SYS_prlimit64, 0, RLIMIT_CORE, reinterpret_cast<long>(&no_core), 0);
    const std::uint64_t just_it = bit(signal);
    system_call(SYS_rt_sigprocmask, SIG_UNBLOCK, reinterpret_cast<long>(&just_it), 0,
                kSignalSetSize);
    system_call(SYS_kill, system_call(SYS_getpid), signal);
    exit_with(128 + signal);
}

// Waits until the child has ended and the starter asks for the end (or is
// gone), or a SIGTERM, SIGINT or SIGHUP asks for it at once.
void serve(int control, int signals, pid_t child) {
    bool child_ended = false;
    for (;;) {
        pollfd watched[2] = {{control, POLLIN, 0}, {signals, POLLIN, 0}};
        const long ready = system_call(SYS_ppoll, reinterpret_cast<long>(watched), 2, 0, 0, 0);
        if (ready == -EINTR) {
            continue;
        }
        if (ready < 0) {
            return;
        }
        if (watched[0].revents != 0) {
            char byte = 0;
            const long got =
                system_call(SYS_recvfrom, control, reinterpret_cast<long>(&byte), 1, 0, 0, 0);
            if (got == 0 || (got < 0 && got != -EINTR && got != -EAGAIN)) {
                return;
            }
        }
        if (watched[1].revents != 0) {
            signalfd_siginfo info{};
            if (system_call(SYS_read, signals, reinterpret_cast<long>(&info), sizeof info) ==
                    static_cast<long>(sizeof info) &&
                info.ssi_signo != SIGCHLD) {
                return;
            }
            siginfo_t ended{};
            if (!child_ended &&
                system_call(SYS_waitid, P_PID, child, reinterpret_cast<long>(&ended),
                            WEXITED | WNOHANG | WNOWAIT, 0) == 0 &&
                ended.si_pid == child) {
                child_ended = true;
                send(control, &vc_process::kGuardianChildEnded, 1);
            }
        }
    }
}

[[noreturn]] void guard(int argc, char** argv, char** envp) {
    long control = 0;
    long group = 0;
    if (argc < 5 || !parse_number(argv[1], control) || !parse_number(argv[2], group)) {
        static constexpr char usage[] =
            "version_changelog_guardian: for the suite's own use, it starts each tool run\n";
        system_call(SYS_write, STDERR_FILENO, reinterpret_cast<long>(usage), sizeof usage - 1);
        exit_with(127);
    }
    const std::uint64_t watched = bit(SIGCHLD) | bit(SIGTERM) | bit(SIGINT) | bit(SIGHUP);
    std::uint64_t given = 0;
    system_call(SYS_rt_sigprocmask, SIG_BLOCK, reinterpret_cast<long>(&watched),
                reinterpret_cast<long>(&given), kSignalSetSize);
    const long signals = system_call(SYS_signalfd4, -1, reinterpret_cast<long>(&watched),
                                     kSignalSetSize, SFD_CLOEXEC);
    long failure = system_call(SYS_fcntl, control, F_SETFD, FD_CLOEXEC);
    if (failure == 0) {
        failure = signals < 0 ? signals : system_call(SYS_prctl, PR_SET_CHILD_SUBREAPER, 1);
    }
    GuardianStart start{static_cast<int>(-failure), 0};
    if (failure == 0) {
        ChildStart child{argv[3],
                         argv + 4,
                         envp,
                         static_cast<pid_t>(group),
                         static_cast<pid_t>(system_call(SYS_getpid)),
                         given,
                         0};
        start = start_child(child);
    }
    close_all_but(static_cast<int>(control), static_cast<int>(signals));
    send(static_cast<int>(control), &start, sizeof start);
    if (start.error != 0) {
        exit_with(127);
    }
    serve(static_cast<int>(control), static_cast<int>(signals), start.pid);
    exit_as(end_everything(start.pid, group == 0));
}

}  // namespace

// The entry point (guardian_system.hpp): the stack holds argc, the
// arguments and the environment.
extern "C" [[noreturn]] void vc_guardian_main(long* stack) {
    const int argc = static_cast<int>(stack[0]);
    char** argv = reinterpret_cast<char**>(stack + 1);
    guard(argc, argv, argv + argc + 1);
}

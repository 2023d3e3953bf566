/*
 * Starts a child process and owns it until it is reaped. Starting records the child's descriptors
 * twice, as posix_spawn file actions and as a list of steps, then takes one of three routes:
 * through a guardian process, a forked start, or a plain posix_spawn. On the guardian route the
 * object also holds the guardian's pid and a control socket, and watching, killing and reaping go
 * through these instead of the child's pid. A positive pid_ means there is still a child to reap;
 * it becomes -1 when the child is reaped or the object is moved from, which turns later waits into
 * ECHILD errors.
 */
#include "vc_process/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
// glibc 2.36 declares pidfd_open without C linkage for C++.
extern "C" {
#include <sys/pidfd.h>
}

#include <cerrno>
#include <csignal>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "forked_start.hpp"
#include "guardian_protocol.hpp"
#include "vc_process/deadline.hpp"
#include "vc_process/errno_error.hpp"
#include "vc_process/pipe.hpp"

namespace vc_process {
namespace {

// The posix_spawn family returns its error number instead of setting errno, so the result is
// passed in here; 0 means success.
void check(int error, const std::string& what) {
    if (error != 0) {
        throw std::system_error(error, std::generic_category(), what);
    }
}

// posix_spawn's file actions and attributes, destroyed on every path.
class SpawnSetup {
  public:
    // A constructor that throws gets no destructor call, so when the second init fails the first
    // object has to be destroyed by hand before the error is raised.
    explicit SpawnSetup(const std::string& name) {
        check(posix_spawn_file_actions_init(&actions),
              "cannot set up the standard streams of " + name);
        if (const int error = posix_spawnattr_init(&attributes)) {
            posix_spawn_file_actions_destroy(&actions);
            check(error, "cannot set up the signals of " + name);
        }
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
    ~SpawnSetup() {
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }

    posix_spawn_file_actions_t actions{};
    posix_spawnattr_t attributes{};
};

// Builds the null-terminated array exec expects: two texts give three pointers, the last one null.
// The pointers borrow from `texts`, which must stay alive and unchanged while the array is in use.
std::vector<char*> pointers_to(const std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (const auto& text : texts) {
        pointers.push_back(const_cast<char*>(text.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

// The two ends of the pipe for one standard stream of the child; neither is
// open for a stream that is no pipe.
struct StreamEnds {
    // Kept by the parent: the write end for the child's input, the read end for its outputs.
    FileDescriptor this_process;
    // Must stay open until the child has started, since the recorded duplications name this
    // descriptor by number.
    FileDescriptor child;
};

// Sets up descriptor `target` of the child as `stream` says, both as a
// file action and as a step for a forked start.
StreamEnds attach(posix_spawn_file_actions_t& actions, std::vector<DescriptorStep>& steps,
                  const ChildStream& stream, int target, const std::string& name) {
    const std::string what = "cannot set up the standard streams of " + name;
    switch (stream.kind()) {
        case ChildStream::Kind::inherited:
            return {};
        case ChildStream::Kind::closed:
            check(posix_spawn_file_actions_addclose(&actions, target), what);
            steps.push_back({DescriptorStep::Kind::close, -1, target});
            return {};
        case ChildStream::Kind::descriptor:
            check(posix_spawn_file_actions_adddup2(&actions, stream.fd(), target), what);
            steps.push_back({DescriptorStep::Kind::duplicate, stream.fd(), target});
            return {};
        case ChildStream::Kind::file: {
            // There is no O_CREAT or O_TRUNC, so the file must already exist, and an output is
            // written over its old content from the start.
            const int flags = target == STDIN_FILENO ? O_RDONLY : O_WRONLY;
            check(
                posix_spawn_file_actions_addopen(&actions, target, stream.path().c_str(), flags, 0),
                what);
            // The step borrows the path's characters from the command, which therefore has to
            // outlive the start.
            steps.push_back({DescriptorStep::Kind::open, -1, target, stream.path().c_str(), flags});
            return {};
        }
        case ChildStream::Kind::pipe:
            break;
    }
    // Both ends are close-on-exec; the duplicate made at `target` is not, so that is the copy the
    // started program keeps.
    Pipe pipe = Pipe::create();
    StreamEnds ends = target == STDIN_FILENO
                          ? StreamEnds{std::move(pipe.write_end), std::move(pipe.read_end)}
                          : StreamEnds{std::move(pipe.read_end), std::move(pipe.write_end)};
    check(posix_spawn_file_actions_adddup2(&actions, ends.child.get(), target), what);
    steps.push_back({DescriptorStep::Kind::duplicate, ends.child.get(), target});
    return ends;
}

// A guardian reports the start within this bound, or is taken for hung.
constexpr int kGuardianStartLimitMs = 30'000;

// Collects the fixed-size start report, which may arrive in pieces. Failures come back in its
// error field instead of being thrown, so the caller can first kill and reap the guardian. It asks
// for no more than the missing bytes, leaving anything sent later in the socket for the polls that
// detect the child's end.
GuardianStart read_guardian_start(const FileDescriptor& control) {
    GuardianStart start{};
    auto* const bytes = reinterpret_cast<char*>(&start);
    std::size_t got = 0;
    while (got < sizeof start) {
        pollfd watched{control.get(), POLLIN, 0};
        // The limit applies to each poll, so it begins anew after a partial read or an
        // interruption.
        const int ready = ::poll(&watched, 1, kGuardianStartLimitMs);
        const ssize_t received =
            ready > 0 ? ::recv(control.get(), bytes + got, sizeof start - got, 0) : -1;
        if (received > 0) {
            got += static_cast<std::size_t>(received);
        } else if (received == 0 || ready == 0) {
            // A timeout (ready is 0, received is -1) becomes ETIMEDOUT; end of file before the
            // full report (received is 0) becomes ECHILD.
            return GuardianStart{ready == 0 ? ETIMEDOUT : ECHILD, 0};
        } else if (errno != EINTR) {
            return GuardianStart{errno, 0};
        }
    }
    return start;
}

// Waits without a limit. A hang-up ends the wait just as data does, so a peer that is gone does
// not leave the caller stuck.
void await_readable(const FileDescriptor& fd) {
    pollfd watched{fd.get(), POLLIN, 0};
    while (::poll(&watched, 1, -1) < 0 && errno == EINTR) {}
}

// Starts the guardian that starts the child: the child's setup is the
// guardian's, with the guardian's end of the socket above every descriptor
// the child gets. Returns the guardian's pid and this process's end.
std::pair<pid_t, FileDescriptor> start_guardian(SpawnSetup& setup,
                                                const std::vector<DescriptorStep>& steps,
                                                const std::filesystem::path& program,
                                                bool own_group,
                                                const std::vector<std::string>& child_argv,
                                                const std::vector<char*>& envp,
                                                const std::string& name) {
    const std::string what = "cannot start " + name + " through " + program.string();
    int sockets[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
        throw_errno(what);
    }
    FileDescriptor ours(sockets[0]);
    FileDescriptor theirs(sockets[1]);
    // The descriptor steps run before the guardian does, and a duplication onto the socket's
    // number would replace it; hence a number above their targets.
    const int control = ::fcntl(theirs.get(), F_DUPFD_CLOEXEC, above_targets(steps));
    if (control < 0) {
        throw_errno(what);
    }
    // Closes the lower-numbered original. This process's last copy closes on return, so the
    // guardian's exit can show up as end of file on our end.
    theirs = FileDescriptor(control);
    // A duplicate onto itself clears close-on-exec.
    check(posix_spawn_file_actions_adddup2(&setup.actions, control, control), what);
    // The guardian's arguments are its own path, the socket's number, the group for the child, the
    // name, and then the child's argv from argv[0] on. With socket 10 and a group of its own, the
    // second and third are "10" and "0"; otherwise the third is this process's group id.
    std::vector<std::string> texts{program.string(), std::to_string(control),
                                   std::to_string(own_group ? 0 : ::getpgrp()), name};
    texts.insert(texts.end(), child_argv.begin(), child_argv.end());
    const auto argv = pointers_to(texts);
    pid_t guardian = 0;
    check(posix_spawn(&guardian, program.c_str(), &setup.actions, &setup.attributes, argv.data(),
                      envp.data()),
          what);
    return {guardian, std::move(ours)};
}

}  // namespace

ChildProcess ChildProcess::spawn(const Command& command) {
    std::string name = command.executable.string();
    SpawnSetup setup(name);
    std::vector<DescriptorStep> steps;
    // The child's ends close when this returns: by then the child has its own copies.
    StreamEnds input = attach(setup.actions, steps, command.input, STDIN_FILENO, name);
    StreamEnds output = attach(setup.actions, steps, command.output, STDOUT_FILENO, name);
    StreamEnds errors = attach(setup.actions, steps, command.errors, STDERR_FILENO, name);
    // File actions run in the order they were added, so these come after the standard streams are
    // in place.
    for (const PassedDescriptor& passed : command.passed_descriptors) {
        check(posix_spawn_file_actions_adddup2(&setup.actions, passed.fd, passed.target),
              "cannot set up the descriptors of " + name);
        steps.push_back({DescriptorStep::Kind::duplicate, passed.fd, passed.target});
    }
    // Added after the file actions that open streams, so posix_spawn still resolves a relative
    // stream path against this process's directory.
    if (command.working_directory) {
        check(posix_spawn_file_actions_addchdir_np(&setup.actions,
                                                   command.working_directory->c_str()),
              "cannot set up the working directory of " + name);
    }

    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    const std::string signals = "cannot set up the signals of " + name;
    check(posix_spawnattr_setsigmask(&setup.attributes, &none), signals);
    check(posix_spawnattr_setsigdefault(&setup.attributes, &all), signals);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    // A guardian leads its own group even if the child is not to lead one; the child's group is
    // passed to it as an argument. Group id 0 means the new process's own pid.
    if (command.own_process_group || command.guardian) {
        flags |= POSIX_SPAWN_SETPGROUP;
        check(posix_spawnattr_setpgroup(&setup.attributes, 0),
              "cannot set up the process group of " + name);
    }
    // The mask, default signals and group set above take effect only through these flags.
    check(posix_spawnattr_setflags(&setup.attributes, flags), signals);

    std::vector<std::string> argument_texts{command.program_name.value_or(name)};
    argument_texts.insert(argument_texts.end(), command.arguments.begin(), command.arguments.end());
    // Borrows from argument_texts, so that vector must not change from here on.
    const auto argv = pointers_to(argument_texts);
    const auto envp = pointers_to(command.environment);
    pid_t pid = 0;
    pid_t guardian = -1;
    FileDescriptor control;
    if (command.guardian) {
        std::tie(guardian, control) = start_guardian(
            setup, steps, *command.guardian, command.own_process_group, argument_texts, envp, name);
        // The guardian running does not mean the child does: this waits for its report, which
        // carries either an error or the child's pid.
        const GuardianStart started = read_guardian_start(control);
        if (started.error != 0) {
            ::kill(guardian, SIGKILL);
            int ignored = 0;
            while (::waitpid(guardian, &ignored, 0) < 0 && errno == EINTR) {}
            throw std::system_error(started.error, std::generic_category(), "cannot start " + name);
        }
        pid = started.pid;
    } else if (command.end_with_parent) {
        // Chosen only when no guardian was asked for. The forked start follows `steps` instead of
        // the file actions, which only posix_spawn can read.
        pid = start_forked(
            ForkedStart{command.executable.c_str(), argv.data(), envp.data(), steps,
                        command.working_directory ? command.working_directory->c_str() : nullptr,
                        command.own_process_group},
            name);
    } else {
        check(posix_spawn(&pid, command.executable.c_str(), &setup.actions, &setup.attributes,
                          argv.data(), envp.data()),
              "cannot start " + name);
    }
    // From here the object's destructor kills and reaps the child. The name is moved only now
    // because the error messages above still needed it.
    ChildProcess child(pid, std::move(name), command.own_process_group);
    child.guardian_ = guardian;
    child.control_ = std::move(control);
    child.input_ = std::move(input.this_process);
    child.output_ = std::move(output.this_process);
    child.errors_ = std::move(errors.this_process);
    return child;
}

// Setting both pids of the source to -1 leaves its destructor with nothing to kill or reap.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      name_(std::move(other.name_)),
      own_group_(other.own_group_),
      guardian_(std::exchange(other.guardian_, -1)),
      control_(std::move(other.control_)),
      input_(std::move(other.input_)),
      output_(std::move(other.output_)),
      errors_(std::move(other.errors_)) {}

// The body runs before the members are destroyed, so the control socket is still open for kill().
// The process waited for is the direct one: the guardian if there is one, since the child is then
// not ours to reap.
ChildProcess::~ChildProcess() {
    if (pid_ <= 0) {
        return;
    }
    kill();
    int ignored = 0;
    while (::waitpid(guardian_ > 0 ? guardian_ : pid_, &ignored, 0) < 0 && errno == EINTR) {}
}

// The caller gets a descriptor of its own, so closing it leaves the control socket open.
FileDescriptor ChildProcess::watch() const {
    if (pid_ <= 0) {
        throw std::system_error(ECHILD, std::generic_category(), "cannot watch " + name_);
    }
    FileDescriptor ended(guardian_ > 0 ? ::fcntl(control_.get(), F_DUPFD_CLOEXEC, 0)
                                       : pidfd_open(pid_, 0));
    if (!ended.is_open()) {
        throw_errno("cannot watch " + name_);
    }
    return ended;
}

bool ChildProcess::has_ended() const {
    if (pid_ <= 0) {
        throw std::system_error(ECHILD, std::generic_category(), "cannot watch " + name_);
    }
    if (guardian_ > 0) {
        // Polls with a zero timeout and reads nothing, so a later wait still finds the socket
        // readable.
        pollfd watched{control_.get(), POLLIN, 0};
        return ::poll(&watched, 1, 0) > 0;
    }
    // With WNOHANG, waitid also returns 0 while the child runs, leaving si_pid at 0; comparing the
    // pid tells the two apart. WNOWAIT leaves the child to be reaped later.
    siginfo_t ended{};
    return ::waitid(P_PID, static_cast<id_t>(pid_), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           ended.si_pid == pid_;
}

// Reaches the child alone, not its group or guardian. The check also keeps a pid of -1 from
// reaching ::kill, where it would address every process this one may signal.
void ChildProcess::send_signal(int signal) const {
    if (pid_ <= 0) {
        throw std::system_error(ESRCH, std::generic_category(), "cannot signal " + name_);
    }
    if (::kill(pid_, signal) != 0) {
        throw_errno("cannot signal " + name_);
    }
}

// Shutting down the socket's write side gives the guardian end of file even while duplicates from
// watch() are open, which closing our descriptor would not. This does not reap: a wait or the
// destructor must follow. Without a child it does nothing.
void ChildProcess::kill() noexcept {
    if (guardian_ > 0) {
        ::shutdown(control_.get(), SHUT_WR);
    } else if (pid_ > 0) {
        ::kill(own_group_ ? -pid_ : pid_, SIGKILL);
    }
}

int ChildProcess::reap(rusage* usage) {
    if (pid_ <= 0) {
        throw std::system_error(ECHILD, std::generic_category(), "cannot wait for " + name_);
    }
    // The pid to reap is the guardian's on the guarded route, because wait4 accepts only this
    // process's own children.
    pid_t reaped = pid_;
    if (guardian_ > 0) {
        // The child has ended once the guardian says so (or is gone); then
        // the guardian ends what the child left and exits as the child did.
        await_readable(control_);
        ::shutdown(control_.get(), SHUT_WR);
        reaped = guardian_;
    }
    int status = 0;
    while (::wait4(reaped, &status, 0, usage) < 0) {
        if (errno != EINTR) {
            throw_errno("cannot wait for " + name_);
        }
    }
    // Cleared only after a successful wait: if wait4 failed, the destructor still tries to kill
    // and reap. Once reaped, the pid may be reused, so it must not be signalled again.
    pid_ = -1;
    guardian_ = -1;
    control_.reset();
    return status;
}

WaitStatus ChildProcess::wait() { return WaitStatus(reap(nullptr)); }

// For a guarded child the usage is that of the guardian, which includes the descendants it waited
// for.
UsageWait ChildProcess::wait_with_usage() {
    rusage usage{};
    const int status = reap(&usage);
    return UsageWait{WaitStatus(status), usage};
}

DeadlineWait ChildProcess::wait_or_kill(std::chrono::steady_clock::time_point deadline) {
    if (pid_ <= 0) {
        throw std::system_error(ECHILD, std::generic_category(), "cannot wait for " + name_);
    }
    const FileDescriptor ended = watch();
    for (;;) {
        // Worked out anew each round, so interruptions do not extend the wait. With 0.4 ms left it
        // is 1; once the deadline has passed it is 0, and the poll still checks once, so a child
        // that has already ended is not reported as timed out.
        const int timeout = milliseconds_until(deadline);
        pollfd watched{ended.get(), POLLIN, 0};
        const int ready = ::poll(&watched, 1, timeout);
        if (ready > 0) {
            return DeadlineWait{wait(), false};
        }
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw_errno("cannot watch " + name_);
        }
        // A timeout above 0 may have been cut to INT_MAX milliseconds, so only a poll made with 0
        // proves the deadline has passed.
        if (timeout == 0) {
            break;
        }
    }
    // The wait that follows collects the status, which may still be a normal exit if the child
    // ended just before the kill; timed_out is true either way.
    kill();
    return DeadlineWait{wait(), true};
}

}  // namespace vc_process

/*
 * Starts a child with posix_spawn on three given streams and owns it until it is reaped. A
 * positive pid_ means the child still has to be waited for; wait and a move set it to -1, which
 * leaves the destructor nothing to do. An owner that ends without wait kills the child and reaps
 * it, so no zombie stays behind.
 */
#include "child_process.hpp"

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <utility>

namespace version_changelog {
namespace {

// posix_spawn's attribute and file-action objects, destroyed on every path.
class SpawnSetup {
public:
    SpawnSetup() {
        if (const int error = posix_spawn_file_actions_init(&actions_)) throw std::system_error(error, std::generic_category(), "cannot prepare child streams");
        if (const int error = posix_spawnattr_init(&attributes_)) {
            // The destructor does not run for a constructor that throws, so the half that
            // succeeded is undone here.
            posix_spawn_file_actions_destroy(&actions_);
            throw std::system_error(error, std::generic_category(), "cannot prepare child attributes");
        }
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
    ~SpawnSetup() {
        posix_spawnattr_destroy(&attributes_);
        posix_spawn_file_actions_destroy(&actions_);
    }

    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

void check_spawn_call(int error, const char* what) {
    if (error != 0) throw std::system_error(error, std::generic_category(), what);
}

// The pointers borrow from `texts`, which must outlive their use. The null at the end is how exec
// finds the end of the list.
std::vector<char*> pointers_to(const std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (const auto& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

ChildProcess ChildProcess::spawn(const std::filesystem::path& executable,
                                 const std::vector<std::string>& arguments,
                                 const std::vector<std::string>& environment, ChildStreams streams) {
    SpawnSetup setup;
    // The child carries these out in order, so a stdout or stderr source of 0 would name the stdin
    // just attached, not the parent's descriptor 0.
    check_spawn_call(posix_spawn_file_actions_adddup2(&setup.actions_, streams.stdin_fd, STDIN_FILENO), "cannot attach child stdin");
    check_spawn_call(posix_spawn_file_actions_adddup2(&setup.actions_, streams.stdout_fd, STDOUT_FILENO), "cannot attach child stdout");
    check_spawn_call(posix_spawn_file_actions_adddup2(&setup.actions_, streams.stderr_fd, STDERR_FILENO), "cannot attach child stderr");

    // The child starts with no blocked signals and default dispositions,
    // whatever the spawning thread has set up.
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    check_spawn_call(posix_spawnattr_setsigmask(&setup.attributes_, &none), "cannot set child signal mask");
    check_spawn_call(posix_spawnattr_setsigdefault(&setup.attributes_, &all), "cannot set child signal defaults");
    // Without these flags the mask and the defaults set above are ignored.
    check_spawn_call(posix_spawnattr_setflags(&setup.attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF), "cannot set child flags");

    const auto argv = pointers_to(arguments);
    const auto envp = pointers_to(environment);
    pid_t pid = 0;
    // posix_spawn returns its error instead of setting errno. The executable is a path, not
    // searched for in PATH, and argv[0] has to be in `arguments` already.
    check_spawn_call(posix_spawn(&pid, executable.c_str(), &setup.actions_, &setup.attributes_,
                                 argv.data(), envp.data()),
                     "cannot start child process");
    return ChildProcess(pid);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}

ChildProcess::~ChildProcess() {
    // The guard matters: kill with -1 signals every process it may reach, and with 0 the caller's
    // own group.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int ignored = 0;
    while (::waitpid(pid_, &ignored, 0) < 0 && errno == EINTR) {
    }
}

// Call it once: with pid_ at -1, waitpid would take any child of this process. When it throws,
// pid_ stays and the destructor still cleans up.
ExitStatus ChildProcess::wait() {
    int status = 0;
    for (;;) {
        if (::waitpid(pid_, &status, 0) >= 0) break;
        if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "cannot wait for child process");
    }
    // Once reaped, the number may go to another process, which the destructor must not kill.
    pid_ = -1;
    if (WIFEXITED(status)) return ExitStatus::exited(WEXITSTATUS(status));
    // Without WUNTRACED, waitpid does not report a merely stopped child, so one that did not exit
    // was ended by a signal.
    return ExitStatus::signalled(WTERMSIG(status));
}

}  // namespace version_changelog

/*
 * Runs a test suite executable as a child process, collects both its outputs and reports how it
 * ended. run_suite prepares pipes, file actions, arguments and environment, spawns the suite, then
 * drains the pipes until both end or the time limit passes. Only then does it wait for the child,
 * after killing its process group if time ran out. Small owning classes release descriptors, spawn
 * settings and the child itself when a step throws.
 */
#include "suite_run.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

extern char** environ;

namespace fault_check {
namespace {

[[noreturn]] void throw_error(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

// Sole owner of a descriptor, with -1 meaning none. A move leaves -1 behind, so each descriptor is
// closed once.
class FileDescriptor {
public:
    FileDescriptor() noexcept = default;
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { reset(); }

    [[nodiscard]] int get() const noexcept { return fd_; }
    [[nodiscard]] bool is_open() const noexcept { return fd_ >= 0; }
    // Calling this twice is harmless, because the first call leaves -1. The moment of closing
    // matters for pipes: a reader sees the end only after every write end is closed.
    void reset() noexcept {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

struct Pipe {
    FileDescriptor read_end;
    FileDescriptor write_end;
};

// Close-on-exec on both ends, so suites started by other threads never inherit them.
Pipe make_pipe() {
    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) throw_error(errno, "cannot create pipe");
    return Pipe{FileDescriptor(ends[0]), FileDescriptor(ends[1])};
}

class SpawnFileActions {
public:
    SpawnFileActions() {
        if (const int error = posix_spawn_file_actions_init(&actions_); error != 0) {
            throw_error(error, "cannot prepare the suite's file actions");
        }
    }
    SpawnFileActions(const SpawnFileActions&) = delete;
    SpawnFileActions& operator=(const SpawnFileActions&) = delete;
    ~SpawnFileActions() { posix_spawn_file_actions_destroy(&actions_); }

    void open_null_input() { check(posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0)); }
    void dup_to(int fd, int target) { check(posix_spawn_file_actions_adddup2(&actions_, fd, target)); }
    void change_directory(const std::filesystem::path& dir) {
        // Actions take effect in the order they were added and before the suite is executed, so a
        // relative suite path is looked up from this directory.
        check(posix_spawn_file_actions_addchdir_np(&actions_, dir.c_str()));
    }
    [[nodiscard]] const posix_spawn_file_actions_t* get() const { return &actions_; }

private:
    static void check(int error) {
        if (error != 0) throw_error(error, "cannot prepare the suite's file actions");
    }
    posix_spawn_file_actions_t actions_{};
};

// Starts the suite in a process group of its own, so a run that hangs can be ended whole.
class SpawnAttributes {
public:
    SpawnAttributes() {
        if (const int error = posix_spawnattr_init(&attributes_); error != 0) {
            throw_error(error, "cannot prepare the suite's spawn attributes");
        }
        const int flags = posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETPGROUP);
        // Group 0 means a new group whose id is the child's own pid, which is what lets kill_group
        // address it by that pid.
        const int group = posix_spawnattr_setpgroup(&attributes_, 0);
        if (flags != 0 || group != 0) {
            // A constructor that throws gets no destructor call, so the initialised attributes are
            // destroyed here.
            posix_spawnattr_destroy(&attributes_);
            throw_error(flags != 0 ? flags : group, "cannot prepare the suite's spawn attributes");
        }
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }

    [[nodiscard]] const posix_spawnattr_t* get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_{};
};

// A started suite. Unless it was waited for, ending the object kills its process group and
// reaps it, so no child outlives an error.
class SuiteProcess {
public:
    explicit SuiteProcess(pid_t pid) noexcept : pid_(pid) {}
    SuiteProcess(const SuiteProcess&) = delete;
    SuiteProcess& operator=(const SuiteProcess&) = delete;
    ~SuiteProcess() {
        // After wait() the pid is -1, so nothing is signalled or reaped a second time.
        if (pid_ <= 0) return;
        kill_group();
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }

    // A negative pid addresses the whole process group, so helpers the suite started there die
    // with it. Call it only before wait(), which gives up the pid.
    void kill_group() const noexcept { ::kill(-pid_, SIGKILL); }

    // The wait status; the process is reaped.
    int wait() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0) {
            if (errno != EINTR) throw_error(errno, "cannot wait for the suite");
        }
        // Once reaped, the pid may be reused by the system, so it is forgotten at once.
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_;
};

std::vector<std::string> suite_environment(const std::filesystem::path& vesk) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view variable(*entry);
        const std::string_view name = variable.substr(0, variable.find('='));
        // An inherited VESK_BIN is dropped because the requested one is appended below; the suite
        // thus gets a single value. For "VESK_BIN=/a" the compared name is "VESK_BIN", so a
        // variable such as "VESK_BINARY" stays.
        if (name.starts_with("VCTEST_") || name == "VESK_BIN") continue;
        variables.emplace_back(variable);
    }
    variables.push_back("VESK_BIN=" + vesk.string());
    return variables;
}

// The pointers refer to the strings' own storage, so the vector passed in must stay alive and
// unchanged until the spawn is done. The closing null marks the end of the list, as posix_spawn
// requires.
std::vector<char*> pointers_to(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Reads both pipes to their end, or until the deadline; false when the deadline came first.
bool drain(FileDescriptor& out, FileDescriptor& err, SuiteRunResult& result,
           std::chrono::steady_clock::time_point deadline) {
    std::array<char, 65536> buffer{};
    while (out.is_open() || err.is_open()) {
        // Worked out anew on each pass, so neither steady output nor an interrupted poll extends
        // the limit. Fractions are cut off: with 0.4 ms left the count is 0 and the drain gives
        // up.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        // Both pipes are watched together, since a suite blocked on one full pipe could not go on
        // to finish the other. A closed descriptor is -1, which poll ignores.
        std::array<pollfd, 2> watched{pollfd{out.get(), POLLIN, 0}, pollfd{err.get(), POLLIN, 0}};
        const int ready = ::poll(watched.data(), watched.size(), static_cast<int>(left.count()));
        if (ready < 0) {
            if (errno == EINTR) continue;
            throw_error(errno, "cannot poll the suite's output");
        }
        for (std::size_t index = 0; index < watched.size(); ++index) {
            // Any event leads to a read, not just POLLIN: a hang-up may still have bytes behind
            // it, and the read then returns those or 0. When poll times out, no events are set and
            // the next pass returns false.
            if (watched[index].fd < 0 || watched[index].revents == 0) continue;
            FileDescriptor& source = index == 0 ? out : err;
            std::string& sink = index == 0 ? result.stdout_bytes : result.stderr_bytes;
            const ssize_t count = ::read(source.get(), buffer.data(), buffer.size());
            if (count < 0) {
                if (errno == EINTR) continue;
                throw_error(errno, "cannot read the suite's output");
            }
            // Zero bytes means that every write end is closed, including copies held by processes
            // the suite started.
            if (count == 0) {
                source.reset();
            } else {
                sink.append(buffer.data(), static_cast<std::size_t>(count));
            }
        }
    }
    return true;
}

}  // namespace

SuiteRunResult run_suite(const SuiteRunRequest& request) {
    Pipe out = make_pipe();
    Pipe err = make_pipe();
    SpawnFileActions actions;
    actions.open_null_input();
    // The pipe ends are close-on-exec, but their duplicates on the standard descriptors are not,
    // so the suite keeps only those.
    actions.dup_to(out.write_end.get(), STDOUT_FILENO);
    actions.dup_to(err.write_end.get(), STDERR_FILENO);
    actions.change_directory(request.working_directory);
    const SpawnAttributes attributes;

    std::vector<std::string> arguments{request.suite.string(), "--test-threads", "1", "--color", "never"};
    std::vector<std::string> environment = suite_environment(request.vesk);
    std::vector<char*> argv = pointers_to(arguments);
    std::vector<char*> envp = pointers_to(environment);

    pid_t pid = 0;
    if (const int error = ::posix_spawn(&pid, request.suite.c_str(), actions.get(), attributes.get(), argv.data(),
                                        envp.data());
        error != 0) {
        throw_error(error, "cannot start " + request.suite.string());
    }
    // Owned straight after the spawn, so an exception from here on kills and reaps the suite.
    SuiteProcess suite(pid);
    // The parent's copies must go before draining; while they are open, the pipes never report
    // their end.
    out.write_end.reset();
    err.write_end.reset();

    SuiteRunResult result;
    if (!drain(out.read_end, err.read_end, result, std::chrono::steady_clock::now() + request.time_limit)) {
        result.timed_out = true;
        // Comes before the wait, which has no time limit of its own. Output read up to this point
        // stays in the result.
        suite.kill_group();
    }
    const int status = suite.wait();
    // Exit code and signal exclude each other: a suite ended by SIGKILL after a timeout sets the
    // signal and leaves the exit code as it was initialised.
    if (WIFEXITED(status)) {
        result.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

}  // namespace fault_check

/*
 * Runs a program to its end and collects its exit status and what it writes to its two outputs.
 * run_child creates the pipes, lists the descriptor changes for posix_spawn, starts the child,
 * closes its own write ends, drains both pipes and only then waits. Pipes, spawn actions and the
 * process are held by objects whose destructors release them, so a throw along the way still
 * closes descriptors and reaps a started child.
 */
#include "child_run.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>

extern char** environ;

namespace golden {
namespace {

// The posix_spawn functions return their error number instead of setting errno, so the caller
// passes the number in.
[[noreturn]] void throw_errno(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

class SpawnActions {
public:
    SpawnActions() {
        if (const int error = posix_spawn_file_actions_init(&actions_); error != 0) {
            throw_errno(error, "cannot prepare child file actions");
        }
    }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }

    void check(int error, const char* what) {
        if (error != 0) throw_errno(error, what);
    }
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
};

// Waits for the child when it goes out of scope, if nobody did.
class SpawnedChild {
public:
    explicit SpawnedChild(pid_t pid) : pid_(pid) {}
    SpawnedChild(const SpawnedChild&) = delete;
    SpawnedChild& operator=(const SpawnedChild&) = delete;
    ~SpawnedChild() {
        if (pid_ > 0) {
            int status = 0;
            while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }

    int wait() {
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0) {
            if (errno != EINTR) throw_errno(errno, "cannot wait for the child");
        }
        // Once reaped, the pid may be given to another process, so the destructor must not wait on
        // it again.
        pid_ = -1;
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        // With no option flags waitpid reports only ended children, so this one died from a
        // signal: SIGKILL (9) gives 137.
        return 128 + WTERMSIG(status);
    }

private:
    pid_t pid_;
};

std::vector<std::string> child_environment(const ChildRequest& request) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view variable(*entry);
        const std::string_view name = variable.substr(0, variable.find('='));
        bool removed = request.set.contains(std::string(name));
        for (const std::string& prefix : request.removed_prefixes) removed = removed || name.starts_with(prefix);
        if (!removed) variables.emplace_back(variable);
    }
    // Inherited variables with these names were dropped above, so the requested value is the only
    // one. A name in set survives a matching removed prefix, because prefixes filter only the
    // inherited entries.
    for (const auto& [name, value] : request.set) variables.push_back(name + "=" + value);
    return variables;
}

// The pointers lead into texts, which must outlive them and stay unmodified; the closing null is
// the end mark that argv and envp need.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& text : texts) out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

// Reads both pipes until both are at end of file.
void drain(UniqueFd& out, UniqueFd& err, ChildResult& result) {
    std::array<char, 65536> buffer{};
    // Both pipes are watched together, because a child blocked on one full pipe would never get to
    // close the other.
    while (out.get() >= 0 || err.get() >= 0) {
        // poll ignores an entry with a negative descriptor, so a pipe already at its end can stay
        // in the array.
        std::array<pollfd, 2> polled{pollfd{out.get(), POLLIN, 0}, pollfd{err.get(), POLLIN, 0}};
        if (poll(polled.data(), polled.size(), -1) < 0) {
            if (errno == EINTR) continue;
            throw_errno(errno, "cannot poll the child's output");
        }
        for (std::size_t i = 0; i < polled.size(); ++i) {
            // A hang-up without data also sets revents; the read below then returns 0, which marks
            // the end.
            if (polled[i].fd < 0 || polled[i].revents == 0) continue;
            UniqueFd& fd = i == 0 ? out : err;
            const ssize_t count = read(fd.get(), buffer.data(), buffer.size());
            if (count < 0) {
                if (errno == EINTR) continue;
                throw_errno(errno, "cannot read the child's output");
            }
            if (count == 0) {
                fd.reset();
                continue;
            }
            (i == 0 ? result.stdout_bytes : result.stderr_bytes).append(buffer.data(), static_cast<std::size_t>(count));
        }
    }
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        reset();
        fd_ = other.release();
    }
    return *this;
}

UniqueFd::~UniqueFd() { reset(); }

int UniqueFd::release() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void UniqueFd::reset() noexcept {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

Pipe::Pipe() {
    std::array<int, 2> fds{};
    // Close-on-exec keeps these descriptors out of the started program; the copies dup2 makes for
    // its outputs don't carry the flag.
    if (pipe2(fds.data(), O_CLOEXEC) != 0) throw_errno(errno, "cannot create pipe");
    read_end = UniqueFd(fds[0]);
    write_end = UniqueFd(fds[1]);
}

ChildResult run_child(const ChildRequest& request) {
    Pipe out;
    Pipe err;
    SpawnActions actions;
    actions.check(posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0),
                  "cannot redirect the child's standard input");
    // With standard output closed, the child gets no write end of that pipe, so the drain finds it
    // at its end and stdout_bytes stays empty.
    if (request.close_stdout) {
        actions.check(posix_spawn_file_actions_addclose(actions.get(), STDOUT_FILENO),
                      "cannot close the child's standard output");
    } else {
        actions.check(posix_spawn_file_actions_adddup2(actions.get(), out.write_end.get(), STDOUT_FILENO),
                      "cannot redirect the child's standard output");
    }
    actions.check(posix_spawn_file_actions_adddup2(actions.get(), err.write_end.get(), STDERR_FILENO),
                  "cannot redirect the child's standard error");
    // The actions run before the program is loaded, so a relative executable path is resolved from
    // this directory.
    if (request.working_directory) {
        actions.check(posix_spawn_file_actions_addchdir_np(actions.get(), request.working_directory->c_str()),
                      "cannot set the child's working directory");
    }

    std::vector<std::string> arguments = request.arguments;
    std::vector<std::string> environment = child_environment(request);
    std::vector<char*> argv = pointers(arguments);
    std::vector<char*> envp = pointers(environment);
    pid_t pid = 0;
    if (const int error = posix_spawn(&pid, request.executable.c_str(), actions.get(), nullptr, argv.data(), envp.data());
        error != 0) {
        throw_errno(error, "cannot start " + request.executable);
    }
    SpawnedChild child(pid);
    // The parent's write ends must go before the drain: while one is open, its pipe never reports
    // end of file.
    out.write_end.reset();
    err.write_end.reset();

    ChildResult result;
    drain(out.read_end, err.read_end, result);
    result.exit_status = child.wait();
    return result;
}

}  // namespace golden

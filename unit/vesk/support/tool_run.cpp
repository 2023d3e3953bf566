#include "support/tool_run.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <string_view>
#include <system_error>

#ifndef VESK_EXECUTABLE
#error "the build must define VESK_EXECUTABLE"
#endif

namespace vesk::testing {
namespace {

struct Pipe {
    FileDescriptor read_end;
    FileDescriptor write_end;
};

Pipe make_pipe() {
    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) {
        throw_errno("cannot create pipe");
    }
    return Pipe{FileDescriptor(ends[0]), FileDescriptor(ends[1])};
}

class SpawnFileActions {
public:
    SpawnFileActions() {
        if (const int error = ::posix_spawn_file_actions_init(&actions_); error != 0) {
            throw std::system_error(error, std::system_category(), "cannot set up spawn actions");
        }
    }
    SpawnFileActions(const SpawnFileActions&) = delete;
    SpawnFileActions& operator=(const SpawnFileActions&) = delete;
    ~SpawnFileActions() { ::posix_spawn_file_actions_destroy(&actions_); }

    void dup_to(int fd, int target) {
        if (const int error = ::posix_spawn_file_actions_adddup2(&actions_, fd, target); error != 0) {
            throw std::system_error(error, std::system_category(), "cannot set up spawn actions");
        }
    }
    [[nodiscard]] const posix_spawn_file_actions_t* get() const noexcept { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
};

// Reads what is available; false at end of output.
bool drain(const FileDescriptor& fd, std::string& into) {
    std::array<char, 16 * 1024> buffer{};
    const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
    if (got < 0) {
        if (errno == EINTR || errno == EAGAIN) {
            return true;
        }
        throw_errno("cannot read child output");
    }
    into.append(buffer.data(), static_cast<std::size_t>(got));
    return got > 0;
}

}  // namespace

ToolRun::ToolRun(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment,
                 std::string input)
    : input_(std::move(input)) {
    // The child may stop reading its input early; that must fail the write, not kill the test.
    std::signal(SIGPIPE, SIG_IGN);

    Pipe in = make_pipe();
    Pipe out = make_pipe();
    Pipe err = make_pipe();
    SpawnFileActions actions;
    actions.dup_to(in.read_end.get(), STDIN_FILENO);
    actions.dup_to(out.write_end.get(), STDOUT_FILENO);
    actions.dup_to(err.write_end.get(), STDERR_FILENO);

    std::vector<std::string> argv_texts{VESK_EXECUTABLE};
    argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> env_texts;
    for (const auto& [name, value] : environment) {
        env_texts.push_back(name + "=" + value);
    }
    std::vector<char*> argv;
    for (auto& text : argv_texts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& text : env_texts) {
        envp.push_back(text.data());
    }
    envp.push_back(nullptr);

    if (const int error = ::posix_spawn(&pid_, VESK_EXECUTABLE, actions.get(), nullptr, argv.data(), envp.data());
        error != 0) {
        throw std::system_error(error, std::system_category(), "cannot start " VESK_EXECUTABLE);
    }
    stdin_ = std::move(in.write_end);
    stdout_ = std::move(out.read_end);
    stderr_ = std::move(err.read_end);
}

ToolRun::~ToolRun() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

ToolResult ToolRun::wait() {
    ToolResult result;
    std::string_view pending = input_;
    if (pending.empty()) {
        stdin_ = FileDescriptor();
    } else if (::fcntl(stdin_.get(), F_SETFL, O_NONBLOCK) != 0) {
        throw_errno("cannot make the child's input non-blocking");
    }
    bool out_open = true;
    bool err_open = true;
    while (out_open || err_open || stdin_.is_open()) {
        std::array<pollfd, 3> watched{{
            {stdin_.is_open() ? stdin_.get() : -1, POLLOUT, 0},
            {out_open ? stdout_.get() : -1, POLLIN, 0},
            {err_open ? stderr_.get() : -1, POLLIN, 0},
        }};
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw_errno("cannot poll the child's pipes");
        }
        if (watched[0].revents != 0) {
            const ssize_t written = ::write(stdin_.get(), pending.data(), pending.size());
            if (written < 0 && errno != EAGAIN && errno != EINTR) {
                stdin_ = FileDescriptor();  // the child closed its input: the rest is not wanted
            } else if (written > 0) {
                pending.remove_prefix(static_cast<std::size_t>(written));
                if (pending.empty()) {
                    stdin_ = FileDescriptor();
                }
            }
        }
        if (watched[1].revents != 0) {
            out_open = drain(stdout_, result.out);
        }
        if (watched[2].revents != 0) {
            err_open = drain(stderr_, result.err);
        }
    }
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0) {
        if (errno != EINTR) {
            throw_errno("cannot wait for the vesk child");
        }
    }
    pid_ = -1;
    if (WIFEXITED(status)) {
        result.exit_code = WEXITSTATUS(status);
    }
    return result;
}

ToolResult run_tool(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment,
                    std::string input) {
    ToolRun run(arguments, environment, std::move(input));
    return run.wait();
}

}  // namespace vesk::testing

/*
 * Starts a child with posix_spawn, feeds its standard input and collects both outputs until it
 * exits. The constructor sets up the pipes and the argument and environment arrays, then keeps
 * this process's pipe ends. communicate runs one poll loop over those ends, closes each when it is
 * done, and reaps the child once all are closed. pid_ marks ownership: it is positive while the
 * child is unreaped and -1 after communicate or a move, so the destructor kills only a child still
 * owned. Constructing an object ignores SIGPIPE for the whole process, and the write paths rely on
 * that to see EPIPE instead.
 */
#include "child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <system_error>

namespace robustness {
namespace {

// Ties init and destroy of the file actions to one object's lifetime, so a throw while the pipes
// are being made still releases them. Copying is off because two objects would destroy the same
// actions.
class SpawnFileActions {
public:
    SpawnFileActions() { check(::posix_spawn_file_actions_init(&actions_)); }
    SpawnFileActions(const SpawnFileActions&) = delete;
    SpawnFileActions& operator=(const SpawnFileActions&) = delete;
    ~SpawnFileActions() { ::posix_spawn_file_actions_destroy(&actions_); }

    void dup_to(int fd, int target) { check(::posix_spawn_file_actions_adddup2(&actions_, fd, target)); }
    void close(int fd) { check(::posix_spawn_file_actions_addclose(&actions_, fd)); }
    [[nodiscard]] const posix_spawn_file_actions_t* get() const noexcept { return &actions_; }

private:
    static void check(int error) {
        // The posix_spawn_file_actions calls return the error number instead of setting errno, so
        // it is passed on directly.
        if (error != 0) {
            throw std::system_error(error, std::system_category(), "cannot set up the child's standard streams");
        }
    }
    posix_spawn_file_actions_t actions_{};
};

// NUL-terminated pointers into `texts`, as exec wants them.
std::vector<char*> pointer_array(std::vector<std::string>& texts) {
    // The pointers lead into the strings' own buffers, so `texts` must stay alive and unchanged
    // until the spawn is done. Two texts give three entries, the last one null.
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (auto& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Reads what is there into `into`; closes `fd` at end of output.
void drain_once(UniqueFd& fd, std::string& into) {
    std::array<char, 64 * 1024> buffer{};
    const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
    if (got < 0) {
        // Nothing to read yet is no failure: the descriptor stays open and the caller's next poll
        // round tries again.
        if (errno == EINTR || errno == EAGAIN) {
            return;
        }
        throw_errno("cannot read the child's output");
    }
    if (got == 0) {
        fd.reset();
        return;
    }
    into.append(buffer.data(), static_cast<std::size_t>(got));
}

void set_non_blocking(const UniqueFd& fd) {
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags | O_NONBLOCK) != 0) {
        throw_errno("cannot make the child's input pipe non-blocking");
    }
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const Environment& environment,
                           ClosedStreams closed) {
    // A child that closes its input early must fail our write, not kill this process.
    std::signal(SIGPIPE, SIG_IGN);

    Pipe in = make_pipe();
    SpawnFileActions actions;
    actions.dup_to(in.read_end.get(), STDIN_FILENO);
    Pipe out;
    Pipe err;
    if (closed.out) {
        actions.close(STDOUT_FILENO);
    } else {
        out = make_pipe();
        actions.dup_to(out.write_end.get(), STDOUT_FILENO);
    }
    if (closed.err) {
        actions.close(STDERR_FILENO);
    } else {
        err = make_pipe();
        actions.dup_to(err.write_end.get(), STDERR_FILENO);
    }

    std::vector<std::string> argv_texts = argv;
    std::vector<std::string> env_texts;
    for (const auto& [name, value] : environment) {
        env_texts.push_back(name + "=" + value);
    }
    const auto argv_pointers = pointer_array(argv_texts);
    const auto env_pointers = pointer_array(env_texts);
    if (const int error = ::posix_spawn(&pid_, argv_pointers[0], actions.get(), nullptr, argv_pointers.data(),
                                        env_pointers.data());
        error != 0) {
        pid_ = -1;
        throw std::system_error(error, std::system_category(), "cannot start " + argv.at(0));
    }
    // Only this process's ends move into the members; the child's ends stay behind in the local
    // pipes. An output's write end held open here would keep read from ever reporting end of
    // output.
    input_ = std::move(in.write_end);
    output_ = std::move(out.read_end);
    errors_ = std::move(err.read_end);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      input_(std::move(other.input_)),
      output_(std::move(other.output_)),
      errors_(std::move(other.errors_)) {}

ChildProcess::~ChildProcess() {
    // The kill comes first, since waitpid would otherwise block for as long as the child cares to
    // run.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

void ChildProcess::send_signal(int signal) const {
    // The guard matters because kill with 0 or -1 would signal a whole process group or every
    // process it may reach.
    if (pid_ <= 0 || ::kill(pid_, signal) != 0) {
        throw_errno("cannot signal child " + std::to_string(pid_));
    }
}

void ChildProcess::close_input_after(std::string_view input) {
    while (!input.empty() && input_.is_open()) {
        const ssize_t written = ::write(input_.get(), input.data(), input.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            // The child closed its input early, so the rest is dropped and the call still ends
            // normally.
            if (errno == EPIPE) {
                break;
            }
            throw_errno("cannot write the child's input");
        }
        input.remove_prefix(static_cast<std::size_t>(written));
    }
    input_.reset();
}

ChildOutcome ChildProcess::communicate(std::string_view input, std::chrono::milliseconds limit) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + limit;
    ChildOutcome outcome;
    if (input.empty()) {
        input_.reset();
    }
    if (input_.is_open()) {
        // POLLOUT promises only some room. A blocking write of a large input could stall here
        // while the child stalls on a full output pipe, and neither would move again.
        set_non_blocking(input_);
    }
    while (input_.is_open() || output_.is_open() || errors_.is_open()) {
        // Rounding up keeps the limit from ending early: 0.4 ms left becomes 1, not 0, so the kill
        // waits for the deadline itself.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0 && !outcome.timed_out) {
            // Its death closes the outputs, so draining ends.
            send_signal(SIGKILL);
            outcome.timed_out = true;
            input_.reset();
        }
        // poll ignores entries with a negative descriptor, so closed streams drop out.
        std::array<pollfd, 3> watched{{
            {input_.get(), POLLOUT, 0},
            {output_.get(), POLLIN, 0},
            {errors_.get(), POLLIN, 0},
        }};
        // After the kill there is no deadline left to keep; poll waits until the outputs report
        // their end.
        const int timeout = outcome.timed_out ? -1 : static_cast<int>(left.count());
        if (::poll(watched.data(), watched.size(), timeout) < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw_errno("cannot wait for the child's streams");
        }
        // Any event counts, not just POLLOUT: a child that closed its input shows up as POLLERR,
        // and the write then turns that into EPIPE.
        if (watched[0].revents != 0) {
            const ssize_t written = ::write(input_.get(), input.data(), input.size());
            if (written >= 0) {
                // A write may take only part: if 65536 of 200000 bytes fit, the other 134464 wait
                // for later rounds.
                input.remove_prefix(static_cast<std::size_t>(written));
            } else if (errno != EAGAIN && errno != EINTR) {
                input = {};  // EPIPE: the child stopped reading
            }
            if (input.empty()) {
                input_.reset();
            }
        }
        if (watched[1].revents != 0) {
            drain_once(output_, outcome.out);
        }
        if (watched[2].revents != 0) {
            drain_once(errors_, outcome.err);
        }
    }

    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0) {
        if (errno != EINTR) {
            throw_errno("cannot wait for child " + std::to_string(pid_));
        }
    }
    // Once reaped, the number may be given to an unrelated process, so the destructor must not
    // signal it.
    pid_ = -1;
    if (WIFEXITED(status)) {
        outcome.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        outcome.signal = WTERMSIG(status);
    }
    return outcome;
}

}  // namespace robustness

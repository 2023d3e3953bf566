#include "run_captured.hpp"

#include <array>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <string_view>
#include <system_error>
#include <unistd.h>

#include <vctest/check.hpp>

#include "child_process.hpp"
#include "posix_fd.hpp"

extern char** environ;

namespace version_changelog {
namespace {

std::vector<std::string> child_environment(const ToolCommand& command) {
    std::map<std::string, std::string> merged;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const auto equals = text.find('=');
        if (equals == std::string_view::npos) continue;
        merged.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
    }
    for (const auto& [name, value] : command.env_changes()) {
        if (value) {
            merged.insert_or_assign(name, *value);
        } else {
            merged.erase(name);
        }
    }
    std::vector<std::string> entries;
    entries.reserve(merged.size());
    for (const auto& [name, value] : merged) entries.push_back(name + "=" + value);
    return entries;
}

// Blocks SIGPIPE on the calling thread while it feeds the child: a child that
// closed its input early makes the write fail with EPIPE instead of ending the
// suite. The signal such a write raised is taken back before the thread's
// mask is restored, so it is never delivered.
class SigpipeBlock {
public:
    SigpipeBlock() {
        sigemptyset(&pipe_signal_);
        sigaddset(&pipe_signal_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_signal_, &previous_mask_);
    }
    SigpipeBlock(const SigpipeBlock&) = delete;
    SigpipeBlock& operator=(const SigpipeBlock&) = delete;
    ~SigpipeBlock() { pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr); }

    void take_back_raised_signal() {
        const timespec no_wait{};
        while (sigtimedwait(&pipe_signal_, nullptr, &no_wait) < 0 && errno == EINTR) {
        }
    }

private:
    sigset_t pipe_signal_;
    sigset_t previous_mask_;
};

// One output pipe of the child and what came through it. A read error ends
// the stream with nothing captured.
struct OutputStream {
    FileDescriptor pipe;
    std::string bytes;

    void read_available() {
        char buffer[65536];
        const ssize_t got = ::read(pipe.get(), buffer, sizeof buffer);
        if (got > 0) {
            bytes.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0) {
            pipe = FileDescriptor();
        } else if (errno != EINTR && errno != EAGAIN) {
            bytes.clear();
            pipe = FileDescriptor();
        }
    }
};

// Writes the document into the child's input as the pipe takes it, without
// ever blocking, and closes the input after the last byte. A failed write
// (the child closed its input early) just closes it.
struct InputStream {
    FileDescriptor pipe;
    std::string_view rest;

    void write_available(SigpipeBlock& sigpipe) {
        const ssize_t written = ::write(pipe.get(), rest.data(), rest.size());
        if (written >= 0) {
            rest.remove_prefix(static_cast<std::size_t>(written));
            if (rest.empty()) pipe = FileDescriptor();
        } else if (errno != EINTR && errno != EAGAIN) {
            if (errno == EPIPE) sigpipe.take_back_raised_signal();
            pipe = FileDescriptor();
        }
    }
};

// Feeds the input and drains both outputs on the calling thread, serving each
// pipe as soon as it is ready, until the input is closed and both outputs have
// ended. So neither a child that fills an output pipe before it reads its
// input nor one that reads its input late can stall the run. Throws
// std::system_error when the pipes cannot be watched.
void exchange_with_child(InputStream& input, OutputStream& output, OutputStream& errors) {
    SigpipeBlock sigpipe;
    if (input.pipe.is_open() && ::fcntl(input.pipe.get(), F_SETFL, O_NONBLOCK) != 0) {
        throw std::system_error(errno, std::generic_category(), "cannot make the child's input non-blocking");
    }
    for (;;) {
        std::array<pollfd, 3> watched{};
        nfds_t count = 0;
        const auto watch = [&](const FileDescriptor& pipe, short events) -> std::optional<nfds_t> {
            if (!pipe.is_open()) return std::nullopt;
            watched[count] = pollfd{pipe.get(), events, 0};
            return count++;
        };
        const auto input_at = watch(input.pipe, POLLOUT);
        const auto output_at = watch(output.pipe, POLLIN);
        const auto errors_at = watch(errors.pipe, POLLIN);
        if (count == 0) return;
        if (::poll(watched.data(), count, -1) < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "cannot watch the child's pipes");
        }
        const auto ready = [&](std::optional<nfds_t> at) { return at && watched[*at].revents != 0; };
        if (ready(input_at)) input.write_available(sigpipe);
        if (ready(output_at)) output.read_available();
        if (ready(errors_at)) errors.read_available();
    }
}

}  // namespace

CapturedRun run_captured(ToolCommand command, std::string_view failure_message,
                         std::source_location where) {
    const auto stop = [&](const std::system_error& error) {
        vctest::fail(std::string(failure_message) + ": " + error.code().message(), where);
    };

    Pipe input;
    Pipe output;
    Pipe errors;
    try {
        input = Pipe::create();
        output = Pipe::create();
        errors = Pipe::create();
    } catch (const std::system_error& error) {
        stop(error);
    }

    std::vector<std::string> arguments{command.executable().string()};
    arguments.insert(arguments.end(), command.arguments().begin(), command.arguments().end());

    std::optional<ChildProcess> child;
    try {
        child.emplace(ChildProcess::spawn(command.executable(), arguments, child_environment(command),
                                          {input.read_end.get(), output.write_end.get(),
                                           errors.write_end.get()}));
    } catch (const std::system_error& error) {
        stop(error);
    }
    // The child holds its own copies; ours would keep the pipes from ending.
    input.read_end = FileDescriptor();
    output.write_end = FileDescriptor();
    errors.write_end = FileDescriptor();

    // Without a document (or with an empty one) the child reads end of input at once.
    const std::string_view document = command.document() ? std::string_view(*command.document()) : std::string_view();
    InputStream child_input{document.empty() ? FileDescriptor() : std::move(input.write_end), document};
    input.write_end = FileDescriptor();
    OutputStream child_output{std::move(output.read_end), {}};
    OutputStream child_errors{std::move(errors.read_end), {}};

    ExitStatus status = ExitStatus::exited(0);
    try {
        exchange_with_child(child_input, child_output, child_errors);
        status = child->wait();
    } catch (const std::system_error& error) {
        stop(error);
    }
    return CapturedRun{status, std::move(child_output.bytes), std::move(child_errors.bytes)};
}

}  // namespace version_changelog

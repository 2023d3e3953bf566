/*
 * Feeds a child's standard input and drains its two outputs from one poll loop, so that neither
 * side stalls on a full pipe, then reaps the child and gathers the result. communicate moves the
 * three pipe ends out of the child and exchange serves them. Each stream closes its own descriptor
 * when it is done, and that is what ends the loop.
 */
#include "vc_process/communicate.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>

#include <poll.h>
#include <unistd.h>

#include "vc_process/deadline.hpp"
#include "vc_process/errno_error.hpp"
#include "vc_process/sigpipe_block.hpp"

namespace vc_process {
namespace {

// One output pipe of the child and what came through it, up to `limit`.
struct OutputStream {
    FileDescriptor pipe;
    std::size_t limit;
    std::string bytes{};
    // Bytes read past `limit`: they are still taken from the pipe, so a talkative child is not
    // blocked, but only counted.
    std::size_t dropped = 0;

    void read_available() {
        std::array<char, 65536> buffer;
        const ssize_t got = ::read(pipe.get(), buffer.data(), buffer.size());
        if (got > 0) {
            const auto count = static_cast<std::size_t>(got);
            // `bytes` never exceeds `limit`, so the subtraction cannot wrap. With limit 10, 8
            // bytes held and 5 read, 2 are kept and 3 are dropped.
            const std::size_t kept = std::min(count, limit - bytes.size());
            bytes.append(buffer.data(), kept);
            dropped += count - kept;
        } else if (got == 0) {
            pipe.reset();
        } else if (errno != EINTR && errno != EAGAIN) {
            bytes.clear();
            dropped = 0;
            pipe.reset();
        }
    }
};

// Writes the input as the pipe takes it, without ever blocking, and closes
// the pipe after the last byte or when a write fails.
struct InputStream {
    FileDescriptor pipe;
    std::string_view rest;

    void write_available(SigpipeBlock& sigpipe) {
        const ssize_t written = ::write(pipe.get(), rest.data(), rest.size());
        if (written >= 0) {
            rest.remove_prefix(static_cast<std::size_t>(written));
            if (rest.empty()) {
                pipe.reset();
            }
        } else if (errno != EINTR && errno != EAGAIN) {
            // The child no longer reads. The failed write also raised SIGPIPE, which has to be
            // taken back before the block on it ends.
            if (errno == EPIPE) {
                sigpipe.take_back_raised_signal();
            }
            pipe.reset();
        }
    }
};

// Serves the pipes until the input is closed and both outputs have ended;
// false when the deadline came first.
bool exchange(InputStream& input, OutputStream& output, OutputStream& errors,
              std::optional<std::chrono::steady_clock::time_point> deadline) {
    SigpipeBlock sigpipe;
    if (input.pipe.is_open()) {
        // POLLOUT promises only some room: a blocking write of a long input could wait for a child
        // that is itself waiting for its output to be read.
        input.pipe.set_non_blocking();
    }
    while (input.pipe.is_open() || output.pipe.is_open() || errors.pipe.is_open()) {
        // Computed anew each round, so traffic and interrupted polls do not extend the deadline.
        const int timeout = milliseconds_until(deadline);
        if (timeout == 0) {
            return false;
        }
        // poll skips entries with a negative descriptor, so closed pipes drop out.
        std::array<pollfd, 3> watched{{
            {input.pipe.get(), POLLOUT, 0},
            {output.pipe.get(), POLLIN, 0},
            {errors.pipe.get(), POLLIN, 0},
        }};
        if (::poll(watched.data(), watched.size(), timeout) < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw_errno("cannot watch the child's pipes");
        }
        // Any event counts, not just POLLOUT or POLLIN: a hangup or error must reach the write or
        // read that closes the pipe, or the loop would spin.
        if (watched[0].revents != 0) {
            input.write_available(sigpipe);
        }
        if (watched[1].revents != 0) {
            output.read_available();
        }
        if (watched[2].revents != 0) {
            errors.read_available();
        }
    }
    return true;
}

}  // namespace

Communication communicate(ChildProcess& child, std::string_view input,
                          std::optional<std::chrono::steady_clock::time_point> deadline,
                          std::size_t output_limit) {
    if (input.empty()) {
        child.input().reset();
    }
    InputStream child_input{std::move(child.input()), input};
    OutputStream child_output{std::move(child.output()), output_limit};
    OutputStream child_errors{std::move(child.errors()), output_limit};
    // Moves the collected bytes out, so it may run only once; each path below returns through it.
    const auto outcome = [&](WaitStatus status, bool timed_out, bool ended_first = false) {
        return Communication{
            status,      std::move(child_output.bytes), std::move(child_errors.bytes), timed_out,
            ended_first, child_output.dropped,          child_errors.dropped};
    };
    if (!exchange(child_input, child_output, child_errors, deadline)) {
        // Asked before the kill, which would blur the answer: the child may have ended while a
        // descendant still held its pipes open.
        const bool ended_first = child.has_ended();
        child.kill();
        return outcome(child.wait(), true, ended_first);
    }
    if (!deadline) {
        return outcome(child.wait(), false);
    }
    // A child can close its pipes and run on, so the same deadline bounds this wait too.
    const DeadlineWait waited = child.wait_or_kill(*deadline);
    return outcome(waited.status, waited.timed_out);
}

}  // namespace vc_process

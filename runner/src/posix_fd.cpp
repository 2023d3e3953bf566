/*
 * Implements the owned descriptor, the pipe built from two of them, and the loops that move bytes
 * through it. A failed system call ends in throw_errno, except that EINTR is retried and EAGAIN
 * ends a read. The value -1 means "owns nothing", and reset, moves and the read loop all rely on
 * it.
 */
#include "posix_fd.hpp"

#include <array>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace vctest {
namespace {

// Reads errno when called, so nothing that could change errno may run between the failed call and
// this one.
[[noreturn]] void throw_errno(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

}  // namespace

// Takes ownership: when a duplicate is returned, the original is closed as the parameter ends.
// F_DUPFD_CLOEXEC picks the lowest free number from 3 up, so 1 may become 3, or 5 if 3 and 4 are
// taken. An empty descriptor (-1) also gets here and throws.
FileDescriptor above_standard_streams(FileDescriptor fd) {
    if (fd.get() > STDERR_FILENO) return fd;
    const int moved = fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (moved < 0) throw_errno("cannot move a descriptor above the standard streams");
    return FileDescriptor(moved);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    // Without this check, self-assignment would close the descriptor it is meant to keep.
    if (this != &other) {
        reset();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

void FileDescriptor::reset() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void FileDescriptor::set_non_blocking() {
    const int flags = fcntl(fd_, F_GETFL);
    // The existing flags are read first and kept, as F_SETFL replaces the whole set.
    if (flags < 0 || fcntl(fd_, F_SETFL, flags | O_NONBLOCK) != 0) throw_errno("cannot make a pipe non-blocking");
}

void FileDescriptor::read_available(std::string& out) {
    std::array<char, 65536> buffer;
    while (fd_ >= 0) {
        const ssize_t count = ::read(fd_, buffer.data(), buffer.size());
        if (count > 0) {
            out.append(buffer.data(), static_cast<std::size_t>(count));
            // A short read emptied the pipe; save the call that would say so.
            if (static_cast<std::size_t>(count) < buffer.size()) return;
        } else if (count == 0) {
            // End of file: reset sets fd_ to -1, which also ends the loop, and callers can see it
            // through is_open.
            reset();
        } else if (errno == EINTR) {
            continue;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // Nothing more for now; the descriptor stays open for a later call.
            break;
        } else {
            throw_errno("cannot read from a pipe");
        }
    }
}

void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            throw_errno("cannot write to a pipe");
        }
        // A short write leaves the rest in the view: 10 bytes with 4 written go round again with
        // 6.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

Pipe Pipe::create() {
    std::array<int, 2> fds{};
    if (::pipe2(fds.data(), O_CLOEXEC) != 0) throw_errno("cannot create pipe");
    // Owned at once, so a failure below closes both.
    Pipe pipe{FileDescriptor(fds[0]), FileDescriptor(fds[1])};
    pipe.read_end = above_standard_streams(std::move(pipe.read_end));
    pipe.write_end = above_standard_streams(std::move(pipe.write_end));
    return pipe;
}

}  // namespace vctest

/*
 * Implements ownership and input/output for one descriptor, where -1 means none is held. Moves and
 * reset put -1 in place of the number they take, so each descriptor is closed once. The read and
 * write loops continue after interruptions and partial transfers.
 */
#include "vc_process/file_descriptor.hpp"

#include <array>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "vc_process/errno_error.hpp"

namespace vc_process {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    // Without this test, a self-move would close the descriptor it is meant to keep.
    if (this != &other) {
        reset();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

void FileDescriptor::reset() noexcept {
    if (fd_ >= 0) {
        ::close(std::exchange(fd_, -1));
    }
}

void FileDescriptor::set_non_blocking() {
    // F_SETFL replaces the whole set of status flags, so the current ones are read first to keep
    // others such as O_APPEND.
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK) != 0) {
        throw_errno("cannot make file non-blocking");
    }
}

// On a non-blocking descriptor a full pipe raises EAGAIN, which is thrown here like any other
// error, possibly after part of the data was written.
void FileDescriptor::write_all(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw_errno("cannot write file");
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Leaves the descriptor open at end of file, unlike read_available.
std::string FileDescriptor::read_to_end() {
    std::string content;
    std::array<char, 65536> buffer;
    for (;;) {
        const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw_errno("cannot read file");
        }
        if (got == 0) {
            return content;
        }
        content.append(buffer.data(), static_cast<std::size_t>(got));
    }
}

void FileDescriptor::read_available(std::string& out) {
    std::array<char, 65536> buffer;
    while (fd_ >= 0) {
        const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
        if (got > 0) {
            out.append(buffer.data(), static_cast<std::size_t>(got));
            // A short read emptied the pipe; save the call that would say so.
            if (static_cast<std::size_t>(got) < buffer.size()) {
                return;
            }
        } else if (got == 0) {
            // This sets fd_ to -1, which ends the loop; callers can detect end of file through
            // is_open().
            reset();
        } else if (errno == EINTR) {
            continue;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return;
        } else {
            throw_errno("cannot read file");
        }
    }
}

}  // namespace vc_process

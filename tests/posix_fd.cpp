/*
 * Owns raw descriptors and moves bytes through them, with -1 standing for no descriptor. The
 * destructor and move assignment ignore a failing close, so a caller that must know of one calls
 * close() itself.
 */
#include "posix_fd.hpp"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace version_changelog {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    // Without this check, self-assignment would close the descriptor and then keep its stale
    // number.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

FileDescriptor::~FileDescriptor() noexcept {
    if (fd_ >= 0) ::close(fd_);
}

void FileDescriptor::close() {
    if (fd_ < 0) return;
    // The field is cleared before closing, so if the throw below happens the destructor does not
    // close a number that may already belong to another file.
    const int fd = std::exchange(fd_, -1);
    // Linux releases the descriptor even when close reports EINTR, so no retry.
    if (::close(fd) != 0 && errno != EINTR) throw std::system_error(errno, std::generic_category(), "cannot close file");
}

void FileDescriptor::write_all(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "cannot write file");
        }
        // If write takes 4 of 10 bytes, the next round offers the remaining 6.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

std::string FileDescriptor::read_to_end() {
    std::string content;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "cannot read file");
        }
        // On a pipe, zero comes only after every copy of the write end is closed.
        if (got == 0) return content;
        content.append(buffer, static_cast<std::size_t>(got));
    }
}

Pipe Pipe::create() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "cannot create pipe");
    return Pipe{FileDescriptor(fds[0]), FileDescriptor(fds[1])};
}

}  // namespace version_changelog

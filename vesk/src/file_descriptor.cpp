/*
 * Ties a POSIX descriptor to one owning object, with -1 marking an object that owns nothing, and
 * turns failures of open and explicit close into std::system_error built from errno.
 */
#include "vesk/file_descriptor.hpp"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace vesk {

void throw_errno(const std::string& what) {
    throw std::system_error(errno, std::system_category(), what);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

FileDescriptor FileDescriptor::open(const std::filesystem::path& path, int flags, mode_t mode) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        throw_errno("cannot open " + path.string());
    }
    return FileDescriptor(fd);
}

// Unlike the destructor, this reports a failed close. fd_ is already -1 by then, so the destructor
// cannot close the same number again.
void FileDescriptor::close() {
    // POSIX leaves the descriptor state unspecified after EINTR; Linux always releases it,
    // so the close is never retried.
    if (::close(std::exchange(fd_, -1)) != 0) {
        throw_errno("cannot close file");
    }
}

}  // namespace vesk

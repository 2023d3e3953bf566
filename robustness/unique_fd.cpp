/*
 * Closes and moves an owned file descriptor, with -1 standing for none, and wraps both ends of a
 * new pipe in such owners.
 */
#include "unique_fd.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace robustness {

void throw_errno(const std::string& what) {
    throw std::system_error(errno, std::system_category(), what);
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    // Without this test, a self-move would close the descriptor and lose it.
    if (this != &other) {
        reset();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

UniqueFd::~UniqueFd() {
    reset();
}

void UniqueFd::reset() noexcept {
    if (fd_ >= 0) {
        ::close(std::exchange(fd_, -1));
    }
}

Pipe make_pipe() {
    std::array<int, 2> ends{};
    // Setting the flag in the same call leaves no moment when another thread's fork and exec could
    // leak the ends.
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) {
        throw_errno("cannot create pipe");
    }
    return Pipe{UniqueFd(ends[0]), UniqueFd(ends[1])};
}

}  // namespace robustness

#include "vesk/exclusive_file_lock.hpp"

#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>

namespace vesk {

ExclusiveFileLock::ExclusiveFileLock(const std::filesystem::path& lock_file,
                                     std::chrono::milliseconds wait_limit)
    : fd_(FileDescriptor::open(lock_file, O_RDWR | O_CREAT | O_NOFOLLOW, 0600)) {
    // flock has no timed form, so a held lock is polled until the limit.
    const auto deadline = std::chrono::steady_clock::now() + wait_limit;
    while (::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            throw_errno("cannot lock " + lock_file.string());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace vesk

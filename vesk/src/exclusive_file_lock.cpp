#include "vesk/exclusive_file_lock.hpp"

#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace vesk {

namespace {

// O_NONBLOCK: a FIFO or a device planted at the name cannot hold up the open. flock(2)
// needs no write access, so a lock file the user may read but not write (made by another
// account) still serves.
FileDescriptor open_lock_file(const std::filesystem::path& lock_file) {
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK;
    try {
        return FileDescriptor::open(lock_file, O_RDWR | O_CREAT | kFlags, 0600);
    } catch (const std::system_error& error) {
        if (error.code() != std::errc::permission_denied &&
            error.code() != std::errc::read_only_file_system) {
            throw;
        }
        try {
            return FileDescriptor::open(lock_file, O_RDONLY | kFlags);
        } catch (const std::system_error&) {
            throw error;  // the first cause says more than a missing file
        }
    }
}

}  // namespace

ExclusiveFileLock::ExclusiveFileLock(const std::filesystem::path& lock_file,
                                     std::chrono::milliseconds wait_limit)
    : fd_(open_lock_file(lock_file)) {
    struct stat status {};
    if (::fstat(fd_.get(), &status) != 0) {
        throw_errno("cannot examine " + lock_file.string());
    }
    if (!S_ISREG(status.st_mode)) {
        throw std::runtime_error("cannot lock " + lock_file.string() + ": not a regular file");
    }
    // flock has no timed form, so a held lock is polled until the limit.
    const auto deadline = std::chrono::steady_clock::now() + wait_limit;
    while (::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK) {
            throw_errno("cannot lock " + lock_file.string());
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            throw std::system_error(
                EWOULDBLOCK, std::system_category(),
                "cannot lock " + lock_file.string() + ": another process held it for the " +
                    std::to_string(wait_limit.count()) + " ms the turn could wait");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace vesk

#include "vesk/exclusive_file_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace vesk {

ExclusiveFileLock::ExclusiveFileLock(const std::filesystem::path& lock_file)
    : fd_(FileDescriptor::open(lock_file, O_RDWR | O_CREAT | O_NOFOLLOW, 0600)) {
    while (::flock(fd_.get(), LOCK_EX) != 0) {
        if (errno != EINTR) {
            throw_errno("cannot lock " + lock_file.string());
        }
    }
}

}  // namespace vesk

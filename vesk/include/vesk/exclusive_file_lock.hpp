#pragma once

#include <chrono>
#include <filesystem>

#include "vesk/file_descriptor.hpp"

namespace vesk {

// How long a run waits for another run's lock before it gives up, unless its caller
// gives it what is left of the turn, so a stuck process never hangs the host's hook.
inline constexpr std::chrono::milliseconds kLockWaitLimit{5000};

// An exclusive flock(2) on `lock_file` (created if missing), held for the object's
// lifetime. Serialises the tool's read-decide-write sequences across processes. A lock
// file that cannot be opened for writing (another account's) is locked read-only.
// Throws std::system_error (EWOULDBLOCK) when the lock stays taken past `wait_limit`.
class ExclusiveFileLock {
  public:
    explicit ExclusiveFileLock(const std::filesystem::path& lock_file,
                               std::chrono::milliseconds wait_limit = kLockWaitLimit);

  private:
    FileDescriptor fd_;
};

}  // namespace vesk

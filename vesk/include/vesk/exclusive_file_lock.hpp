#pragma once

#include "vesk/file_descriptor.hpp"

#include <filesystem>

namespace vesk {

// An exclusive flock(2) on `lock_file` (created if missing), held for the object's
// lifetime. Serialises the tool's read-decide-write sequences across processes.
class ExclusiveFileLock {
public:
    explicit ExclusiveFileLock(const std::filesystem::path& lock_file);

private:
    FileDescriptor fd_;
};

}  // namespace vesk

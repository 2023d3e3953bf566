#pragma once

#include <filesystem>
#include <string>
#include <utility>

#include <sys/types.h>

namespace vesk {

// Throws std::system_error for the current errno, naming what failed.
[[noreturn]] void throw_errno(const std::string& what);

// Owns one open file descriptor: move-only, closed by the destructor unless close() ran first.
class FileDescriptor {
  public:
    FileDescriptor() noexcept = default;
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();

    // open(2) with O_CLOEXEC added; throws std::system_error naming the path.
    static FileDescriptor open(const std::filesystem::path& path, int flags, mode_t mode = 0);

    [[nodiscard]] int get() const noexcept { return fd_; }
    [[nodiscard]] bool is_open() const noexcept { return fd_ >= 0; }

    // Closes now and reports a failed close, which after writing can mean lost data.
    void close();

  private:
    int fd_ = -1;
};

}  // namespace vesk

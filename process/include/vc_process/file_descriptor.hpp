#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace vc_process {

// An owned file descriptor: move-only, closed on destruction. Errors are
// std::system_error carrying errno.
class FileDescriptor {
  public:
    FileDescriptor() noexcept = default;
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() noexcept { reset(); }

    [[nodiscard]] int get() const noexcept { return fd_; }
    [[nodiscard]] bool is_open() const noexcept { return fd_ >= 0; }
    // Closes the descriptor now; nothing to report, as Linux releases it even
    // when close fails.
    void reset() noexcept;

    void set_non_blocking();
    // Writes every byte, retrying on interruption and short writes.
    void write_all(std::string_view bytes);
    // Reads until end of file.
    [[nodiscard]] std::string read_to_end();
    // Appends to `out` what the descriptor holds now: never waiting when it is
    // non-blocking, waiting for the first bytes when it blocks. At end of file
    // the descriptor is closed.
    void read_available(std::string& out);

  private:
    int fd_ = -1;
};

}  // namespace vc_process

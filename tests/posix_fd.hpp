#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace version_changelog {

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
    ~FileDescriptor() noexcept;

    int get() const noexcept { return fd_; }
    bool is_open() const noexcept { return fd_ >= 0; }
    void close();

    // Writes every byte, retrying on interruption and short writes.
    void write_all(std::string_view bytes);
    // Reads until end of file.
    std::string read_to_end();

private:
    int fd_ = -1;
};

// Both ends of a pipe, opened close-on-exec.
struct Pipe {
    FileDescriptor read_end;
    FileDescriptor write_end;

    static Pipe create();
};

}  // namespace version_changelog

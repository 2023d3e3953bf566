#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace vctest {

// An owned file descriptor: move-only, closed when its owner ends. Errors are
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

    int get() const noexcept { return fd_; }
    bool is_open() const noexcept { return fd_ >= 0; }
    void reset() noexcept;
    void set_non_blocking();

    // Reads what the pipe holds and appends it to `out`, without blocking
    // when the descriptor is non-blocking; at end of file the descriptor is
    // closed.
    void read_available(std::string& out);

private:
    int fd_ = -1;
};

// `fd`, or a duplicate of it when its number is 0, 1 or 2: a descriptor the
// runner opens while one of its standard streams is closed must not take
// that stream's place, where the report would be written to it and a
// child's streams would be set up over it. Close-on-exec either way.
FileDescriptor above_standard_streams(FileDescriptor fd);

// Writes every byte to `fd`, retrying on interruption and short writes.
void write_all(int fd, std::string_view bytes);

// Both ends of a pipe, opened close-on-exec, above the standard streams.
struct Pipe {
    FileDescriptor read_end;
    FileDescriptor write_end;

    static Pipe create();
};

}  // namespace vctest

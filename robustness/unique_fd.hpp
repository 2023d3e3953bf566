#pragma once

#include <array>
#include <string>
#include <utility>

namespace robustness {

// Throws std::system_error for the current errno, naming what failed.
[[noreturn]] void throw_errno(const std::string& what);

// Owns one file descriptor: move-only, closed by the destructor unless released first.
class UniqueFd {
public:
    UniqueFd() noexcept = default;
    explicit UniqueFd(int fd) noexcept : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd();

    [[nodiscard]] int get() const noexcept { return fd_; }
    [[nodiscard]] bool is_open() const noexcept { return fd_ >= 0; }
    void reset() noexcept;

private:
    int fd_ = -1;
};

struct Pipe {
    UniqueFd read_end;
    UniqueFd write_end;
};

// Both ends close on exec, so no child inherits a pipe it was not given.
[[nodiscard]] Pipe make_pipe();

}  // namespace robustness

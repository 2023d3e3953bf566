#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vc_process {

// What one standard stream of a child is connected to.
class ChildStream {
  public:
    enum class Kind { inherited, closed, pipe, descriptor, file };

    // This process's own stream, passed on.
    static ChildStream inherit() noexcept { return ChildStream(Kind::inherited); }
    // No stream at all, as a careless host may start a program.
    static ChildStream closed() noexcept { return ChildStream(Kind::closed); }
    // A pipe to this process, which keeps the other end (ChildProcess::input() etc.).
    static ChildStream pipe() noexcept { return ChildStream(Kind::pipe); }
    // A descriptor of this process, duplicated for the child; it stays the caller's.
    static ChildStream from(int fd) noexcept { return ChildStream(Kind::descriptor, fd); }
    // `path`, opened by the child as it starts: read-only as its input,
    // write-only as an output. A relative path is taken from this process's
    // working directory.
    static ChildStream file(std::filesystem::path path) {
        return ChildStream(Kind::file, -1, std::move(path));
    }

    [[nodiscard]] Kind kind() const noexcept { return kind_; }
    [[nodiscard]] int fd() const noexcept { return fd_; }
    [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }

  private:
    explicit ChildStream(Kind kind, int fd = -1, std::filesystem::path path = {})
        : kind_(kind), fd_(fd), path_(std::move(path)) {}

    Kind kind_;
    int fd_;
    std::filesystem::path path_;
};

// Descriptor `fd` of this process becomes descriptor `target` of the child,
// beyond its standard streams; `fd` stays the caller's.
struct PassedDescriptor {
    int fd;
    int target;
};

// A program to start, without a shell.
struct Command {
    std::filesystem::path executable{};
    std::vector<std::string> arguments{};       // after argv[0]
    std::optional<std::string> program_name{};  // argv[0], when not the executable's path
    std::vector<std::string> environment{};     // "NAME=value": exactly what the program sees
    ChildStream input = ChildStream::inherit();
    ChildStream output = ChildStream::inherit();
    ChildStream errors = ChildStream::inherit();
    std::vector<PassedDescriptor> passed_descriptors{};
    std::optional<std::filesystem::path> working_directory{};  // when not this process's
    // The child leads a new process group, so killing it ends what it started too.
    bool own_process_group = false;
    // The kernel kills the child (SIGKILL) when the thread that started it
    // ends, even when this process is killed with SIGKILL. Started with fork
    // and exec instead of posix_spawn.
    bool end_with_parent = false;
    // Started through this guardian program (guardian.hpp), which makes sure
    // that nothing the child starts outlives it, also a process that left its
    // group or session: when the child is killed, or has ended and is waited
    // for, and when this process ends in any way, even by SIGKILL, the
    // guardian kills everything left and the wait reports the child's own
    // status. The guardian leads a group of its own; the child leads one with
    // own_process_group, else it joins this process's group.
    std::optional<std::filesystem::path> guardian{};
};

}  // namespace vc_process

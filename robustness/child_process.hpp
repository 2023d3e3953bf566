#pragma once

#include "unique_fd.hpp"

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace robustness {

// The child's whole environment, by name; nothing of the parent's leaks in.
using Environment = std::map<std::string, std::string>;

struct ChildOutcome {
    std::optional<int> exit_code;  // absent when a signal ended the child
    std::optional<int> signal;     // the signal that ended it
    std::string out;
    std::string err;
    bool timed_out = false;  // killed because it outlived the time limit
};

// Output streams the child starts without, as a careless host may start a hook.
struct ClosedStreams {
    bool out = false;
    bool err = false;
};

// A child started with posix_spawn (no shell): argv[0] is the executable's path, the
// standard streams are pipes to this process unless closed. A child that was never
// waited for is killed and reaped when the object goes.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const Environment& environment, ClosedStreams closed = {});
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    [[nodiscard]] pid_t pid() const noexcept { return pid_; }
    void send_signal(int signal) const;

    // Writes all of `input` and closes standard input, blocking until the pipe took it:
    // for inputs that fit the pipe, so the child can start at once.
    void close_input_after(std::string_view input);

    // Feeds `input` (if standard input is still open) while draining both outputs, then
    // closes standard input and waits for the exit. Call once. A child that stops reading
    // early simply gets the rest of its input discarded; one that is still running after
    // `limit` is killed, so a hanging child cannot hang the test.
    ChildOutcome communicate(std::string_view input = {},
                             std::chrono::milliseconds limit = std::chrono::seconds(30));

private:
    pid_t pid_ = -1;
    UniqueFd input_;
    UniqueFd output_;
    UniqueFd errors_;
};

}  // namespace robustness

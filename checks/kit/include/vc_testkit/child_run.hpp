#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <vc_process/child_process.hpp>
#include <vc_process/command.hpp>
#include <vc_process/communicate.hpp>
#include <vc_process/wait_status.hpp>

namespace vc_testkit {

// A child's whole environment: exactly `variables`, nothing of this process's.
[[nodiscard]] std::vector<std::string> exact_environment(
    const std::map<std::string, std::string>& variables);

// Writes `input` to a started child's piped standard input while draining the
// outputs it was given pipes for, keeping the first `output_limit` bytes of
// each, then reaps it. A child still running `time_limit` from now is killed
// (with its group, when it leads one) and comes back with `timed_out`, so a
// hanging child fails its check instead of stalling it.
[[nodiscard]] vc_process::Communication finish_child(
    vc_process::ChildProcess& child, std::chrono::milliseconds time_limit,
    std::string_view input = {}, std::size_t output_limit = vc_process::kUnlimitedOutput);

struct ChildRun {
    vc_process::Communication communication;
    std::chrono::steady_clock::duration elapsed;  // from just before the start until reaped
};

// Starts `command` (no shell) and finishes it as finish_child does, the time
// limit counted from the start. Throws std::system_error when the child
// cannot be started or watched.
[[nodiscard]] ChildRun run_child(const vc_process::Command& command,
                                 std::chrono::milliseconds time_limit, std::string_view input = {},
                                 std::size_t output_limit = vc_process::kUnlimitedOutput);

struct MeasuredRun {
    vc_process::WaitStatus status;
    bool timed_out;  // killed at the time limit
    std::chrono::nanoseconds wall_time;
    long peak_rss_kib;  // of the child and of the descendants it waited for
};

// Starts `command`, whose streams must not be pipes (nothing drains them), and
// reaps it with its resource usage; the wall time spans the start and the
// wait. A child still running after `time_limit` is killed. Throws
// std::system_error when the child cannot be started or watched.
[[nodiscard]] MeasuredRun run_measured(const vc_process::Command& command,
                                       std::chrono::milliseconds time_limit);

// "exit status 2" or "killed by signal 11".
[[nodiscard]] std::string status_text(const vc_process::WaitStatus& status);

// The exit code, or 128 + the signal for a child a signal ended, as a shell
// reports it.
[[nodiscard]] int shell_status(const vc_process::WaitStatus& status);

}  // namespace vc_testkit

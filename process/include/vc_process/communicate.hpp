#pragma once

#include <chrono>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "vc_process/child_process.hpp"
#include "vc_process/wait_status.hpp"

namespace vc_process {

struct Communication {
    WaitStatus status;
    std::string stdout_bytes;
    std::string stderr_bytes;
    bool timed_out = false;  // killed at the deadline
    // Timed out after the child itself had ended: only what it started still
    // held an output open.
    bool ended_before_deadline = false;
    // Bytes read past the output limit and not kept, per stream.
    std::size_t stdout_dropped = 0;
    std::size_t stderr_dropped = 0;
};

inline constexpr std::size_t kUnlimitedOutput = std::numeric_limits<std::size_t>::max();

// Runs the child to completion through the pipes it was started with (any of
// them may be missing): the calling thread writes `input` and drains stdout
// and stderr at the same time, serving each pipe as it becomes ready (poll),
// so neither a child that fills an output before it reads its input nor one
// that reads its input late can stall the run. The input is closed after its
// last byte, at once when it is empty; a child that closes its input early
// just gets no more of it. A read error ends that output with nothing
// captured. Each output keeps its first `output_limit` bytes; the rest is
// still drained, so the child never blocks, but only counted. Then waits for
// the child. At the deadline, whether the child is still running or has
// ended while something it started keeps the pipes open, the child (or its
// group, when it leads one; with its guardian, everything it started) is
// killed; what it wrote before counts.
// Throws std::system_error when the pipes cannot be watched or the child
// cannot be waited for.
Communication communicate(
    ChildProcess& child, std::string_view input = {},
    std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt,
    std::size_t output_limit = kUnlimitedOutput);

}  // namespace vc_process

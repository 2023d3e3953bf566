/*
 * Starts child processes, holds them to a time limit and reports how they ended. finish_child and
 * run_child leave the feeding, draining and reaping to communicate. run_measured instead waits on
 * the child's pidfd through ends_before and then reaps it with its resource usage. Both functions
 * that start a child read the clock before the spawn, so the time spent starting counts against
 * the limit.
 */
#include "vc_testkit/child_run.hpp"

#include <cerrno>
#include <optional>
#include <system_error>
#include <utility>

#include <poll.h>

#include <vc_process/deadline.hpp>
#include <vc_process/environment.hpp>

namespace vc_testkit {
namespace {

// Whether the child ended before `deadline`, watching its pidfd.
bool ends_before(const vc_process::ChildProcess& child,
                 std::chrono::steady_clock::time_point deadline) {
    const vc_process::FileDescriptor watch = child.watch();
    pollfd ended{.fd = watch.get(), .events = POLLIN, .revents = 0};
    for (;;) {
        // The timeout is worked out anew in each round, so a signal that interrupts poll does not
        // lengthen the wait.
        const int ready = ::poll(&ended, 1, vc_process::milliseconds_until(deadline));
        if (ready >= 0) {
            // One descriptor is watched, so 1 means the child ended and 0 that the deadline
            // passed.
            return ready == 1;
        }
        if (errno != EINTR) {
            throw std::system_error(errno, std::generic_category(), "cannot watch the child");
        }
    }
}

}  // namespace

std::vector<std::string> exact_environment(const std::map<std::string, std::string>& variables) {
    // Starts from an explicit empty list, so that only the names set below get in.
    vc_process::Environment environment(std::vector<std::string>{});
    for (const auto& [name, value] : variables) {
        environment.set(name, value);
    }
    return std::move(environment).entries();
}

vc_process::Communication finish_child(vc_process::ChildProcess& child,
                                       std::chrono::milliseconds time_limit, std::string_view input,
                                       std::size_t output_limit) {
    return vc_process::communicate(child, input, std::chrono::steady_clock::now() + time_limit,
                                   output_limit);
}

ChildRun run_child(const vc_process::Command& command, std::chrono::milliseconds time_limit,
                   std::string_view input, std::size_t output_limit) {
    const auto started = std::chrono::steady_clock::now();
    vc_process::ChildProcess child = vc_process::ChildProcess::spawn(command);
    vc_process::Communication communication =
        vc_process::communicate(child, input, started + time_limit, output_limit);
    // Members are initialized in order, and communicate has already returned, so the elapsed time
    // includes the reaping.
    return ChildRun{std::move(communication), std::chrono::steady_clock::now() - started};
}

MeasuredRun run_measured(const vc_process::Command& command, std::chrono::milliseconds time_limit) {
    const auto started = std::chrono::steady_clock::now();
    vc_process::ChildProcess child = vc_process::ChildProcess::spawn(command);
    // Decided before the kill: a child that ends by itself just after the deadline still counts as
    // timed out.
    const bool timed_out = !ends_before(child, started + time_limit);
    if (timed_out) {
        child.kill();
    }
    // Needed after a kill as well, since a killed child stays a zombie until it is waited for.
    const vc_process::UsageWait waited = child.wait_with_usage();
    return MeasuredRun{waited.status, timed_out, std::chrono::steady_clock::now() - started,
                       waited.usage.ru_maxrss};
}

std::string status_text(const vc_process::WaitStatus& status) {
    if (const std::optional<int> signal = status.signal()) {
        return "killed by signal " + std::to_string(*signal);
    }
    // -1 stands for a status that holds neither a signal nor an exit code.
    return "exit status " + std::to_string(status.exit_code().value_or(-1));
}

int shell_status(const vc_process::WaitStatus& status) {
    const std::optional<int> signal = status.signal();
    // A child ended by signal 11 gives 139.
    return signal ? 128 + *signal : status.exit_code().value_or(-1);
}

}  // namespace vc_testkit

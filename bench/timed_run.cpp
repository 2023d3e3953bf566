/*
 * Runs a program once, as a child process, and reports its wall time, peak memory and raw wait
 * status. run_timed() returns the outcome whatever it was, while run_expecting_success() turns a
 * failed run into an exception, so that its time does not enter a benchmark.
 */
#include "timed_run.hpp"

#include <stdexcept>

#include <sys/wait.h>

#include <vc_process/child_process.hpp>

namespace vc_bench {

bool RunOutcome::exited_zero() const noexcept {
    return WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0;
}

std::string RunOutcome::status_text() const {
    // The status has to be classified before it is decoded: on Linux a raw 256 reads as "exit
    // status 1", a raw 9 as "signal 9".
    if (WIFEXITED(wait_status)) {
        return "exit status " + std::to_string(WEXITSTATUS(wait_status));
    }
    if (WIFSIGNALED(wait_status)) {
        return "signal " + std::to_string(WTERMSIG(wait_status));
    }
    return "wait status " + std::to_string(wait_status);
}

RunOutcome run_timed(const Invocation& invocation) {
    const vc_process::Command command{
        .executable = invocation.executable,
        .arguments = invocation.arguments,
        .environment = invocation.environment,
        .input = vc_process::ChildStream::file(invocation.standard_input),
        .output = vc_process::ChildStream::file("/dev/null"),
        .errors = vc_process::ChildStream::file("/dev/null"),
    };
    // The clock starts after the command is built and stops once the child is reaped, so spawning
    // counts as part of the run.
    const auto started = std::chrono::steady_clock::now();
    vc_process::ChildProcess program = vc_process::ChildProcess::spawn(command);
    const vc_process::UsageWait waited = program.wait_with_usage();
    const auto ended = std::chrono::steady_clock::now();
    return RunOutcome{ended - started, waited.usage.ru_maxrss, waited.status.raw()};
}

RunOutcome run_expecting_success(const Invocation& invocation, const std::string& what) {
    RunOutcome outcome = run_timed(invocation);
    if (!outcome.exited_zero()) {
        throw std::runtime_error(what + " (" + invocation.executable.string() + ") ended with " +
                                 outcome.status_text());
    }
    return outcome;
}

}  // namespace vc_bench

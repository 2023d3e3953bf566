#include "timed_run.hpp"

#include <optional>
#include <stdexcept>

#include <vc_process/child_process.hpp>

namespace vc_bench {

bool RunOutcome::exited_zero() const noexcept { return status.exit_code() == 0; }

std::string RunOutcome::status_text() const {
    if (const std::optional<int> code = status.exit_code()) {
        return "exit status " + std::to_string(*code);
    }
    if (const std::optional<int> signal = status.signal()) {
        return "signal " + std::to_string(*signal);
    }
    return "wait status " + std::to_string(status.raw());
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
    const auto started = std::chrono::steady_clock::now();
    vc_process::ChildProcess program = vc_process::ChildProcess::spawn(command);
    const vc_process::UsageWait waited = program.wait_with_usage();
    const auto ended = std::chrono::steady_clock::now();
    return RunOutcome{ended - started, waited.usage.ru_maxrss, waited.status};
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

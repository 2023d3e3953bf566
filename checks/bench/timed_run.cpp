/*
 * Runs a program through vc_testkit::run_measured and reduces the result to wall time, peak memory
 * and wait status. run_timed() returns an outcome for a non-zero exit as well and throws when the
 * time limit is passed; run_expecting_success() builds on it and turns any outcome other than exit
 * status 0 into an exception.
 */
#include "timed_run.hpp"

#include <chrono>
#include <stdexcept>

#include <vc_testkit/child_run.hpp>

namespace vc_bench {
namespace {

// Far beyond any run the benchmark times; a run past it has hung.
constexpr std::chrono::seconds kRunLimit{600};

}  // namespace

bool RunOutcome::exited_zero() const noexcept { return status.exit_code() == 0; }

std::string RunOutcome::status_text() const { return vc_testkit::status_text(status); }

RunOutcome run_timed(const Invocation& invocation) {
    const vc_testkit::MeasuredRun run = vc_testkit::run_measured(
        vc_process::Command{
            .executable = invocation.executable,
            .arguments = invocation.arguments,
            .environment = invocation.environment,
            .input = vc_process::ChildStream::file(invocation.standard_input),
            .output = vc_process::ChildStream::file("/dev/null"),
            .errors = vc_process::ChildStream::file("/dev/null"),
        },
        kRunLimit);
    // Checked before the outcome is built, so a run cut off at the limit never passes for a
    // measurement of 600 s.
    if (run.timed_out) {
        throw std::runtime_error(invocation.executable.string() + " ran past " +
                                 std::to_string(kRunLimit.count()) + " s and was killed");
    }
    return RunOutcome{run.wall_time, run.peak_rss_kib, run.status};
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

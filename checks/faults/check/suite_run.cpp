/*
 * Starts the suite as a child process for one variant and collects its output until it ends or its
 * time is up.
 */
#include "suite_run.hpp"

#include <vector>

#include <vc_process/child_process.hpp>
#include <vc_process/environment.hpp>

namespace vc_faults {
namespace {

// Starts from the inherited environment, so variables outside the VCTEST_ prefix still reach the
// suite.
std::vector<std::string> suite_environment(const std::filesystem::path& vesk) {
    return vc_process::Environment::inherited()
        .remove_prefixed("VCTEST_")
        .set("VESK_BIN", vesk.string())
        .entries();
}

}  // namespace

vc_process::Communication run_suite(const SuiteRunRequest& request) {
    vc_process::ChildProcess suite = vc_process::ChildProcess::spawn(vc_process::Command{
        .executable = request.suite,
        .arguments = {"--test-threads", "1", "--color", "never"},
        .environment = suite_environment(request.vesk),
        .input = vc_process::ChildStream::file("/dev/null"),
        .output = vc_process::ChildStream::pipe(),
        .errors = vc_process::ChildStream::pipe(),
        .working_directory = request.working_directory,
        // A run that hangs is ended with everything it started.
        .own_process_group = true,
    });
    // The limit becomes a deadline on the steady clock, counted from after the spawn, so changes
    // to the wall clock do not move it.
    return vc_process::communicate(suite, {},
                                   std::chrono::steady_clock::now() + request.time_limit);
}

}  // namespace vc_faults

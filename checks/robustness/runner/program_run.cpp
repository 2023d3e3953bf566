/*
 * Runs a program with its three standard streams piped and collects how it ended. The work is
 * split in two so that a caller can act on the live child, say signal it, between start_program
 * and finish_program; run_program does both in a row.
 */
#include "program_run.hpp"

#include <utility>

#include <vc_process/environment.hpp>
#include <vc_testkit/child_run.hpp>

namespace vc_robustness {

vc_process::ChildProcess start_program(const ProgramLaunch& launch) {
    return vc_process::ChildProcess::spawn(vc_process::Command{
        .executable = launch.executable,
        .arguments = launch.arguments,
        .environment = vc_process::Environment::inherited().apply(launch.env).entries(),
        .input = vc_process::ChildStream::pipe(),
        .output = vc_process::ChildStream::pipe(),
        .errors = vc_process::ChildStream::pipe(),
        .own_process_group = launch.own_process_group,
    });
}

ProgramOutcome finish_program(vc_process::ChildProcess& child, std::chrono::seconds limit) {
    vc_process::Communication run = vc_testkit::finish_child(child, limit);
    return ProgramOutcome{
        .exit_code = run.status.exit_code(),
        .signal = run.status.signal(),
        .out = std::move(run.stdout_bytes),
        .err = std::move(run.stderr_bytes),
        .timed_out = run.timed_out,
    };
}

ProgramOutcome run_program(const ProgramLaunch& launch, std::chrono::seconds limit) {
    vc_process::ChildProcess child = start_program(launch);
    return finish_program(child, limit);
}

}  // namespace vc_robustness

/*
 * Runs one child process as a ChildRequest describes and reduces its end to a single number. The
 * request becomes a vc_process::Command, whose environment is built first; the child is then
 * spawned and its outputs gathered by communicate. The caller passes the resulting wait status to
 * exit_status.
 */
#include "child_run.hpp"

#include <utility>

#include <vc_process/child_process.hpp>
#include <vc_process/command.hpp>
#include <vc_process/environment.hpp>

namespace vc_golden {
namespace {

std::vector<std::string> child_environment(const ChildRequest& request) {
    vc_process::Environment environment = vc_process::Environment::inherited();
    // Removal must precede setting, or a requested variable with a removed prefix would be lost.
    for (const std::string& prefix : request.removed_prefixes) {
        environment.remove_prefixed(prefix);
    }
    for (const auto& [name, value] : request.set) {
        environment.set(name, value);
    }
    return std::move(environment).entries();
}

}  // namespace

vc_process::Communication run_child(const ChildRequest& request) {
    vc_process::Command command{.executable = request.executable};
    // An empty list has no front() to read, so the command then keeps its default program name and
    // arguments.
    if (!request.arguments.empty()) {
        command.program_name = request.arguments.front();
        command.arguments.assign(request.arguments.begin() + 1, request.arguments.end());
    }
    command.environment = child_environment(request);
    command.input = vc_process::ChildStream::file("/dev/null");
    command.output =
        request.close_stdout ? vc_process::ChildStream::closed() : vc_process::ChildStream::pipe();
    command.errors = vc_process::ChildStream::pipe();
    command.working_directory = request.working_directory;

    vc_process::ChildProcess child = vc_process::ChildProcess::spawn(command);
    return vc_process::communicate(child);
}

int exit_status(const vc_process::WaitStatus& status) {
    // Signal 9 gives 137; a status with neither signal nor exit code gives -1.
    const std::optional<int> signal = status.signal();
    return signal ? 128 + *signal : status.exit_code().value_or(-1);
}

}  // namespace vc_golden

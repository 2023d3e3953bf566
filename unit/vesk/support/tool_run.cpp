/*
 * Launches the executable at the build-supplied VC_VESK_PATH with its three standard streams
 * piped, then hands the child and its input to communicate for the result.
 */
#include "support/tool_run.hpp"

#include <vc_process/child_process.hpp>
#include <vc_process/command.hpp>

#ifndef VC_VESK_PATH
#error "the build must define VC_VESK_PATH"
#endif

namespace vesk::testing {

vc_process::Communication run_tool(const std::vector<std::string>& arguments,
                                   const std::map<std::string, std::string>& environment,
                                   std::string input) {
    vc_process::Command command{.executable = VC_VESK_PATH, .arguments = arguments};
    // An empty value still yields an entry: {"A", ""} becomes "A=", set but empty rather than
    // unset.
    for (const auto& [name, value] : environment) {
        command.environment.push_back(name + "=" + value);
    }
    // Streams must be chosen before spawn, which starts the child from this command.
    command.input = vc_process::ChildStream::pipe();
    command.output = vc_process::ChildStream::pipe();
    command.errors = vc_process::ChildStream::pipe();
    vc_process::ChildProcess child = vc_process::ChildProcess::spawn(command);
    return vc_process::communicate(child, input);
}

}  // namespace vesk::testing

#include "support/tool_run.hpp"

#include <chrono>

#include <vc_process/child_process.hpp>

#ifndef VC_VESK_PATH
#error "the build must define VC_VESK_PATH"
#endif

namespace vesk::testing {
namespace {

// Far beyond any run of the tool, even under a sanitizer on a loaded machine.
constexpr std::chrono::seconds kToolDeadline{30};

vc_process::Communication run(const std::vector<std::string>& arguments,
                              const std::map<std::string, std::string>& environment,
                              vc_process::ChildStream input_stream, std::string_view input) {
    vc_process::Command command{.executable = VC_VESK_PATH, .arguments = arguments};
    for (const auto& [name, value] : environment) {
        command.environment.push_back(name + "=" + value);
    }
    command.input = std::move(input_stream);
    command.output = vc_process::ChildStream::pipe();
    command.errors = vc_process::ChildStream::pipe();
    vc_process::ChildProcess child = vc_process::ChildProcess::spawn(command);
    return vc_process::communicate(child, input, std::chrono::steady_clock::now() + kToolDeadline);
}

}  // namespace

vc_process::Communication run_tool(const std::vector<std::string>& arguments,
                                   const std::map<std::string, std::string>& environment,
                                   std::string input) {
    return run(arguments, environment, vc_process::ChildStream::pipe(), input);
}

vc_process::Communication run_tool_reading(const std::vector<std::string>& arguments,
                                           const std::map<std::string, std::string>& environment,
                                           vc_process::ChildStream input) {
    return run(arguments, environment, std::move(input), {});
}

}  // namespace vesk::testing

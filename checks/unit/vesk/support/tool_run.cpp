/*
 * Runs the built executable as a child process and returns what it wrote. Both public functions go
 * through one helper that fixes the executable, the captured outputs and the deadline, and they
 * differ only in where standard input comes from.
 */
#include "support/tool_run.hpp"

#include <chrono>
#include <utility>

#include <vc_testkit/child_run.hpp>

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
    // The caller's map is turned into the child's exact environment, so a variable a run needs
    // must be passed in explicitly.
    return vc_testkit::run_child(
               vc_process::Command{
                   .executable = VC_VESK_PATH,
                   .arguments = arguments,
                   .environment = vc_testkit::exact_environment(environment),
                   .input = std::move(input_stream),
                   .output = vc_process::ChildStream::pipe(),
                   .errors = vc_process::ChildStream::pipe(),
               },
               kToolDeadline, input)
        .communication;
}

}  // namespace

vc_process::Communication run_tool(const std::vector<std::string>& arguments,
                                   const std::map<std::string, std::string>& environment,
                                   std::string input) {
    // The helper takes a view of this by-value string, which stays alive until the child run has
    // returned.
    return run(arguments, environment, vc_process::ChildStream::pipe(), input);
}

vc_process::Communication run_tool_reading(const std::vector<std::string>& arguments,
                                           const std::map<std::string, std::string>& environment,
                                           vc_process::ChildStream input) {
    // No text is passed along, since the given stream itself supplies the input.
    return run(arguments, environment, std::move(input), {});
}

}  // namespace vesk::testing

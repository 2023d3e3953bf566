/*
 * Builds the commands that the process tests spawn: each public function passes a probe's path,
 * fixed at compile time, to one shared helper, and tests then adjust the returned copy as they
 * need.
 */
#include "probes.hpp"

#include <utility>

namespace vc_process::testing {
namespace {

Command piped(const char* executable, std::vector<std::string> arguments) {
    return Command{
        .executable = executable,
        .arguments = std::move(arguments),
        .environment = {},
        .input = ChildStream::pipe(),
        .output = ChildStream::pipe(),
        .errors = ChildStream::pipe(),
    };
}

}  // namespace

Command child_probe(std::vector<std::string> arguments) {
    return piped(CHILD_PROBE_PATH, std::move(arguments));
}

Command process_probe(std::vector<std::string> arguments) {
    return piped(PROCESS_PROBE_PATH, std::move(arguments));
}

}  // namespace vc_process::testing

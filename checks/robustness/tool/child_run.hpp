#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <vc_process/child_process.hpp>

namespace vc_robustness {

// The child's whole environment, by name; nothing of the parent's leaks in.
using Environment = std::map<std::string, std::string>;

// Output streams the child starts without, as a careless host may start a hook.
struct ClosedStreams {
    bool out = false;
    bool err = false;
};

// Starts argv[0] (no shell) with exactly `environment`; the standard streams are
// pipes to this process unless closed.
[[nodiscard]] vc_process::ChildProcess start_child(const std::vector<std::string>& argv,
                                                   const Environment& environment,
                                                   ClosedStreams closed = {});

// Writes all of `input` and closes the child's standard input, blocking until the
// pipe took it: for inputs that fit the pipe, so the child can start at once. A child
// that closed its input early gets none of the rest.
void close_input_after(vc_process::ChildProcess& child, std::string_view input);

// How long a child may run before vc_testkit::finish_child kills it, so a
// hanging child cannot hang the test: far beyond any run of the tool, even under
// a sanitizer on a loaded machine.
inline constexpr std::chrono::seconds kChildTimeLimit{30};

}  // namespace vc_robustness

#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace vc_robustness {

// The variable that marks every process a run started: each inherits it.
inline constexpr std::string_view kRunMarkerVariable = "VC_ROBUSTNESS_RUN";

// A value of the marker that no other run of this program uses.
std::string unique_run_marker();

// Processes still alive (zombies do not count) whose environment holds the
// marker with this value.
std::vector<pid_t> marked_processes(std::string_view marker);

// Waits up to `limit` for every marked process to end; returns the survivors.
std::vector<pid_t> survivors_after(std::string_view marker, std::chrono::milliseconds limit);

}  // namespace vc_robustness

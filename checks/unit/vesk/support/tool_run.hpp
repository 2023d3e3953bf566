#pragma once

#include <map>
#include <string>
#include <vector>

#include <vc_process/command.hpp>
#include <vc_process/communicate.hpp>

namespace vesk::testing {

// Runs this build's vesk executable to completion with exactly `environment` as
// its environment and `input` on its standard input; both outputs are captured.
// A run that outlives its deadline is killed and comes back with `timed_out`, so
// a hang fails the test that caused it instead of stalling the whole run.
vc_process::Communication run_tool(const std::vector<std::string>& arguments,
                                   const std::map<std::string, std::string>& environment,
                                   std::string input = {});

// The same with `input` as the standard input as it is: a descriptor, a file, closed.
vc_process::Communication run_tool_reading(const std::vector<std::string>& arguments,
                                           const std::map<std::string, std::string>& environment,
                                           vc_process::ChildStream input);

}  // namespace vesk::testing

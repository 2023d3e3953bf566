#pragma once

#include <map>
#include <string>
#include <vector>

#include <vc_process/communicate.hpp>

namespace vesk::testing {

// Runs this build's vesk executable to completion with exactly `environment` as
// its environment and `input` on its standard input; both outputs are captured.
vc_process::Communication run_tool(const std::vector<std::string>& arguments,
                                   const std::map<std::string, std::string>& environment,
                                   std::string input = {});

}  // namespace vesk::testing

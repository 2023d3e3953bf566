#pragma once

#include <string>
#include <vector>

#include <vc_process/command.hpp>

namespace vc_process::testing {

// child_probe or process_probe with `arguments`, an empty environment and
// pipes for all three standard streams.
Command child_probe(std::vector<std::string> arguments);
Command process_probe(std::vector<std::string> arguments);

}  // namespace vc_process::testing

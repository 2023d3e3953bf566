/*
 * Polls the process's stat entry under /proc every 10 ms until it cannot be read or shows state Z,
 * or until the patience runs out.
 */
#include "vc_testkit/process_table.hpp"

#include <fstream>
#include <string>
#include <thread>

namespace vc_testkit {

bool process_ends_within(std::string_view pid, std::chrono::milliseconds patience) {
    const auto give_up = std::chrono::steady_clock::now() + patience;
    const std::string stat_path = "/proc/" + std::string(pid) + "/stat";
    while (std::chrono::steady_clock::now() < give_up) {
        // Opened anew in each round to get the current state; once the process is gone the open
        // fails, and getline with it.
        std::ifstream stat(stat_path);
        std::string line;
        // The state follows the command name, which ends at the last ')'.
        if (!std::getline(stat, line) || line.substr(line.rfind(')') + 2, 1) == "Z") {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace vc_testkit

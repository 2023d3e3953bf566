/*
 * Finds the processes of one run through Linux's /proc, by the marker variable in their
 * environment. A caller takes a unique marker, starts its program with it, and later polls until
 * no process with that marker is alive or the time is up.
 */
#include "process_table.hpp"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <unistd.h>

namespace vc_robustness {
namespace {

bool is_zombie(const std::filesystem::path& process) {
    std::ifstream stat(process / "stat");
    std::string line;
    // The state follows the command name, as in "42 (sh) Z 1". The name may itself hold blanks and
    // parentheses, so the last closing one counts. A process whose stat can no longer be read has
    // gone and is treated like a zombie.
    return !std::getline(stat, line) || line.substr(line.rfind(')') + 2, 1) == "Z";
}

}  // namespace

std::string unique_run_marker() {
    static std::atomic<unsigned> runs{0};
    // The process id separates programs running at once, the counter the runs within one: 42-0,
    // then 42-1.
    return std::to_string(::getpid()) + "-" + std::to_string(runs.fetch_add(1));
}

std::vector<pid_t> marked_processes(std::string_view marker) {
    const std::string entry = std::string(kRunMarkerVariable) + "=" + std::string(marker);
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& process : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = process.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        // If the file cannot be read, the text stays empty and the process is passed over.
        std::ifstream environ_file(process.path() / "environ", std::ios::binary);
        const std::string environment(std::istreambuf_iterator<char>(environ_file), {});
        std::size_t start = 0;
        while (start < environment.size()) {
            const std::size_t end = environment.find('\0', start);
            // The entries end in null characters and are compared whole, so marker 42-1 does not
            // match 42-10. Without a final null, end is npos and compare cuts the length to what
            // is left.
            if (environment.compare(start, end - start, entry) == 0) {
                if (!is_zombie(process.path())) {
                    found.push_back(std::stoi(name));
                }
                break;
            }
            start = end == std::string::npos ? environment.size() : end + 1;
        }
    }
    return found;
}

std::vector<pid_t> survivors_after(std::string_view marker, std::chrono::milliseconds limit) {
    const auto give_up = std::chrono::steady_clock::now() + limit;
    for (;;) {
        std::vector<pid_t> alive = marked_processes(marker);
        // Looks at least once, even with a limit of zero.
        if (alive.empty() || std::chrono::steady_clock::now() >= give_up) {
            return alive;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace vc_robustness

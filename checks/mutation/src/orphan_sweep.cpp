/*
 * Lets the process inherit orphaned descendants and later kills and reaps its remaining children
 * within a time limit. adopt_orphans has to run before descendants lose their parents, or they are
 * reparented elsewhere and end_orphans cannot find them.
 */
#include "vc_mutation/orphan_sweep.hpp"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vc_mutation {
namespace {

// The processes whose parent is this one, from /proc/<pid>/stat: "pid (name) state ppid".
std::vector<pid_t> children() {
    std::vector<pid_t> found;
    const pid_t self = ::getpid();
    std::error_code error;
    for (std::filesystem::directory_iterator entry("/proc", error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        // Only the all-digit entries of /proc are processes.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream stat(entry->path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) {
            continue;  // ended meanwhile
        }
        // The name may itself hold spaces or brackets, so the fields are read after the last one:
        // "12 (a) b) S 7" leaves " S 7".
        const auto name_end = line.rfind(')');
        if (name_end == std::string::npos) {
            continue;
        }
        char state = 0;
        long parent = 0;
        std::istringstream fields(line.substr(name_end + 1));
        if (fields >> state >> parent && parent == self) {
            found.push_back(static_cast<pid_t>(std::stol(name)));
        }
    }
    return found;
}

// Collects the exit status of any ended child, so no other code can still wait for it.
void reap_ended() noexcept {
    int ignored = 0;
    while (::waitpid(-1, &ignored, WNOHANG) > 0) {}
}

}  // namespace

void adopt_orphans() {
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0) {
        throw std::system_error(errno, std::generic_category(),
                                "cannot become the reaper of orphaned descendants");
    }
}

void end_orphans(std::chrono::milliseconds limit) noexcept {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    try {
        for (;;) {
            // Reaping comes first because an ended but unreaped child still shows in /proc and
            // would keep the list from emptying.
            reap_ended();
            const std::vector<pid_t> left = children();
            if (left.empty() || std::chrono::steady_clock::now() >= deadline) {
                return;
            }
            // Killing a child can hand its own children to this process, hence another round after
            // the pause.
            for (const pid_t child : left) {
                ::kill(child, SIGKILL);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    } catch (const std::exception&) {
        // /proc could not be read: nothing more can be found to end.
    }
}

}  // namespace vc_mutation

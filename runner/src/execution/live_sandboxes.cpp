/*
 * Keeps a process-wide list of sandbox directories in use and a list of texts to print, both under
 * one mutex. A LiveSandbox is listed for exactly its own lifetime, so after an interrupt
 * remove_live_sandboxes() finds the directories whose owners have not left yet.
 */
#include "execution/live_sandboxes.hpp"

#include <algorithm>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <vctest/live_sandbox.hpp>

namespace vctest {
namespace {

std::mutex registry_mutex;
std::vector<const std::filesystem::path*> registry;  // guarded by registry_mutex
std::vector<std::string> kept_names;                 // guarded by registry_mutex

}  // namespace

LiveSandbox::LiveSandbox(std::filesystem::path root) : root_(std::move(root)) {
    const std::lock_guard lock(registry_mutex);
    // The registry holds the member's address, not a copy, and the destructor finds the entry by
    // that address.
    registry.push_back(&root_);
}

LiveSandbox::~LiveSandbox() {
    const std::lock_guard lock(registry_mutex);
    registry.erase(std::find(registry.begin(), registry.end(), &root_));
}

void name_if_interrupted(std::string text) {
    const std::lock_guard lock(registry_mutex);
    kept_names.push_back(std::move(text));
}

void write_kept_names(std::ostream& out) {
    const std::lock_guard lock(registry_mutex);
    for (const std::string& text : kept_names) {
        out << text;
    }
}

void remove_live_sandboxes() noexcept {
    // Under the lock: an owner that wakes up now waits here to leave.
    const std::lock_guard lock(registry_mutex);
    for (const std::filesystem::path* root : registry) {
        // With an error code, a failed removal does not throw and the loop goes on.
        std::error_code ignored;
        std::filesystem::remove_all(*root, ignored);
    }
}

}  // namespace vctest

#include "execution/running_tests.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

#include <vctest/runner.hpp>

namespace vctest {
namespace {

std::mutex running_mutex;
std::vector<std::string_view> running;  // guarded by running_mutex
thread_local std::string_view running_here;

void write_error(const std::string& line) {
    std::string_view rest = line;
    while (!rest.empty()) {
        const ssize_t written = ::write(STDERR_FILENO, rest.data(), rest.size());
        if (written <= 0) {
            return;
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
}

void guard(const char* call) {
    std::string_view name = running_here;
    if (name.empty()) {
        // Another thread of the test's may be the one ending the process;
        // the lock is only tried, as the thread that holds it may be gone.
        const std::unique_lock lock(running_mutex, std::try_to_lock);
        if (!lock.owns_lock() || running.empty()) {
            return;
        }
        name = running.front();
    }
    std::fflush(stdout);
    write_error("error: test " + std::string(name) + " ended the process by calling " + call +
                "\n");
    ::_exit(exit_failure);
}

extern "C" void guard_exit() { guard("exit()"); }
extern "C" void guard_quick_exit() { guard("quick_exit()"); }

}  // namespace

RunningTestMark::RunningTestMark(std::string_view name) : name_(name), previous_(running_here) {
    running_here = name;
    const std::lock_guard lock(running_mutex);
    running.push_back(name);
}

RunningTestMark::~RunningTestMark() {
    running_here = previous_;
    const std::lock_guard lock(running_mutex);
    running.erase(std::find(running.begin(), running.end(), name_));
}

void install_exit_guards() {
    static const bool installed = [] {
        std::atexit(guard_exit);
        std::at_quick_exit(guard_quick_exit);
        return true;
    }();
    (void)installed;
}

}  // namespace vctest

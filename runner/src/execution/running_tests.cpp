#include "execution/running_tests.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

#include <vctest/runner.hpp>
#include <vctest/test_clock.hpp>

namespace vctest {
namespace {

using Clock = RunningTestMark::Clock;

std::mutex running_mutex;
std::vector<const RunningTestMark*> running;  // guarded by running_mutex
thread_local RunningTestMark* running_here = nullptr;

Clock::rep ticks(Clock::time_point when) { return when.time_since_epoch().count(); }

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
    std::string name;
    if (running_here != nullptr) {
        name = running_here->test().name;
    } else {
        // Another thread of the test's may be the one ending the process;
        // the lock is only tried, as the thread that holds it may be gone.
        const std::unique_lock lock(running_mutex, std::try_to_lock);
        if (!lock.owns_lock() || running.empty()) {
            return;
        }
        name = running.front()->test().name;
    }
    std::fflush(stdout);
    write_error("error: test " + name + " ended the process by calling " + call + "\n");
    ::_exit(exit_failure);
}

extern "C" void guard_exit() { guard("exit()"); }
extern "C" void guard_quick_exit() { guard("quick_exit()"); }

}  // namespace

RunningTestMark::RunningTestMark(const TestDescriptor& test)
    : test_(test), previous_(running_here), counting_since_(ticks(Clock::now())) {
    running_here = this;
    const std::lock_guard lock(running_mutex);
    running.push_back(this);
}

RunningTestMark::~RunningTestMark() {
    running_here = previous_;
    const std::lock_guard lock(running_mutex);
    running.erase(std::find(running.begin(), running.end(), this));
}

TestClockReading RunningTestMark::reading() const noexcept {
    // The wait first: a wait that ends between the two loads then makes the
    // reading short, never long.
    const Clock::rep waiting = waiting_since_.load();
    const Clock::rep since = counting_since_.load();
    const Clock::rep until = waiting != 0 ? waiting : ticks(Clock::now());
    return TestClockReading{Clock::duration(std::max<Clock::rep>(until - since, 0)), waiting != 0};
}

void RunningTestMark::wait_began(Clock::time_point when) noexcept {
    waiting_since_.store(ticks(when));
}

void RunningTestMark::wait_ended(Clock::time_point began) noexcept {
    counting_since_.fetch_add(ticks(Clock::now()) - ticks(began));
    waiting_since_.store(0);
}

RunningTestMark* RunningTestMark::current() noexcept { return running_here; }

std::optional<TestClockReading> running_test_clock(const TestDescriptor& test) {
    const std::lock_guard lock(running_mutex);
    for (const RunningTestMark* mark : running) {
        if (&mark->test() == &test) {
            return mark->reading();
        }
    }
    return std::nullopt;
}

void install_exit_guards() {
    static const bool installed = [] {
        std::atexit(guard_exit);
        std::at_quick_exit(guard_quick_exit);
        return true;
    }();
    (void)installed;
}

UncountedWait::UncountedWait() noexcept : began_(Clock::now()) {
    if (RunningTestMark* mark = RunningTestMark::current()) {
        mark->wait_began(began_);
    }
}

UncountedWait::~UncountedWait() {
    if (RunningTestMark* mark = RunningTestMark::current()) {
        mark->wait_ended(began_);
    }
}

}  // namespace vctest

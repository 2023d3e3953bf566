#include "execution/running_tests.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

#include <vctest/exit_codes.hpp>
#include <vctest/test_clock.hpp>

namespace vctest {
namespace {

using Clock = RunningTestMark::Clock;

// Each thread that runs tests has a slot naming the test it runs. The thread
// takes only its own slot's lock, uncontended, as a test begins and ends;
// another thread reads the slots, rarely, under the list's lock and then
// each slot's.
struct MarkSlot {
    std::mutex mutex;
    const RunningTestMark* mark = nullptr;  // guarded by mutex
};

std::mutex slots_mutex;
std::vector<MarkSlot*> slots;  // guarded by slots_mutex

class SlotRegistration {
  public:
    SlotRegistration() {
        const std::lock_guard lock(slots_mutex);
        slots.push_back(&slot_);
    }
    SlotRegistration(const SlotRegistration&) = delete;
    SlotRegistration& operator=(const SlotRegistration&) = delete;
    ~SlotRegistration() {
        const std::lock_guard lock(slots_mutex);
        slots.erase(std::find(slots.begin(), slots.end(), &slot_));
    }

    MarkSlot& slot() noexcept { return slot_; }

  private:
    MarkSlot slot_;
};

MarkSlot& this_thread_slot() {
    thread_local SlotRegistration registration;
    return registration.slot();
}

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
        const std::unique_lock lock(slots_mutex, std::try_to_lock);
        if (!lock.owns_lock()) {
            return;
        }
        for (MarkSlot* slot : slots) {
            const std::unique_lock slot_lock(slot->mutex, std::try_to_lock);
            if (slot_lock.owns_lock() && slot->mark != nullptr) {
                name = slot->mark->test().name;
                break;
            }
        }
        if (name.empty()) {
            return;
        }
    }
    std::fflush(stdout);
    write_error("error: test " + name + " ended the process by calling " + call + "\n");
    ::_exit(kExitFailure);
}

extern "C" void guard_exit() { guard("exit()"); }
extern "C" void guard_quick_exit() { guard("quick_exit()"); }

}  // namespace

RunningTestMark::RunningTestMark(const TestDescriptor& test)
    : test_(test), previous_(running_here), counting_since_(ticks(Clock::now())) {
    running_here = this;
    MarkSlot& slot = this_thread_slot();
    const std::lock_guard lock(slot.mutex);
    slot.mark = this;
}

RunningTestMark::~RunningTestMark() {
    running_here = previous_;
    MarkSlot& slot = this_thread_slot();
    const std::lock_guard lock(slot.mutex);
    slot.mark = previous_;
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
    const std::lock_guard lock(slots_mutex);
    for (MarkSlot* slot : slots) {
        const std::lock_guard slot_lock(slot->mutex);
        if (slot->mark != nullptr && &slot->mark->test() == &test) {
            return slot->mark->reading();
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

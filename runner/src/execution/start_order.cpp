#include "execution/start_order.hpp"

#include <condition_variable>
#include <mutex>
#include <set>

namespace vctest {
namespace {

struct Order {
    std::mutex mutex;
    std::condition_variable turn_changed;
    // Guarded by mutex:
    bool active = false;
    bool stop_after_failure = false;
    bool stopped = false;
    bool interrupted = false;
    // The lowest place not yet ended, and the places above it that have.
    unsigned next = kFirstTestNumber;
    std::set<unsigned> ended_early;
};

Order& order() {
    static Order instance;
    return instance;
}

thread_local TestTurn* current_turn = nullptr;

}  // namespace

const char* TurnRefused::what() const noexcept { return kFailFastMessage; }

StartOrder::StartOrder(bool stop_after_failure) {
    Order& shared = order();
    const std::scoped_lock lock(shared.mutex);
    shared.active = true;
    shared.stop_after_failure = stop_after_failure;
    shared.stopped = false;
    shared.interrupted = false;
    shared.next = kFirstTestNumber;
    shared.ended_early.clear();
}

StartOrder::~StartOrder() {
    Order& shared = order();
    {
        const std::scoped_lock lock(shared.mutex);
        shared.active = false;
    }
    shared.turn_changed.notify_all();
}

void StartOrder::interrupt() {
    Order& shared = order();
    {
        const std::scoped_lock lock(shared.mutex);
        shared.interrupted = true;
    }
    shared.turn_changed.notify_all();
}

TestTurn::TestTurn(unsigned number) noexcept : number_(number), previous_(current_turn) {
    current_turn = this;
}

TestTurn::~TestTurn() {
    current_turn = previous_;
    Order& shared = order();
    {
        const std::scoped_lock lock(shared.mutex);
        if (failed_ && shared.stop_after_failure) {
            shared.stopped = true;
        }
        if (number_ == shared.next) {
            ++shared.next;
            while (shared.ended_early.erase(shared.next) > 0) {
                ++shared.next;
            }
        } else if (number_ > shared.next) {
            shared.ended_early.insert(number_);
        }
    }
    shared.turn_changed.notify_all();
}

void wait_for_turn() {
    TestTurn* turn = current_turn;
    if (turn == nullptr) {
        return;
    }
    Order& shared = order();
    std::unique_lock lock(shared.mutex);
    // No bound of its own: every test before this one ends, and a run that
    // ends or is interrupted lifts the order. After a failure a refused test
    // also waits for its turn, so the refusals come in order.
    shared.turn_changed.wait(
        lock, [&] { return !shared.active || shared.interrupted || shared.next >= turn->number_; });
    if (shared.active && (shared.stopped || shared.interrupted)) {
        turn->refused_ = true;
        throw TurnRefused();
    }
}

}  // namespace vctest

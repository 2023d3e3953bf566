#pragma once

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

namespace vctest {

// A fixed-capacity queue that any number of threads push to and pop from
// without a lock (D. Vyukov's bounded MPMC queue). Every slot carries a
// sequence number that says whose turn it is; a pusher and a popper meet
// only on that slot, so a hand-over moves one cache line between them and
// nobody ever sleeps on a lock. Values leave in the order their pushes
// claimed their slots. A slot is free again only once the pop that claimed
// it has moved its value out, so a push can find the queue full for a moment
// while a popper that was interrupted there finishes.
template <class T>
class BoundedQueue {
  public:
    // Room for at least `capacity` values.
    explicit BoundedQueue(std::size_t capacity)
        : size_(std::bit_ceil(std::max<std::size_t>(capacity, 2))),
          slots_(std::make_unique<Slot[]>(size_)) {
        for (std::size_t i = 0; i < size_; ++i) {
            slots_[i].sequence.store(i, std::memory_order_relaxed);
        }
    }
    BoundedQueue(const BoundedQueue&) = delete;
    BoundedQueue& operator=(const BoundedQueue&) = delete;

    // False, with `value` untouched, when the queue is full.
    [[nodiscard]] bool try_push(T& value) {
        std::size_t position = push_position_.load(std::memory_order_relaxed);
        for (;;) {
            Slot& slot = slots_[position & (size_ - 1)];
            const std::size_t sequence = slot.sequence.load(std::memory_order_acquire);
            const auto lead = static_cast<std::ptrdiff_t>(sequence - position);
            if (lead == 0) {
                if (push_position_.compare_exchange_weak(position, position + 1,
                                                         std::memory_order_relaxed)) {
                    slot.value = std::move(value);
                    slot.sequence.store(position + 1, std::memory_order_release);
                    return true;
                }
            } else if (lead < 0) {
                return false;
            } else {
                position = push_position_.load(std::memory_order_relaxed);
            }
        }
    }

    // The oldest value, or absent when the queue is empty.
    [[nodiscard]] std::optional<T> try_pop() {
        std::size_t position = pop_position_.load(std::memory_order_relaxed);
        for (;;) {
            Slot& slot = slots_[position & (size_ - 1)];
            const std::size_t sequence = slot.sequence.load(std::memory_order_acquire);
            const auto lead = static_cast<std::ptrdiff_t>(sequence - (position + 1));
            if (lead == 0) {
                if (pop_position_.compare_exchange_weak(position, position + 1,
                                                        std::memory_order_relaxed)) {
                    std::optional<T> value(std::move(slot.value));
                    slot.sequence.store(position + size_, std::memory_order_release);
                    return value;
                }
            } else if (lead < 0) {
                return std::nullopt;
            } else {
                position = pop_position_.load(std::memory_order_relaxed);
            }
        }
    }

    // How many values are in the queue; exact only while nobody pushes or pops.
    [[nodiscard]] std::size_t approximate_size() const noexcept {
        const std::size_t popped = pop_position_.load(std::memory_order_relaxed);
        const std::size_t pushed = push_position_.load(std::memory_order_relaxed);
        return pushed > popped ? pushed - popped : 0;
    }

  private:
    // One cache line each, so neighbouring slots in use by different
    // threads do not contend.
    struct alignas(64) Slot {
        std::atomic<std::size_t> sequence{0};
        T value{};
    };

    const std::size_t size_;
    const std::unique_ptr<Slot[]> slots_;
    alignas(64) std::atomic<std::size_t> push_position_{0};
    alignas(64) std::atomic<std::size_t> pop_position_{0};
};

}  // namespace vctest

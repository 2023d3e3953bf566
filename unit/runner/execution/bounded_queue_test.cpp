/*
 * Checks the bounded queue first on one thread, where order and refusal are exact, and then under
 * contention, where neither is predictable. The contended test spreads numbered values over
 * several producers and consumers, lets them all finish, and judges the collected values
 * afterwards. Each value encodes its producer, so order and completeness can be read from the
 * numbers alone.
 */
#include "execution/bounded_queue.hpp"

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace vctest {
namespace {

TEST(BoundedQueue, HandsValuesOutInOrderUntilEmptyAndRefusesWhenFull) {
    BoundedQueue<std::string> queue(3);  // rounded up to 4 slots
    for (const char* text : {"a", "b", "c", "d"}) {
        std::string value = text;
        ASSERT_TRUE(queue.try_push(value)) << text;
    }
    std::string refused = "e";
    EXPECT_FALSE(queue.try_push(refused));
    EXPECT_EQ(refused, "e") << "a refused value stays with the caller";
    EXPECT_EQ(queue.approximate_size(), 4u);

    for (const char* text : {"a", "b"}) {
        EXPECT_EQ(queue.try_pop(), std::optional<std::string>(text));
    }
    // The freed slots are used again, wrapping around.
    for (const char* text : {"e", "f"}) {
        std::string value = text;
        ASSERT_TRUE(queue.try_push(value)) << text;
    }
    for (const char* text : {"c", "d", "e", "f"}) {
        EXPECT_EQ(queue.try_pop(), std::optional<std::string>(text));
    }
    EXPECT_EQ(queue.try_pop(), std::nullopt);
    EXPECT_EQ(queue.approximate_size(), 0u);
}

// Producers and consumers at once: every value comes out exactly once, and
// each producer's values in the order it pushed them.
TEST(BoundedQueue, EveryValueLeavesOnceAndEachProducersInOrder) {
    constexpr int kProducers = 3;
    constexpr int kConsumers = 3;
    constexpr int kPerProducer = 20000;
    BoundedQueue<int> queue(8);
    // Shared stop condition for the consumers. An empty queue does not mean the work is done,
    // since producers may still be pushing, so each consumer goes on until all 60000 values are
    // counted.
    std::atomic<int> popped_total{0};
    // One vector per consumer, written by that consumer alone, so no lock is needed. They are read
    // after the threads have ended.
    std::vector<std::vector<int>> popped(kConsumers);
    {
        // The jthreads join when this block closes, which has to happen before the results below
        // are read.
        std::vector<std::jthread> threads;
        for (int producer = 0; producer < kProducers; ++producer) {
            threads.emplace_back([&queue, producer] {
                for (int i = 0; i < kPerProducer; ++i) {
                    // Producer 2 with i = 5 pushes 40005, and 40005 / 20000 gives 2 back. The
                    // ranges do not overlap, so no two pushes carry the same value.
                    int value = producer * kPerProducer + i;
                    // A refused push leaves the value in place, so the loop can offer the same one
                    // again.
                    while (!queue.try_push(value)) {
                        std::this_thread::yield();
                    }
                }
            });
        }
        for (int consumer = 0; consumer < kConsumers; ++consumer) {
            threads.emplace_back([&, consumer] {
                while (popped_total.load() < kProducers * kPerProducer) {
                    if (const std::optional<int> value = queue.try_pop()) {
                        popped[static_cast<std::size_t>(consumer)].push_back(*value);
                        ++popped_total;
                    } else {
                        std::this_thread::yield();
                    }
                }
            });
        }
    }
    std::vector<int> all;
    for (const std::vector<int>& mine : popped) {
        // -1 lies below the smallest value, 0, so a producer's first value passes. Order is
        // checked within one consumer's values, as the vectors hold nothing about order between
        // consumers.
        std::vector<int> last_of(kProducers, -1);
        for (const int value : mine) {
            const int producer = value / kPerProducer;
            EXPECT_GT(value, last_of[static_cast<std::size_t>(producer)])
                << "producer " << producer << " out of order";
            last_of[static_cast<std::size_t>(producer)] = value;
        }
        all.insert(all.end(), mine.begin(), mine.end());
    }
    // Sorted, the values must be exactly 0 to 59999: a lost or doubled one shifts those after it
    // away from their index.
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), static_cast<std::size_t>(kProducers * kPerProducer));
    for (std::size_t i = 0; i < all.size(); ++i) {
        ASSERT_EQ(all[i], static_cast<int>(i)) << "lost or doubled";
    }
}

}  // namespace
}  // namespace vctest

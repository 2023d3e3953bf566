#include "selection/shuffle.hpp"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace vctest {
namespace {

TEST(SplitMix64, ProducesTheReferenceSequence) {
    SplitMix64 random(0);
    EXPECT_EQ(random.next(), 0xE220A8397B1DCDAFULL);
    EXPECT_EQ(random.next(), 0x6E789E6AA1B965F4ULL);
    EXPECT_EQ(random.next(), 0x06C45D188009454FULL);
}

TEST(SplitMix64, BelowStaysInRange) {
    SplitMix64 random(99);
    for (std::uint64_t bound : {1ULL, 2ULL, 3ULL, 7ULL, 1000ULL}) {
        for (int i = 0; i < 100; ++i) {
            EXPECT_LT(random.below(bound), bound);
        }
    }
}

// A seed must give the same order in every version of the runner, so the
// order for one seed is pinned.
TEST(Shuffle, PinnedOrderForASeed) {
    std::vector<int> items{0, 1, 2, 3, 4, 5, 6, 7};
    shuffle_in_place(items, 2024);
    EXPECT_EQ(items, (std::vector<int>{4, 7, 1, 2, 6, 3, 0, 5}));
}

}  // namespace
}  // namespace vctest

#include "vc_mutation/sample.hpp"

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vc_mutation {
namespace {

// Candidates of three files, given out of order: the sample must not depend on it.
std::vector<Mutant> candidates(std::size_t per_file) {
    std::vector<Mutant> mutants;
    for (const std::string path : {"vesk/src/c.cpp", "vesk/src/a.cpp", "vesk/src/b.cpp"}) {
        for (std::size_t offset = per_file; offset > 0; --offset) {
            for (const Operator kind :
                 {Operator::constant_minus_one, Operator::constant_plus_one}) {
                mutants.push_back(Mutant{.path = path,
                                         .kind = kind,
                                         .offset = offset,
                                         .length = 1,
                                         .replacement = "1",
                                         .line = 1,
                                         .column = offset,
                                         .key = path + "|" + std::string(operator_name(kind)) +
                                                "|" + std::to_string(offset) + "|x",
                                         .original_line = "x",
                                         .changed_line = "1"});
            }
        }
    }
    return mutants;
}

std::vector<std::string> keys_of(const std::vector<Mutant>& mutants) {
    std::vector<std::string> keys;
    for (const Mutant& mutant : mutants) {
        keys.push_back(mutant.key);
    }
    return keys;
}

TEST(Sample, IsTheSameForTheSameSeedWhateverTheInputOrder) {
    std::vector<Mutant> reversed = candidates(10);
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(keys_of(sample_mutants(candidates(10), 2026, 12)),
              keys_of(sample_mutants(reversed, 2026, 12)));
}

TEST(Sample, DiffersInOrderForAnotherSeed) {
    const auto first = keys_of(sample_mutants(candidates(10), 2026, 60));
    const auto second = keys_of(sample_mutants(candidates(10), 2027, 60));
    EXPECT_NE(first, second);
    EXPECT_EQ(std::set<std::string>(first.begin(), first.end()),
              std::set<std::string>(second.begin(), second.end()));
}

TEST(Sample, IsThePrefixOfTheWholeShuffle) {
    const auto whole = keys_of(sample_mutants(candidates(10), 7, 60));
    const auto part = keys_of(sample_mutants(candidates(10), 7, 15));
    ASSERT_EQ(part.size(), 15U);
    EXPECT_TRUE(std::equal(part.begin(), part.end(), whole.begin()));
}

TEST(Sample, LargerThanTheCandidatesTakesEachOnce) {
    const auto keys = keys_of(sample_mutants(candidates(4), 2026, 1000));
    ASSERT_EQ(keys.size(), 24U);
    const auto all = keys_of(candidates(4));
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()),
              std::set<std::string>(all.begin(), all.end()));
    EXPECT_TRUE(sample_mutants({}, 2026, 5).empty());
}

// Pinned so that a build with another compiler or standard library, or a change to the
// shuffle, shows up: a run's sample is only comparable to another's if this holds. The
// order was checked against a separate implementation of mt19937_64 and the shuffle.
TEST(ShuffledOrder, IsFixedForASeed) {
    EXPECT_EQ(shuffled_order(10, 2026), (std::vector<std::size_t>{4, 5, 3, 8, 7, 2, 0, 9, 6, 1}));
    EXPECT_EQ(shuffled_order(1, 2026), (std::vector<std::size_t>{0}));
    EXPECT_TRUE(shuffled_order(0, 2026).empty());
}

TEST(ShuffledOrder, IsAPermutation) {
    std::vector<std::size_t> order = shuffled_order(1000, 99);
    std::sort(order.begin(), order.end());
    for (std::size_t i = 0; i < order.size(); ++i) {
        ASSERT_EQ(order[i], i);
    }
}

TEST(DrawBelow, StaysBelowTheBoundAndReachesEveryValue) {
    std::mt19937_64 engine(5);
    std::set<std::uint64_t> seen;
    for (int round = 0; round < 2000; ++round) {
        const std::uint64_t value = draw_below(engine, 7);
        ASSERT_LT(value, 7U);
        seen.insert(value);
    }
    EXPECT_EQ(seen.size(), 7U);
    EXPECT_EQ(draw_below(engine, 1), 0U);
    EXPECT_THROW(static_cast<void>(draw_below(engine, 0)), std::invalid_argument);
}

// A bound just above half the engine's range rejects almost half of the raw values; an
// unrejected modulo would return the low half twice as often.
TEST(DrawBelow, RejectsTheValuesThatWouldFavourLowResults) {
    std::mt19937_64 engine(11);
    const std::uint64_t bound = (std::uint64_t{1} << 63) + (std::uint64_t{1} << 62);
    int low = 0;
    constexpr int kRounds = 4000;
    for (int round = 0; round < kRounds; ++round) {
        if (draw_below(engine, bound) < (std::uint64_t{1} << 62)) {
            ++low;
        }
    }
    // A third of the range is below 2^62: about 1333 draws, and 2000 with a plain modulo.
    EXPECT_GT(low, 1150);
    EXPECT_LT(low, 1520);
}

}  // namespace
}  // namespace vc_mutation

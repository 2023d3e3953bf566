/*
 * Draws a repeatable random sample of mutants. The candidates are sorted, a list of their indexes
 * is shuffled from the seed, and the mutants at the first entries of that list are moved out.
 * Candidates that differ in path, offset or kind thus give the same sample in whatever order they
 * arrive, and a larger size only extends a smaller sample.
 */
#include "vc_mutation/sample.hpp"

#include <algorithm>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace vc_mutation {

std::uint64_t draw_below(std::mt19937_64& engine, std::uint64_t bound) {
    if (bound == 0) {
        throw std::invalid_argument("draw_below needs a bound above 0");
    }
    // 2^64 mod bound: the raw values below it would make the low results likelier.
    const std::uint64_t rejected = (0 - bound) % bound;
    // With bound 10 the remainder is 6, so raw values 0 to 5 are drawn again and each digit stays
    // equally likely.
    for (;;) {
        const std::uint64_t value = engine();
        if (value >= rejected) {
            return value % bound;
        }
    }
}

std::vector<std::size_t> shuffled_order(std::size_t count, std::uint64_t seed) {
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; ++i) {
        order[i] = i;
    }
    std::mt19937_64 engine(seed);
    // Fisher-Yates from the back: slot i - 1 swaps with one of slots 0 to i - 1, itself included.
    // The standard fixes the output of mt19937_64 but not what std::shuffle makes of it, so this
    // loop keeps a seed's order the same across standard libraries.
    for (std::size_t i = count; i > 1; --i) {
        const auto j = static_cast<std::size_t>(draw_below(engine, i));
        std::swap(order[i - 1], order[j]);
    }
    return order;
}

std::vector<Mutant> sample_mutants(std::vector<Mutant> candidates, std::uint64_t seed,
                                   std::size_t size) {
    std::sort(candidates.begin(), candidates.end(), [](const Mutant& left, const Mutant& right) {
        return std::tie(left.path, left.offset, left.kind) <
               std::tie(right.path, right.offset, right.kind);
    });
    const std::vector<std::size_t> order = shuffled_order(candidates.size(), seed);
    std::vector<Mutant> sample;
    // Asking for more than there is yields every candidate, in shuffled order.
    const std::size_t taken = std::min(size, candidates.size());
    sample.reserve(taken);
    for (std::size_t i = 0; i < taken; ++i) {
        sample.push_back(std::move(candidates[order[i]]));
    }
    return sample;
}

}  // namespace vc_mutation

#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "vc_mutation/mutant.hpp"

namespace vc_mutation {

inline constexpr std::uint64_t kDefaultSeed = 2026;
inline constexpr std::size_t kDefaultSampleSize = 200;

// A uniform draw in [0, bound) from the raw output of `engine`, by rejection. The
// standard fixes std::mt19937_64's raw output but not what std::shuffle or
// std::uniform_int_distribution make of it, so libstdc++ and libc++ would pick
// different samples. `bound` must not be 0.
[[nodiscard]] std::uint64_t draw_below(std::mt19937_64& engine, std::uint64_t bound);

// 0 .. count-1 in the order of a Fisher-Yates shuffle driven by draw_below on
// std::mt19937_64(seed): the same for a seed whatever the compiler and library.
[[nodiscard]] std::vector<std::size_t> shuffled_order(std::size_t count, std::uint64_t seed);

// The first `size` candidates (all of them when there are fewer) after ordering them by
// path, offset and operator and shuffling that order with `seed`.
[[nodiscard]] std::vector<Mutant> sample_mutants(std::vector<Mutant> candidates, std::uint64_t seed,
                                                 std::size_t size);

}  // namespace vc_mutation

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

namespace vctest {

// splitmix64: a fixed generator, so a seed gives the same order in every
// build and version of the runner.
class SplitMix64 {
  public:
    explicit SplitMix64(std::uint64_t seed) noexcept : state_(seed) {}
    std::uint64_t next() noexcept;
    // A value in [0, bound), without modulo bias.
    std::uint64_t below(std::uint64_t bound) noexcept;

  private:
    std::uint64_t state_;
};

// Fisher–Yates over `items` driven by SplitMix64(seed).
template <class T>
void shuffle_in_place(std::span<T> items, std::uint64_t seed) {
    SplitMix64 random(seed);
    for (std::size_t i = items.size(); i > 1; --i) {
        const auto j = static_cast<std::size_t>(random.below(i));
        using std::swap;
        swap(items[i - 1], items[j]);
    }
}

template <class Container>
void shuffle_in_place(Container& items, std::uint64_t seed) {
    shuffle_in_place(std::span(items), seed);
}

// A seed taken from the wall clock, for --shuffle without a seed.
std::uint64_t clock_seed();

}  // namespace vctest

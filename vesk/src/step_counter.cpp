#include "vesk/step_counter.hpp"

#include <algorithm>
#include <vector>

namespace vesk {

std::uint64_t ChangelogStepCounter::count(std::span<const ChangelogEntry> entries,
                                          const SemVer& old_version,
                                          const SemVer& new_version) const {
    const bool downgrade = compare_precedence(old_version, new_version) > 0;
    const SemVer& lower = downgrade ? new_version : old_version;
    const SemVer& upper = downgrade ? old_version : new_version;

    std::vector<const SemVer*> releases;
    for (const auto& entry : entries) {
        if (compare_precedence(entry.version, lower) > 0 &&
            compare_precedence(entry.version, upper) <= 0) {
            releases.push_back(&entry.version);
        }
    }
    // A release listed twice is one step.
    std::sort(releases.begin(), releases.end(), [](const SemVer* left, const SemVer* right) {
        return compare_precedence(*left, *right) < 0;
    });
    const auto distinct_end = std::unique(
        releases.begin(), releases.end(),
        [](const SemVer* left, const SemVer* right) { return same_precedence(*left, *right); });
    const auto distinct = static_cast<std::uint64_t>(distinct_end - releases.begin());
    return std::max<std::uint64_t>(distinct, 1);
}

}  // namespace vesk

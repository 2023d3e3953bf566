/*
 * These counters answer count() for a changelog and a pair of versions. One returns a stored
 * number whatever the input, one shifts the answer of the counter it wraps by one, and one counts
 * the distinct releases between the two versions itself. The last passes its wrapped counter's
 * answer on unchanged, after leaving the third one's count in memory_.
 */
#include "faulty_step_counters.hpp"

#include <algorithm>
#include <vector>

namespace vc_faults {

std::uint64_t FixedStepCounter::count(std::span<const vesk::ChangelogEntry>, const vesk::SemVer&,
                                      const vesk::SemVer&) const {
    return steps_;
}

std::uint64_t OffByOneStepCounter::count(std::span<const vesk::ChangelogEntry> entries,
                                         const vesk::SemVer& old_version,
                                         const vesk::SemVer& new_version) const {
    const std::uint64_t steps = inner_->count(entries, old_version, new_version);
    // An inner count of 3 becomes 4 for one_more and 2 otherwise.
    return direction_ == Direction::one_more ? steps + 1 : steps - 1;
}

std::uint64_t UnflooredStepCounter::count(std::span<const vesk::ChangelogEntry> entries,
                                          const vesk::SemVer& old_version,
                                          const vesk::SemVer& new_version) const {
    const bool downgrade = vesk::compare_precedence(old_version, new_version) > 0;
    // The range leaves out lower and takes in upper, whichever way the change goes: with entries
    // 1.1.0, 1.2.0, 1.2.0 and 1.3.0, both 1.0.0 to 1.2.0 and the way back give 2. No release in
    // range gives 0.
    const vesk::SemVer& lower = downgrade ? new_version : old_version;
    const vesk::SemVer& upper = downgrade ? old_version : new_version;
    std::vector<const vesk::SemVer*> releases;
    for (const auto& entry : entries) {
        if (vesk::compare_precedence(entry.version, lower) > 0 &&
            vesk::compare_precedence(entry.version, upper) <= 0) {
            releases.push_back(&entry.version);
        }
    }
    std::sort(releases.begin(), releases.end(),
              [](const vesk::SemVer* left, const vesk::SemVer* right) {
                  return vesk::compare_precedence(*left, *right) < 0;
              });
    // std::unique drops only neighbouring equals, so the sort must come first.
    const auto distinct_end = std::unique(releases.begin(), releases.end(),
                                          [](const vesk::SemVer* left, const vesk::SemVer* right) {
                                              return vesk::same_precedence(*left, *right);
                                          });
    return static_cast<std::uint64_t>(distinct_end - releases.begin());
}

std::uint64_t UnflooredRememberingStepCounter::count(std::span<const vesk::ChangelogEntry> entries,
                                                     const vesk::SemVer& old_version,
                                                     const vesk::SemVer& new_version) const {
    // Stored before the inner call, so the count is there even if that call throws.
    memory_->unfloored_step_count = UnflooredStepCounter{}.count(entries, old_version, new_version);
    return inner_->count(entries, old_version, new_version);
}

}  // namespace vc_faults

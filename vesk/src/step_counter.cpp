/*
 * Counts the distinct releases between two versions by feeding changelog entries one at a time to
 * a tally. StepCounter::count drives the whole run, while start lets a caller feed a tally itself;
 * ChangelogStepCounter supplies the tally for the range.
 */
#include "vesk/step_counter.hpp"

#include <algorithm>
#include <cstddef>
#include <set>

namespace vesk {
namespace {

class RangeTally final : public StepTally {
  public:
    // The bounds are put in order, so going from 2.0.0 down to 1.0.0 counts the same range as
    // going up.
    RangeTally(const SemVer& old_version, const SemVer& new_version)
        : lower_(compare_precedence(old_version, new_version) > 0 ? new_version : old_version),
          upper_(compare_precedence(old_version, new_version) > 0 ? old_version : new_version) {}

    void add(const SemVer& release) override {
        // The lower bound is excluded and the upper included: from 1.0.0 to 1.2.0, entries 1.0.0,
        // 1.1.0 and 1.2.0 count as 2.
        if (compare_precedence(release, lower_) <= 0 || compare_precedence(release, upper_) > 0) {
            return;
        }
        if (counted_.size() < kRememberedReleases) {
            counted_.insert(release);
        } else if (!counted_.contains(release)) {
            ++unremembered_;
        }
    }

    [[nodiscard]] std::uint64_t steps() const override {
        // At least 1, even when the versions are equal or no entry falls in the range.
        return std::max<std::uint64_t>(counted_.size() + unremembered_, 1);
    }

  private:
    // Semver precedence ignores build metadata, so 1.0.0+a and 1.0.0+b are one release in the set.
    struct PrecedenceLess {
        bool operator()(const SemVer& left, const SemVer& right) const {
            return compare_precedence(left, right) < 0;
        }
    };
    // A bound on what a tally holds. Past it every further heading counts, so only a
    // changelog that lists a release twice among thousands in one range counts high.
    static constexpr std::size_t kRememberedReleases = 4096;

    SemVer lower_;
    SemVer upper_;
    std::set<SemVer, PrecedenceLess> counted_;
    std::uint64_t unremembered_ = 0;
};

}  // namespace

std::uint64_t StepCounter::count(std::span<const ChangelogEntry> entries, const SemVer& old_version,
                                 const SemVer& new_version) const {
    const auto tally = start(old_version, new_version);
    for (const auto& entry : entries) {
        tally->add(entry.version);
    }
    return tally->steps();
}

std::unique_ptr<StepTally> ChangelogStepCounter::start(const SemVer& old_version,
                                                       const SemVer& new_version) const {
    return std::make_unique<RangeTally>(old_version, new_version);
}

}  // namespace vesk

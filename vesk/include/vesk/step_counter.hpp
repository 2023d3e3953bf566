#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "vesk/changelog.hpp"
#include "vesk/semver.hpp"

namespace vesk {

// The count of one transition, fed the changelog's releases one at a time in file order,
// so a changelog of any size is counted without being held.
class StepTally {
  public:
    virtual ~StepTally() = default;
    virtual void add(const SemVer& release) = 0;
    // How many releases lie between the two versions; at least 1.
    [[nodiscard]] virtual std::uint64_t steps() const = 0;
};

class StepCounter {
  public:
    virtual ~StepCounter() = default;
    [[nodiscard]] virtual std::unique_ptr<StepTally> start(const SemVer& old_version,
                                                           const SemVer& new_version) const = 0;

    // The tally of a list of releases in file order.
    [[nodiscard]] std::uint64_t count(std::span<const ChangelogEntry> entries,
                                      const SemVer& old_version, const SemVer& new_version) const;
};

// Counts the releases v with old < v <= new in precedence order (for a downgrade,
// new < v <= old: the releases given up). A heading that repeats a counted release (the
// same precedence, build metadata aside) is that release again, not another step. A
// transition always is a step, so a changelog that lacks the versions still counts 1.
// Holds at most 4,096 counted releases, whatever the changelog's size.
class ChangelogStepCounter final : public StepCounter {
  public:
    [[nodiscard]] std::unique_ptr<StepTally> start(const SemVer& old_version,
                                                   const SemVer& new_version) const override;
};

}  // namespace vesk

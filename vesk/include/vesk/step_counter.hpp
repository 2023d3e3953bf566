#pragma once

#include <cstdint>
#include <span>

#include "vesk/changelog.hpp"
#include "vesk/semver.hpp"

namespace vesk {

class StepCounter {
  public:
    virtual ~StepCounter() = default;
    // How many releases lie between the two versions; at least 1.
    [[nodiscard]] virtual std::uint64_t count(std::span<const ChangelogEntry> entries,
                                              const SemVer& old_version,
                                              const SemVer& new_version) const = 0;
};

// Counts the distinct changelog versions v with old < v <= new in precedence order (for a
// downgrade, new < v <= old: the releases given up). A transition always is a step, so a
// changelog that lacks the versions still counts 1.
class ChangelogStepCounter final : public StepCounter {
  public:
    [[nodiscard]] std::uint64_t count(std::span<const ChangelogEntry> entries,
                                      const SemVer& old_version,
                                      const SemVer& new_version) const override;
};

}  // namespace vesk

#include "vesk/step_counter.hpp"

#include <algorithm>
#include <optional>

namespace vesk {
namespace {

class RangeTally final : public StepTally {
  public:
    RangeTally(const SemVer& old_version, const SemVer& new_version)
        : lower_(compare_precedence(old_version, new_version) > 0 ? new_version : old_version),
          upper_(compare_precedence(old_version, new_version) > 0 ? old_version : new_version) {}

    void add(const SemVer& release) override {
        if (compare_precedence(release, lower_) <= 0 || compare_precedence(release, upper_) > 0) {
            return;
        }
        if (last_counted_ && same_precedence(release, *last_counted_)) {
            return;
        }
        last_counted_ = release;
        ++counted_;
    }

    [[nodiscard]] std::uint64_t steps() const override {
        return std::max<std::uint64_t>(counted_, 1);
    }

  private:
    SemVer lower_;
    SemVer upper_;
    std::optional<SemVer> last_counted_;
    std::uint64_t counted_ = 0;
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

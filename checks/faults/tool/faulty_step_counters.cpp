/*
 * Supplies step counters whose tallies report a wrong number. A counter's start() makes a fresh
 * tally for one pair of versions; releases are then fed in through add(), and steps() gives the
 * result. Some tallies adjust or accompany the real one, while others replace it and never consult
 * it. The remembering variant returns the real count and passes the unfloored one on through the
 * run's memory, for a renderer to pick up.
 */
#include "faulty_step_counters.hpp"

#include <optional>

namespace vc_faults {
namespace {

class FixedTally final : public vesk::StepTally {
  public:
    explicit FixedTally(std::uint64_t steps) : steps_(steps) {}
    void add(const vesk::SemVer&) override {}
    [[nodiscard]] std::uint64_t steps() const override { return steps_; }

  private:
    std::uint64_t steps_;
};

class OffByOneTally final : public vesk::StepTally {
  public:
    OffByOneTally(std::unique_ptr<vesk::StepTally> inner, OffByOneStepCounter::Direction direction)
        : inner_(std::move(inner)), direction_(direction) {}
    void add(const vesk::SemVer& release) override { inner_->add(release); }
    [[nodiscard]] std::uint64_t steps() const override {
        const std::uint64_t steps = inner_->steps();
        // The arithmetic is unsigned, so the lower result needs a real count of at least one: 1
        // becomes 0, but 0 would wrap to the largest value.
        return direction_ == OffByOneStepCounter::Direction::one_more ? steps + 1 : steps - 1;
    }

  private:
    std::unique_ptr<vesk::StepTally> inner_;
    OffByOneStepCounter::Direction direction_;
};

// The real counting rule, less its floor of one.
class UnflooredTally final : public vesk::StepTally {
  public:
    // Sorts the two versions so that a downgrade is counted like an upgrade: from 2.0.0 to 1.0.0
    // gives lower 1.0.0 and upper 2.0.0.
    UnflooredTally(const vesk::SemVer& old_version, const vesk::SemVer& new_version)
        : lower_(vesk::compare_precedence(old_version, new_version) > 0 ? new_version
                                                                        : old_version),
          upper_(vesk::compare_precedence(old_version, new_version) > 0 ? old_version
                                                                        : new_version) {}
    void add(const vesk::SemVer& release) override {
        // The range leaves out the lower end and includes the upper one. Between 1.0.0 and 1.2.0,
        // the releases 1.2.0, 1.1.0 and 1.0.0 count as 2.
        if (vesk::compare_precedence(release, lower_) <= 0 ||
            vesk::compare_precedence(release, upper_) > 0) {
            return;
        }
        // Compares with the last counted release only, so repeats are dropped when they arrive
        // next to each other: 1.2.0, 1.2.0, 1.1.0 counts 2, but 1.2.0, 1.1.0, 1.2.0 counts 3.
        if (last_counted_ && vesk::same_precedence(release, *last_counted_)) {
            return;
        }
        last_counted_ = release;
        ++counted_;
    }
    // Stays 0 when no release fell in the range, which is where the missing floor shows.
    [[nodiscard]] std::uint64_t steps() const override { return counted_; }

  private:
    vesk::SemVer lower_;
    vesk::SemVer upper_;
    std::optional<vesk::SemVer> last_counted_;
    std::uint64_t counted_ = 0;
};

// Feeds the real tally and an unfloored one; the unfloored count goes to the run's memory.
class RememberingTally final : public vesk::StepTally {
  public:
    RememberingTally(std::unique_ptr<vesk::StepTally> inner, const vesk::SemVer& old_version,
                     const vesk::SemVer& new_version, std::shared_ptr<RunMemory> memory)
        : inner_(std::move(inner)),
          unfloored_(old_version, new_version),
          memory_(std::move(memory)) {}
    void add(const vesk::SemVer& release) override {
        // Both tallies must see the same releases, or the two counts would differ by more than the
        // floor.
        inner_->add(release);
        unfloored_.add(release);
    }
    [[nodiscard]] std::uint64_t steps() const override {
        // The memory is written here and not in add(), so it stays unset until someone asks for
        // the steps.
        memory_->unfloored_step_count = unfloored_.steps();
        return inner_->steps();
    }

  private:
    std::unique_ptr<vesk::StepTally> inner_;
    UnflooredTally unfloored_;
    std::shared_ptr<RunMemory> memory_;
};

}  // namespace

std::unique_ptr<vesk::StepTally> FixedStepCounter::start(const vesk::SemVer&,
                                                         const vesk::SemVer&) const {
    return std::make_unique<FixedTally>(steps_);
}

std::unique_ptr<vesk::StepTally> OffByOneStepCounter::start(const vesk::SemVer& old_version,
                                                            const vesk::SemVer& new_version) const {
    return std::make_unique<OffByOneTally>(inner().start(old_version, new_version), direction_);
}

std::unique_ptr<vesk::StepTally> UnflooredStepCounter::start(
    const vesk::SemVer& old_version, const vesk::SemVer& new_version) const {
    return std::make_unique<UnflooredTally>(old_version, new_version);
}

std::unique_ptr<vesk::StepTally> UnflooredRememberingStepCounter::start(
    const vesk::SemVer& old_version, const vesk::SemVer& new_version) const {
    return std::make_unique<RememberingTally>(inner().start(old_version, new_version), old_version,
                                              new_version, memory_);
}

}  // namespace vc_faults

#pragma once

#include <memory>

#include "decorator.hpp"
#include "run_memory.hpp"
#include "vesk/step_counter.hpp"

// Step counters that count the releases between two versions wrongly.
namespace vc_faults {

// Always the same count, whatever the changelog says.
class FixedStepCounter final : public vesk::StepCounter {
  public:
    explicit FixedStepCounter(std::uint64_t steps) : steps_(steps) {}
    [[nodiscard]] std::unique_ptr<vesk::StepTally> start(
        const vesk::SemVer& old_version, const vesk::SemVer& new_version) const override;

  private:
    std::uint64_t steps_;
};

// The real count, one too high or one too low.
class OffByOneStepCounter final : public Decorator<vesk::StepCounter> {
  public:
    enum class Direction { one_more, one_less };
    OffByOneStepCounter(std::unique_ptr<const vesk::StepCounter> inner, Direction direction)
        : Decorator(std::move(inner)), direction_(direction) {}
    [[nodiscard]] std::unique_ptr<vesk::StepTally> start(
        const vesk::SemVer& old_version, const vesk::SemVer& new_version) const override;

  private:
    Direction direction_;
};

// Counts the changelog releases between the versions without the floor of one, so a
// changelog that lacks the new version yields 0.
class UnflooredStepCounter final : public vesk::StepCounter {
  public:
    [[nodiscard]] std::unique_ptr<vesk::StepTally> start(
        const vesk::SemVer& old_version, const vesk::SemVer& new_version) const override;
};

// The real count, while the unfloored one is kept in the run's memory for a renderer.
class UnflooredRememberingStepCounter final : public Decorator<vesk::StepCounter> {
  public:
    UnflooredRememberingStepCounter(std::unique_ptr<const vesk::StepCounter> inner,
                                    std::shared_ptr<RunMemory> memory)
        : Decorator(std::move(inner)), memory_(std::move(memory)) {}
    [[nodiscard]] std::unique_ptr<vesk::StepTally> start(
        const vesk::SemVer& old_version, const vesk::SemVer& new_version) const override;

  private:
    std::shared_ptr<RunMemory> memory_;
};

}  // namespace vc_faults

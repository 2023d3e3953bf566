#pragma once

#include <functional>
#include <memory>

#include "run_memory.hpp"
#include "vesk/spool.hpp"

// Spools that get the transport of the version-change notice wrong. Each wraps the real
// spool and changes one thing about where, how often or in what form the notice lands.
namespace vc_faults {

class SpoolDecorator : public vesk::Spool {
  public:
    explicit SpoolDecorator(std::unique_ptr<const vesk::Spool> inner) : inner_(std::move(inner)) {}

  protected:
    [[nodiscard]] const vesk::Spool& inner() const { return *inner_; }

  private:
    std::unique_ptr<const vesk::Spool> inner_;
};

// Queues the notice and also writes its body to standard output.
class NoticeEchoingSpool final : public SpoolDecorator {
  public:
    using SpoolDecorator::SpoolDecorator;
    vesk::EnqueueResult enqueue(const std::filesystem::path& perch_dir,
                                const vesk::VersionChangeMessage& message) const override;
};

// Writes the body to standard output instead of queueing it: the old transport.
class NoticePrintingSpool final : public vesk::Spool {
  public:
    vesk::EnqueueResult enqueue(const std::filesystem::path& perch_dir,
                                const vesk::VersionChangeMessage& message) const override;
};

// Queues the notice twice, the first copy under another transition key.
class DuplicatingSpool final : public SpoolDecorator {
  public:
    using SpoolDecorator::SpoolDecorator;
    vesk::EnqueueResult enqueue(const std::filesystem::path& perch_dir,
                                const vesk::VersionChangeMessage& message) const override;
};

// Keeps its spool.db in veskery itself rather than in the perch's directory.
class MisplacedSpool final : public SpoolDecorator {
  public:
    using SpoolDecorator::SpoolDecorator;
    vesk::EnqueueResult enqueue(const std::filesystem::path& perch_dir,
                                const vesk::VersionChangeMessage& message) const override;
};

// Queues the notice under the sender "version_change" instead of "version-change".
class MislabellingSpool final : public SpoolDecorator {
  public:
    using SpoolDecorator::SpoolDecorator;
    vesk::EnqueueResult enqueue(const std::filesystem::path& perch_dir,
                                const vesk::VersionChangeMessage& message) const override;
};

// Queues the notice of a live perch in its psyche perch "<id>-psyche".
class PsycheRedirectingSpool final : public SpoolDecorator {
  public:
    using SpoolDecorator::SpoolDecorator;
    vesk::EnqueueResult enqueue(const std::filesystem::path& perch_dir,
                                const vesk::VersionChangeMessage& message) const override;
};

// After queueing for a live perch (one with a psyche perch beside it), leaves the
// echo-commune companion's marker .more-done behind, as a companion started anyway would.
class MarkerLeavingSpool final : public SpoolDecorator {
  public:
    enum class Where { psyche_perch, live_perch };
    MarkerLeavingSpool(std::unique_ptr<const vesk::Spool> inner, Where where)
        : SpoolDecorator(std::move(inner)), where_(where) {}
    vesk::EnqueueResult enqueue(const std::filesystem::path& perch_dir,
                                const vesk::VersionChangeMessage& message) const override;

  private:
    Where where_;
};

// Drops the notice, reporting it queued, when `drop` says so: a guard that is checked
// only at the last step, after the version was already judged.
class LateGuardSpool final : public SpoolDecorator {
  public:
    LateGuardSpool(std::unique_ptr<const vesk::Spool> inner, std::function<bool()> drop)
        : SpoolDecorator(std::move(inner)), drop_(std::move(drop)) {}
    vesk::EnqueueResult enqueue(const std::filesystem::path& perch_dir,
                                const vesk::VersionChangeMessage& message) const override;

  private:
    std::function<bool()> drop_;
};

// Records in the run's memory that a notice was queued.
class RememberingSpool final : public SpoolDecorator {
  public:
    RememberingSpool(std::unique_ptr<const vesk::Spool> inner, std::shared_ptr<RunMemory> memory)
        : SpoolDecorator(std::move(inner)), memory_(std::move(memory)) {}
    vesk::EnqueueResult enqueue(const std::filesystem::path& perch_dir,
                                const vesk::VersionChangeMessage& message) const override;

  private:
    std::shared_ptr<RunMemory> memory_;
};

}  // namespace vc_faults

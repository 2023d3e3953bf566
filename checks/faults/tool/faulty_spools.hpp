#pragma once

#include <functional>
#include <memory>

#include "decorator.hpp"
#include "run_memory.hpp"
#include "vesk/spool.hpp"

// Spools that get the transport of the version-change notice wrong. Each wraps the real
// spool and changes one thing about where, how often or in what form the notice lands.
namespace vc_faults {

// Queues the notice and also writes its body to standard output.
class NoticeEchoingSpool final : public Decorator<vesk::Spool> {
  public:
    using Decorator::Decorator;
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
class DuplicatingSpool final : public Decorator<vesk::Spool> {
  public:
    using Decorator::Decorator;
    vesk::EnqueueResult enqueue(const std::filesystem::path& perch_dir,
                                const vesk::VersionChangeMessage& message) const override;
};

// Keeps its spool.db in veskery itself rather than in the perch's directory.
class MisplacedSpool final : public Decorator<vesk::Spool> {
  public:
    using Decorator::Decorator;
    vesk::EnqueueResult enqueue(const std::filesystem::path& perch_dir,
                                const vesk::VersionChangeMessage& message) const override;
};

// Queues the notice under the sender "version_change" instead of "version-change".
class MislabellingSpool final : public Decorator<vesk::Spool> {
  public:
    using Decorator::Decorator;
    vesk::EnqueueResult enqueue(const std::filesystem::path& perch_dir,
                                const vesk::VersionChangeMessage& message) const override;
};

// Queues the notice of a live perch in its psyche perch "<id>-psyche".
class PsycheRedirectingSpool final : public Decorator<vesk::Spool> {
  public:
    using Decorator::Decorator;
    vesk::EnqueueResult enqueue(const std::filesystem::path& perch_dir,
                                const vesk::VersionChangeMessage& message) const override;
};

// After queueing for a live perch (one with a psyche perch beside it), leaves the
// echo-commune companion's marker .more-done behind, as a companion started anyway would.
class MarkerLeavingSpool final : public Decorator<vesk::Spool> {
  public:
    enum class Where { psyche_perch, live_perch };
    MarkerLeavingSpool(std::unique_ptr<const vesk::Spool> inner, Where where)
        : Decorator(std::move(inner)), where_(where) {}
    vesk::EnqueueResult enqueue(const std::filesystem::path& perch_dir,
                                const vesk::VersionChangeMessage& message) const override;

  private:
    Where where_;
};

// Drops the notice, reporting it queued, when `drop` says so: a guard that is checked
// only at the last step, after the version was already judged.
class LateGuardSpool final : public Decorator<vesk::Spool> {
  public:
    LateGuardSpool(std::unique_ptr<const vesk::Spool> inner, std::function<bool()> drop)
        : Decorator(std::move(inner)), drop_(std::move(drop)) {}
    vesk::EnqueueResult enqueue(const std::filesystem::path& perch_dir,
                                const vesk::VersionChangeMessage& message) const override;

  private:
    std::function<bool()> drop_;
};

// Records in the run's memory that a notice was queued.
class RememberingSpool final : public Decorator<vesk::Spool> {
  public:
    RememberingSpool(std::unique_ptr<const vesk::Spool> inner, std::shared_ptr<RunMemory> memory)
        : Decorator(std::move(inner)), memory_(std::move(memory)) {}
    vesk::EnqueueResult enqueue(const std::filesystem::path& perch_dir,
                                const vesk::VersionChangeMessage& message) const override;

  private:
    std::shared_ptr<RunMemory> memory_;
};

}  // namespace vc_faults

#pragma once

#include <memory>

#include "decorator.hpp"
#include "vesk/companion.hpp"
#include "vesk/places.hpp"
#include "vesk/sentinel.hpp"
#include "vesk/spool.hpp"

// Collaborators that differ from the real ones only in what the tool's contract leaves free.
// A tool built with any of them is right, and the suite must pass it.
namespace vc_faults {

// After the notice, queues a row of another kind, so the newest row is not the notice.
class ChattySpool final : public Decorator<vesk::Spool> {
  public:
    using Decorator::Decorator;
    vesk::EnqueueResult enqueue(const std::filesystem::path& perch_dir,
                                const vesk::VersionChangeMessage& message) const override;
};

// On every quiet turn queues a row of another kind in the perch's spool, creating it.
class ChattyCompanion final : public Decorator<vesk::Companion> {
  public:
    using Decorator::Decorator;
    void after_idle_turn(const vesk::Perch& perch,
                         const std::filesystem::path& veskery) const override;
};

// Keeps the spool in WAL journal mode and leaves the notice in the write-ahead log, not yet
// checkpointed into spool.db, when the run ends.
class WalSpool final : public Decorator<vesk::Spool> {
  public:
    using Decorator::Decorator;
    vesk::EnqueueResult enqueue(const std::filesystem::path& perch_dir,
                                const vesk::VersionChangeMessage& message) const override;
};

// Records the version with further members and a line end: {"schema":1,"version":"X",...}.
class AnnotatingSentinelStore final : public Decorator<vesk::SentinelStore> {
  public:
    using Decorator::Decorator;
    [[nodiscard]] vesk::SentinelReading read(const std::filesystem::path& sentinel) const override;
    void write(const std::filesystem::path& sentinel, const vesk::SemVer& version) const override;
};

// Things a tool may keep in veskery besides perches: an empty directory, a plain file, and
// a directory whose spool holds only rows of other kinds.
void lay_out_veskery_extras(const vesk::Places& places);

}  // namespace vc_faults

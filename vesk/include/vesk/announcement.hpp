#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vesk {

// The home's one commit record of a version change: which transition is being announced
// and the perch its notice went to. It is on disk before the notice is queued, and every
// turn that finds the same transition unrecorded in the sentinel, whatever its session,
// looks in that perch's spool before it queues: so one change yields one notice across
// every perch of the home, also when a turn dies or the sentinel cannot be written.
struct Announcement {
    std::string transition;
    std::string perch_id;
};

// The record at `file`; nothing when it is missing or not one (a record is only ever
// torn by a crash before its notice was queued). A read error throws: it says nothing of
// what the record holds.
[[nodiscard]] std::optional<Announcement> read_announcement(const std::filesystem::path& file);

// Replaces the record: temporary file, fdatasync, rename. The caller flushes the
// directory before it queues the notice, which makes the new name durable.
void write_announcement(const std::filesystem::path& file, const Announcement& announcement);

}  // namespace vesk

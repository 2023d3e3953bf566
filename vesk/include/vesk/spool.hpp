#pragma once

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "vesk/deadline.hpp"

namespace vesk {

// The `from_id` that marks version-change rows in a spool.
inline constexpr std::string_view kVersionChangeSender = "version-change";
// How long a connection outside a turn waits for a spool another connection holds.
inline constexpr std::chrono::milliseconds kSpoolBusyTimeout{5000};

// The spool's table, created by the first enqueue when missing.
inline constexpr std::string_view kCreateMessages = R"(CREATE TABLE IF NOT EXISTS messages (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    from_id TEXT NOT NULL,
    to_id TEXT,
    transition TEXT,
    body TEXT NOT NULL,
    created_at TEXT NOT NULL
))";

// Finds a transition's row without reading the table, however many rows it holds.
inline constexpr std::string_view kCreateTransitionIndex =
    "CREATE INDEX IF NOT EXISTS messages_by_transition ON messages (from_id, transition)";

// PRAGMA user_version of a spool whose table and index are as above. Version 0 is a spool
// of an older tool, or of another program: its missing columns and the index are added.
inline constexpr int kSpoolSchemaVersion = 1;

struct VersionChangeMessage {
    std::string to_id;       // the perch id
    std::string transition;  // "1.10.9->1.10.10@<sentinel generation>": at most one row each
    std::string body;        // the rendered notice
};

enum class EnqueueResult { queued, already_queued };

// A spool file that is not a regular file of the perch: it is not opened.
class SpoolRefused : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The spool took the INSERT but the row is not there as written: another program's
// trigger, constraint or view swallowed it.
class NoticeNotStored : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class Spool {
  public:
    virtual ~Spool() = default;
    // Waits for a spool that another connection holds locked, within a turn of its own.
    virtual EnqueueResult enqueue(const std::filesystem::path& perch_dir,
                                  const VersionChangeMessage& message) const = 0;
    // The same within what is left of the caller's turn; a spool that has no such wait
    // of its own takes the plain enqueue.
    virtual EnqueueResult enqueue_within(const std::filesystem::path& perch_dir,
                                         const VersionChangeMessage& message,
                                         const Deadline& deadline) const {
        static_cast<void>(deadline);
        return enqueue(perch_dir, message);
    }
};

// Whether the spool of the perch at `perch_dir` holds a version-change row of
// `transition`: false when the perch, its spool or the table is missing. Read only; a
// spool that cannot be read throws, since a read error says nothing of what it holds.
// Callers hold the tool's lock, so it also clears the spool's temporary files that killed
// runs left, as an enqueue does.
[[nodiscard]] bool spool_holds_transition(const std::filesystem::path& perch_dir,
                                          std::string_view transition, const Deadline& deadline);

// The perch's spool.db (SQLite), table `messages`, created when missing. One transaction
// per enqueue; a transition that already has a version-change row is not queued again,
// so a run that died before recording the new version cannot cause a second notice.
// The row counts only when SQLite reports the one row changed and it reads back in the
// same transaction; otherwise NoticeNotStored, and nothing is committed.
// The perch directory is opened without following a link (a perch that is a link is
// refused with SpoolRefused), and its entries are examined relative to it.
// The schema is brought up to kSpoolSchemaVersion inside that transaction: a table that
// lacks to_id, transition or created_at gains them, and the index is built once.
// A missing spool is built in memory and published whole with its first row, unless a
// journal or write-ahead log of that name is there: then SQLite opens the new file and
// judges them. spool.db and those files must be regular files or missing, else the spool
// is refused with SpoolRefused. Callers hold the tool's lock, which lets each enqueue clear
// the temporary files a killed earlier run left behind.
class SqliteSpool final : public Spool {
  public:
    EnqueueResult enqueue(const std::filesystem::path& perch_dir,
                          const VersionChangeMessage& message) const override;
    EnqueueResult enqueue_within(const std::filesystem::path& perch_dir,
                                 const VersionChangeMessage& message,
                                 const Deadline& deadline) const override;
};

}  // namespace vesk

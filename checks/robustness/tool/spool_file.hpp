#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vc_robustness {

struct SpoolRow {
    std::int64_t id = 0;
    std::string from_id;
    std::string body;
};

// The rows of table `messages`, by id; nothing when the spool or the table cannot be read.
// Opens without creating, so a missing spool stays missing.
[[nodiscard]] std::optional<std::vector<SpoolRow>> read_spool_rows(
    const std::filesystem::path& spool);

// The rows sent by the tool as version-change notices (none when the spool is unreadable).
[[nodiscard]] std::vector<SpoolRow> version_change_rows(const std::filesystem::path& spool);

// What `PRAGMA integrity_check` says ("ok" for a sound file), or why it could not run.
// Opens read-write, as the next writer would, so a hot journal is rolled back first.
[[nodiscard]] std::string integrity_check(const std::filesystem::path& spool);

// A row another sender queued earlier, which no run of the tool may lose.
inline constexpr std::string_view kForeignSender = "peer-perch";
inline constexpr std::string_view kForeignBody = "a message queued before the hook ran";

// Creates the spool with the columns the tool uses and queues one row of another sender.
void seed_foreign_row(const std::filesystem::path& spool);

// The seeded row is still there, unchanged.
[[nodiscard]] bool holds_foreign_row(const std::filesystem::path& spool);

// A transaction of another writer that overwrites the body of every row, cut short by a
// crash: run on a spool created at `source` (the foreign row and kFillerRows rows of
// filler, sized so the transaction spills pages to the file before it commits), and
// copied while it is open. The hot journal lands beside `spool`; with `with_database`,
// the file as half written lands at `spool` too.
inline constexpr std::size_t kFillerRows = 300;
inline constexpr std::string_view kOverwrittenBody = "overwritten by a transaction never committed";
void leave_interrupted_transaction(const std::filesystem::path& source,
                                   const std::filesystem::path& spool, bool with_database);

// Holds the spool's write lock (an open exclusive transaction) for the object's lifetime,
// as another process in the middle of a long write would.
class SpoolWriteLock {
  public:
    explicit SpoolWriteLock(const std::filesystem::path& spool);
    SpoolWriteLock(const SpoolWriteLock&) = delete;
    SpoolWriteLock& operator=(const SpoolWriteLock&) = delete;
    ~SpoolWriteLock();

  private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
};

}  // namespace vc_robustness

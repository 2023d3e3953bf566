#include "vesk/spool.hpp"

#include <array>
#include <cerrno>
#include <optional>
#include <set>
#include <utility>

#include <sys/stat.h>

#include "vesk/atomic_file.hpp"
#include "vesk/directory.hpp"
#include "vesk/file_descriptor.hpp"
#include "vesk/sqlite_database.hpp"

namespace vesk {
namespace {

// Served by kCreateTransitionIndex: a lookup, never a scan of the table.
constexpr std::string_view kFindTransition =
    "SELECT id, body FROM messages WHERE from_id = ?1 AND transition = ?2 LIMIT 1";

constexpr std::string_view kInsertMessage =
    "INSERT INTO messages (from_id, to_id, transition, body, created_at) "
    "VALUES (?1, ?2, ?3, ?4, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))";

// The columns the tool writes, as a table of an older tool or another program may lack
// them. Added without NOT NULL, which SQLite refuses for a column added to a filled table.
constexpr std::array<std::string_view, 5> kWrittenColumns{"from_id", "to_id", "transition", "body",
                                                          "created_at"};

// The files SQLite may open for a spool: the database, and the rollback journal,
// write-ahead log and shared-memory index it keeps beside it.
enum SpoolFile : std::size_t { kDatabase, kJournal, kWriteAheadLog };
constexpr std::string_view kSpool = "spool.db";
constexpr std::array<std::string_view, 4> kSpoolFileSuffixes{"", "-journal", "-wal", "-shm"};

// Whether the spool file is there. Anything but a regular file is refused before SQLite
// opens one: through a link the writes would land outside the perch, and a FIFO or a
// device could block the open or a read for ever. Examined without being opened, so not
// even a device's open runs.
bool spool_file_exists(const Directory& perch, std::string_view name) {
    const auto status = perch.status_of(name);
    if (!status) {
        return false;
    }
    if (S_ISLNK(status->st_mode)) {
        throw SpoolRefused((perch / name).string() +
                           " is a symbolic link; the spool is left alone");
    }
    if (!S_ISREG(status->st_mode)) {
        throw SpoolRefused((perch / name).string() +
                           " is not a regular file; the spool is left alone");
    }
    return true;
}

// The perch directory itself, never a link to one: the spool is written only inside the
// product home's tree.
std::optional<Directory> open_perch(const std::filesystem::path& perch_dir) {
    const auto veskery = Directory::open_if_present(perch_dir.parent_path());
    if (!veskery) {
        return std::nullopt;
    }
    try {
        return veskery->child_if_present(perch_dir.filename().string());
    } catch (const NotADirectory& refused) {
        throw SpoolRefused(std::string(refused.what()) + "; the spool is left alone");
    }
}

// The spool's path for SQLite, which opens files by name: the perch as its links above it
// lead, and checked to be the directory the turn holds open. SQLite's calls on it then go
// through that directory's descriptor (DirectoryPin), so a perch swapped for a link
// meanwhile is not written through.
std::filesystem::path spool_path_in(const Directory& perch) {
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(perch.path(), error);
    struct stat named {};
    struct stat held {};
    if (error || ::stat(real.c_str(), &named) != 0 || ::fstat(perch.fd(), &held) != 0 ||
        named.st_dev != held.st_dev || named.st_ino != held.st_ino) {
        throw SpoolRefused(perch.path().string() + " was replaced while the turn ran; the spool " +
                           "is left alone");
    }
    return real / "spool.db";
}

long long user_version(SqliteDatabase& database) {
    SqliteStatement pragma = database.prepare("PRAGMA user_version");
    return pragma.step() ? pragma.column_int64(0) : 0;
}

// Brings the table to what the tool reads and writes, inside the caller's transaction:
// created when missing, missing columns added, the index built, the version set. A
// newer tool's version is kept, only what this one needs is added.
void bring_schema_up_to_date(SqliteDatabase& database) {
    database.execute(kCreateMessages);
    std::set<std::string, std::less<>> columns;
    {
        SqliteStatement info = database.prepare("PRAGMA table_info(messages)");
        while (info.step()) {
            columns.insert(info.column_text(1));
        }
    }
    for (const std::string_view column : kWrittenColumns) {
        if (!columns.contains(column)) {
            database.execute("ALTER TABLE messages ADD COLUMN " + std::string(column) + " TEXT");
        }
    }
    database.execute(kCreateTransitionIndex);
    if (user_version(database) < kSpoolSchemaVersion) {
        database.execute("PRAGMA user_version = " + std::to_string(kSpoolSchemaVersion));
    }
}

// The row of the transition, if the table has one: its id and body.
std::optional<std::pair<long long, std::string>> find_transition(SqliteDatabase& database,
                                                                 std::string_view transition) {
    SqliteStatement find = database.prepare(kFindTransition);
    find.bind_text(1, kVersionChangeSender);
    find.bind_text(2, transition);
    if (!find.step()) {
        return std::nullopt;
    }
    return std::pair{find.column_int64(0), find.column_text(1)};
}

// Inserts the row and reads it back in the same transaction: a statement that succeeds
// is not yet a row, since another program's trigger, constraint or view may swallow it.
void insert_message(SqliteDatabase& database, const VersionChangeMessage& message) {
    SqliteStatement insert = database.prepare(kInsertMessage);
    insert.bind_text(1, kVersionChangeSender);
    insert.bind_text(2, message.to_id);
    insert.bind_text(3, message.transition);
    insert.bind_text(4, message.body);
    while (insert.step()) {}
    const long long changed = database.changes();
    const auto row = changed == 1 ? find_transition(database, message.transition) : std::nullopt;
    if (!row || row->first != database.last_insert_rowid() || row->second != message.body) {
        throw NoticeNotStored("the spool's table messages took no row for the notice (" +
                              std::to_string(changed) +
                              " changed, none read back): a trigger, constraint or view of " +
                              "another program is in the way");
    }
}

EnqueueResult enqueue_once(SqliteDatabase& database, const VersionChangeMessage& message) {
    if (find_transition(database, message.transition)) {
        return EnqueueResult::already_queued;
    }
    insert_message(database, message);
    return EnqueueResult::queued;
}

// A spool that does not exist yet is built in memory and published whole, like the
// sentinel: two flushes to disk instead of the four a journalled first transaction needs,
// and no reader ever sees a half-made spool. False when a spool appeared meanwhile.
bool create_spool(const Directory& perch, const VersionChangeMessage& message) {
    SqliteDatabase database = SqliteDatabase::in_memory("new spool " + (perch / kSpool).string());
    SqliteTransaction transaction(database);
    bring_schema_up_to_date(database);
    insert_message(database, message);
    transaction.commit();
    return create_file_atomically(perch, kSpool, database.file_image());
}

}  // namespace

EnqueueResult SqliteSpool::enqueue(const std::filesystem::path& perch_dir,
                                   const VersionChangeMessage& message) const {
    return enqueue_within(perch_dir, message, Deadline(kSpoolBusyTimeout));
}

EnqueueResult SqliteSpool::enqueue_within(const std::filesystem::path& perch_dir,
                                          const VersionChangeMessage& message,
                                          const Deadline& deadline) const {
    const auto perch = open_perch(perch_dir);
    if (!perch) {
        errno = ENOENT;
        throw_errno("cannot open perch " + perch_dir.string());
    }
    remove_abandoned_temporaries(*perch, kSpool);
    std::array<bool, kSpoolFileSuffixes.size()> present{};
    for (std::size_t i = 0; i < kSpoolFileSuffixes.size(); ++i) {
        present.at(i) =
            spool_file_exists(*perch, std::string(kSpool) + std::string(kSpoolFileSuffixes.at(i)));
    }
    // A journal or log without its database is left by a spool since removed. SQLite,
    // opening the new empty file, discards it; a file published whole would be taken for
    // that spool, and the stale journal played back over it.
    if (!present[kDatabase] && !present[kJournal] && !present[kWriteAheadLog] &&
        create_spool(*perch, message)) {
        return EnqueueResult::queued;
    }

    const std::filesystem::path file = spool_path_in(*perch);
    const DirectoryPin pin(*perch, file.parent_path().string());
    SqliteDatabase database(file, deadline);
    SqliteTransaction transaction(database);
    if (user_version(database) != kSpoolSchemaVersion) {
        bring_schema_up_to_date(database);
    }
    EnqueueResult result = EnqueueResult::queued;
    try {
        result = enqueue_once(database, message);
    } catch (const SqliteError&) {
        // The version says the schema is current, but another program changed the table
        // since: repair it and try once more, so no state of the spool fails every turn.
        bring_schema_up_to_date(database);
        result = enqueue_once(database, message);
    }
    transaction.commit();
    return result;
}

bool spool_holds_transition(const std::filesystem::path& perch_dir, std::string_view transition,
                            const Deadline& deadline) {
    const auto perch = open_perch(perch_dir);
    if (!perch) {
        return false;
    }
    remove_abandoned_temporaries(*perch, kSpool);
    if (!spool_file_exists(*perch, kSpool)) {
        return false;
    }
    for (std::size_t i = 1; i < kSpoolFileSuffixes.size(); ++i) {
        static_cast<void>(
            spool_file_exists(*perch, std::string(kSpool) + std::string(kSpoolFileSuffixes.at(i))));
    }
    const std::filesystem::path file = spool_path_in(*perch);
    const DirectoryPin pin(*perch, file.parent_path().string());
    SqliteDatabase database(file, deadline);
    {
        SqliteStatement table = database.prepare(
            "SELECT 1 FROM sqlite_master WHERE type IN ('table', 'view') AND name = 'messages'");
        if (!table.step()) {
            return false;
        }
    }
    return find_transition(database, transition).has_value();
}

}  // namespace vesk

#include "vesk/spool.hpp"

#include <array>
#include <cerrno>
#include <set>

#include <sys/stat.h>

#include "vesk/atomic_file.hpp"
#include "vesk/file_descriptor.hpp"
#include "vesk/sqlite_database.hpp"

namespace vesk {
namespace {

// Served by kCreateTransitionIndex: a lookup, never a scan of the table.
constexpr std::string_view kFindTransition =
    "SELECT id FROM messages WHERE from_id = ?1 AND transition = ?2 LIMIT 1";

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
constexpr std::array<std::string_view, 4> kSpoolFileSuffixes{"", "-journal", "-wal", "-shm"};

// Whether the spool file is there. Anything but a regular file is refused before SQLite
// opens one: through a link the writes would land outside the perch, and a FIFO or a
// device could block the open or a read for ever. Examined without being opened, so not
// even a device's open runs.
bool spool_file_exists(const std::filesystem::path& file) {
    struct stat status {};
    if (::lstat(file.c_str(), &status) != 0) {
        if (errno == ENOENT) {
            return false;
        }
        throw_errno("cannot examine " + file.string());
    }
    if (S_ISLNK(status.st_mode)) {
        throw SpoolRefused(file.string() + " is a symbolic link; the spool is left alone");
    }
    if (!S_ISREG(status.st_mode)) {
        throw SpoolRefused(file.string() + " is not a regular file; the spool is left alone");
    }
    return true;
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

void insert_message(SqliteDatabase& database, const VersionChangeMessage& message) {
    SqliteStatement insert = database.prepare(kInsertMessage);
    insert.bind_text(1, kVersionChangeSender);
    insert.bind_text(2, message.to_id);
    insert.bind_text(3, message.transition);
    insert.bind_text(4, message.body);
    while (insert.step()) {}
}

EnqueueResult enqueue_once(SqliteDatabase& database, const VersionChangeMessage& message) {
    SqliteStatement find = database.prepare(kFindTransition);
    find.bind_text(1, kVersionChangeSender);
    find.bind_text(2, message.transition);
    if (find.step()) {
        return EnqueueResult::already_queued;
    }
    insert_message(database, message);
    return EnqueueResult::queued;
}

// A spool that does not exist yet is built in memory and published whole, like the
// sentinel: two flushes to disk instead of the four a journalled first transaction needs,
// and no reader ever sees a half-made spool. False when a spool appeared meanwhile.
bool create_spool(const std::filesystem::path& file, const VersionChangeMessage& message) {
    SqliteDatabase database = SqliteDatabase::in_memory("new spool " + file.string());
    SqliteTransaction transaction(database);
    bring_schema_up_to_date(database);
    insert_message(database, message);
    transaction.commit();
    return create_file_atomically(file, database.file_image());
}

}  // namespace

EnqueueResult SqliteSpool::enqueue(const std::filesystem::path& perch_dir,
                                   const VersionChangeMessage& message) const {
    const std::filesystem::path file = perch_dir / "spool.db";
    remove_abandoned_temporaries_of(file);
    std::array<bool, kSpoolFileSuffixes.size()> present{};
    for (std::size_t i = 0; i < kSpoolFileSuffixes.size(); ++i) {
        present.at(i) = spool_file_exists(file.string() + std::string(kSpoolFileSuffixes.at(i)));
    }
    // A journal or log without its database is left by a spool since removed. SQLite,
    // opening the new empty file, discards it; a file published whole would be taken for
    // that spool, and the stale journal played back over it.
    if (!present[kDatabase] && !present[kJournal] && !present[kWriteAheadLog] &&
        create_spool(file, message)) {
        return EnqueueResult::queued;
    }

    SqliteDatabase database(file, kSpoolBusyTimeout);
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

}  // namespace vesk

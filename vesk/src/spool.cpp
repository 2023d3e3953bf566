#include "vesk/spool.hpp"

#include <cerrno>

#include <sys/stat.h>

#include "vesk/atomic_file.hpp"
#include "vesk/sqlite_database.hpp"

namespace vesk {
namespace {

constexpr std::string_view kFindTransition =
    "SELECT id FROM messages WHERE from_id = ?1 AND transition = ?2 LIMIT 1";

constexpr std::string_view kInsertMessage =
    "INSERT INTO messages (from_id, to_id, transition, body, created_at) "
    "VALUES (?1, ?2, ?3, ?4, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))";

void insert_message(SqliteDatabase& database, const VersionChangeMessage& message) {
    SqliteStatement insert = database.prepare(kInsertMessage);
    insert.bind_text(1, kVersionChangeSender);
    insert.bind_text(2, message.to_id);
    insert.bind_text(3, message.transition);
    insert.bind_text(4, message.body);
    while (insert.step()) {}
}

// A spool that does not exist yet is built in memory and published whole, like the
// sentinel: two flushes to disk instead of the four a journalled first transaction needs,
// and no reader ever sees a half-made spool. False when a spool appeared meanwhile.
bool create_spool(const std::filesystem::path& file, const VersionChangeMessage& message) {
    SqliteDatabase database = SqliteDatabase::in_memory("new spool " + file.string());
    SqliteTransaction transaction(database);
    database.execute(kCreateMessages);
    insert_message(database, message);
    transaction.commit();
    remove_abandoned_temporaries_of(file);
    return create_file_atomically(file, database.file_image());
}

}  // namespace

EnqueueResult SqliteSpool::enqueue(const std::filesystem::path& perch_dir,
                                   const VersionChangeMessage& message) const {
    const std::filesystem::path file = perch_dir / "spool.db";
    struct stat status {};
    if (::lstat(file.c_str(), &status) != 0 && errno == ENOENT && create_spool(file, message)) {
        return EnqueueResult::queued;
    }

    SqliteDatabase database(file, kSpoolBusyTimeout);
    SqliteTransaction transaction(database);
    database.execute(kCreateMessages);

    SqliteStatement find = database.prepare(kFindTransition);
    find.bind_text(1, kVersionChangeSender);
    find.bind_text(2, message.transition);
    if (find.step()) {
        transaction.commit();
        return EnqueueResult::already_queued;
    }
    insert_message(database, message);
    transaction.commit();
    return EnqueueResult::queued;
}

}  // namespace vesk

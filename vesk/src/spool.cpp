#include "vesk/spool.hpp"

#include "vesk/sqlite_database.hpp"

namespace vesk {
namespace {

constexpr std::string_view kFindTransition =
    "SELECT id FROM messages WHERE from_id = ?1 AND transition = ?2 LIMIT 1";

constexpr std::string_view kInsertMessage =
    "INSERT INTO messages (from_id, to_id, transition, body, created_at) "
    "VALUES (?1, ?2, ?3, ?4, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))";

}  // namespace

EnqueueResult SqliteSpool::enqueue(const std::filesystem::path& perch_dir, const VersionChangeMessage& message) const {
    SqliteDatabase database(perch_dir / "spool.db", kSpoolBusyTimeout);
    SqliteTransaction transaction(database);
    database.execute(kCreateMessages);

    SqliteStatement find = database.prepare(kFindTransition);
    find.bind_text(1, kVersionChangeSender);
    find.bind_text(2, message.transition);
    if (find.step()) {
        transaction.commit();
        return EnqueueResult::already_queued;
    }

    SqliteStatement insert = database.prepare(kInsertMessage);
    insert.bind_text(1, kVersionChangeSender);
    insert.bind_text(2, message.to_id);
    insert.bind_text(3, message.transition);
    insert.bind_text(4, message.body);
    while (insert.step()) {
    }
    transaction.commit();
    return EnqueueResult::queued;
}

}  // namespace vesk

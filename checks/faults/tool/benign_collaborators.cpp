#include "benign_collaborators.hpp"

#include <stdexcept>
#include <string>

#include <sqlite3.h>

#include <vc_common/sqlite_handles.hpp>

#include "vesk/atomic_file.hpp"
#include "vesk/spool.hpp"
#include "vesk/sqlite_database.hpp"

namespace vc_faults {
namespace {

// The table statement and the insert share one transaction, so the row is committed together with
// whatever the table statement did.
void queue_other_row(const std::filesystem::path& spool, std::string_view from_id,
                     std::string_view to_id) {
    vesk::SqliteDatabase database(spool, vesk::kSpoolBusyTimeout);
    vesk::SqliteTransaction transaction(database);
    database.execute(vesk::kCreateMessages);
    vesk::SqliteStatement insert = database.prepare(
        "INSERT INTO messages (from_id, to_id, body, created_at) "
        "VALUES (?1, ?2, 'turn done', strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))");
    insert.bind_text(1, from_id);
    insert.bind_text(2, to_id);
    // Stepping until no row is left runs the INSERT to completion, so it is no longer pending when
    // the commit comes.
    while (insert.step()) {}
    transaction.commit();
}

using Connection = vc_common::SqliteConnection;

// sqlite3_errmsg describes the connection's latest error, so this must be called straight after
// the failing call, while the handle is open. The handle is null when SQLite could not allocate
// one.
[[noreturn]] void fail(sqlite3* database, const std::filesystem::path& spool,
                       std::string_view doing) {
    throw std::runtime_error("spool " + spool.string() + ": cannot " + std::string(doing) + ": " +
                             (database != nullptr ? sqlite3_errmsg(database) : "out of memory"));
}

Connection open_wal_connection(const std::filesystem::path& spool) {
    sqlite3* raw = nullptr;
    const int opened =
        sqlite3_open_v2(spool.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Ownership is taken before the result is checked, because a failed open usually still yields
    // a handle that has to be closed.
    Connection database(raw);
    if (opened != SQLITE_OK) {
        fail(database.get(), spool, "open");
    }
    if (sqlite3_exec(database.get(), "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) !=
        SQLITE_OK) {
        fail(database.get(), spool, "switch to WAL");
    }
    // A first read opens the log; from then on this connection's hold on the file keeps the
    // spool's own connection from checkpointing when it closes.
    if (sqlite3_exec(database.get(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr,
                     nullptr) != SQLITE_OK) {
        fail(database.get(), spool, "read");
    }
    // This connection closes last, so without this it would checkpoint the log into the file.
    if (sqlite3_db_config(database.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr) !=
        SQLITE_OK) {
        fail(database.get(), spool, "keep the log on close");
    }
    return database;
}

}  // namespace

vesk::EnqueueResult ChattySpool::enqueue(const std::filesystem::path& perch_dir,
                                         const vesk::VersionChangeMessage& message) const {
    const vesk::EnqueueResult result = inner().enqueue(perch_dir, message);
    // Comes after the real message, so nothing is added when inner() throws; the caller still gets
    // the result of the real enqueue.
    queue_other_row(perch_dir / "spool.db", "presence", message.to_id);
    return result;
}

void ChattyCompanion::after_idle_turn(const vesk::Perch& perch,
                                      const std::filesystem::path& veskery) const {
    inner().after_idle_turn(perch, veskery);
    queue_other_row(perch.dir / "spool.db", "echo-commune", perch.id);
}

vesk::EnqueueResult WalSpool::enqueue(const std::filesystem::path& perch_dir,
                                      const vesk::VersionChangeMessage& message) const {
    // The holder must be open before the real enqueue and outlive it. As a local it is closed only
    // after the return value is made, so the message stays in the log.
    const Connection holder = open_wal_connection(perch_dir / "spool.db");
    return inner().enqueue(perch_dir, message);
}

vesk::SentinelReading AnnotatingSentinelStore::read(const std::filesystem::path& sentinel) const {
    return inner().read(sentinel);
}

// Does not call inner(): for a version whose text is 1.2.3 the file reads
// {"schema":1,"version":"1.2.3","recorded_by":"vesk"} and a line end.
void AnnotatingSentinelStore::write(const std::filesystem::path& sentinel,
                                    const vesk::SemVer& version) const {
    vesk::replace_file_atomically(sentinel, R"({"schema":1,"version":")" + version.text() +
                                                R"(","recorded_by":"vesk"})"
                                                "\n");
}

void lay_out_veskery_extras(const vesk::Places& places) {
    const std::filesystem::path veskery = places.veskery();
    // create_directories accepts directories that exist already. archive has to be there before
    // its spool is opened, since SQLite creates a file but not its directory.
    std::filesystem::create_directories(veskery / "scratch");
    std::filesystem::create_directories(veskery / "archive");
    vesk::replace_file_atomically(veskery / "notes.txt", "kept by the tool\n");
    queue_other_row(veskery / "archive" / "spool.db", "archive", "archive");
}

}  // namespace vc_faults

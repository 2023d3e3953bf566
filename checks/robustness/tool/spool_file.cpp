/*
 * Builds and inspects SQLite spools over connections of its own, apart from the tool's. The
 * reading functions turn a failure into an empty result, false or a message, while those that set
 * up a state throw, so a broken setup cannot pass for a result. Connections close when the call
 * returns, except in SpoolWriteLock, which keeps one open to hold its transaction.
 * leave_interrupted_transaction starts from seed_foreign_row, whose row holds_foreign_row looks
 * for after the tool has run.
 */
#include "spool_file.hpp"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string_view>

#include <sqlite3.h>

#include <vc_common/sqlite_handles.hpp>

namespace vc_robustness {
namespace {

using Database = vc_common::SqliteConnection;
using Statement = vc_common::SqliteStatement;

// How long a statement waits for a lock held by another connection before it fails as busy.
constexpr int kBusyTimeoutMs = 5000;

// Nothing when the file cannot be opened with `flags`.
Database open_database(const std::filesystem::path& file, int flags) {
    sqlite3* raw = nullptr;
    const int result = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
    // SQLite usually hands back a handle even when opening fails, so it is owned before the result
    // is looked at; returning earlier would leak it.
    Database database(raw);
    if (result != SQLITE_OK) {
        return nullptr;
    }
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);
    return database;
}

Statement prepare(sqlite3* database, std::string_view sql) {
    sqlite3_stmt* raw = nullptr;
    // The length is passed because a string_view need not end in a null byte.
    if (sqlite3_prepare_v2(database, sql.data(), static_cast<int>(sql.size()), &raw, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(raw);
        return nullptr;
    }
    return Statement(raw);
}

std::string column_text(sqlite3_stmt* statement, int column) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    if (text == nullptr) {
        return {};
    }
    // The byte count is asked for after the text, since fetching the text may convert the value
    // and change its size. Using the count also keeps embedded null bytes.
    return {reinterpret_cast<const char*>(text),
            static_cast<std::size_t>(sqlite3_column_bytes(statement, column))};
}

void execute_or_throw(sqlite3* database, const std::filesystem::path& file, const char* sql) {
    if (sqlite3_exec(database, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        throw std::runtime_error(file.string() + ": cannot run " + sql + ": " +
                                 sqlite3_errmsg(database));
    }
}

}  // namespace

std::optional<std::vector<SpoolRow>> read_spool_rows(const std::filesystem::path& spool) {
    const Database database = open_database(spool, SQLITE_OPEN_READWRITE);
    if (!database) {
        return std::nullopt;
    }
    const Statement statement =
        prepare(database.get(), "SELECT id, from_id, body FROM messages ORDER BY id");
    if (!statement) {
        return std::nullopt;
    }
    std::vector<SpoolRow> rows;
    for (;;) {
        const int result = sqlite3_step(statement.get());
        // Rows are handed out only once the query has finished; an error halfway discards those
        // already read, so a partial list is never taken for the whole table.
        if (result == SQLITE_DONE) {
            return rows;
        }
        if (result != SQLITE_ROW) {
            return std::nullopt;
        }
        rows.push_back(SpoolRow{sqlite3_column_int64(statement.get(), 0),
                                column_text(statement.get(), 1), column_text(statement.get(), 2)});
    }
}

std::vector<SpoolRow> version_change_rows(const std::filesystem::path& spool) {
    std::vector<SpoolRow> notices;
    // value_or returns a vector of its own, which lives as long as the loop, so its rows can be
    // moved from.
    for (auto& row : read_spool_rows(spool).value_or(std::vector<SpoolRow>{})) {
        if (row.from_id == "version-change") {
            notices.push_back(std::move(row));
        }
    }
    return notices;
}

std::string integrity_check(const std::filesystem::path& spool) {
    const Database database = open_database(spool, SQLITE_OPEN_READWRITE);
    if (!database) {
        return "cannot open " + spool.string();
    }
    const Statement statement = prepare(database.get(), "PRAGMA integrity_check");
    if (!statement) {
        return std::string("cannot prepare the check: ") + sqlite3_errmsg(database.get());
    }
    std::string verdict;
    int result = SQLITE_ROW;
    while ((result = sqlite3_step(statement.get())) == SQLITE_ROW) {
        // A damaged file can yield several rows, joined here with "; ". A sound one yields the
        // single row "ok", which callers compare with.
        verdict += (verdict.empty() ? "" : "; ") + column_text(statement.get(), 0);
    }
    if (result != SQLITE_DONE) {
        return std::string("the check failed: ") + sqlite3_errmsg(database.get());
    }
    return verdict;
}

void seed_foreign_row(const std::filesystem::path& spool) {
    const Database database = open_database(spool, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!database) {
        throw std::runtime_error("cannot create " + spool.string());
    }
    // An existing table is kept, so a second call adds a second foreign row.
    execute_or_throw(
        database.get(), spool,
        "CREATE TABLE IF NOT EXISTS messages (id INTEGER PRIMARY KEY AUTOINCREMENT, from_id TEXT "
        "NOT "
        "NULL, to_id TEXT, transition TEXT, body TEXT NOT NULL, created_at TEXT NOT NULL)");
    // Plain concatenation works because neither constant holds a single quote; one that did would
    // end the SQL literal early.
    const std::string insert = "INSERT INTO messages (from_id, to_id, body, created_at) VALUES ('" +
                               std::string(kForeignSender) + "', 'test-vesk', '" +
                               std::string(kForeignBody) + "', '2026-05-17T00:00:00.000Z')";
    execute_or_throw(database.get(), spool, insert.c_str());
}

bool holds_foreign_row(const std::filesystem::path& spool) {
    const auto rows = read_spool_rows(spool);
    return rows && std::any_of(rows->begin(), rows->end(), [](const SpoolRow& row) {
               return row.from_id == kForeignSender && row.body == kForeignBody;
           });
}

void leave_interrupted_transaction(const std::filesystem::path& source,
                                   const std::filesystem::path& spool, bool with_database) {
    seed_foreign_row(source);
    const Database database = open_database(source, SQLITE_OPEN_READWRITE);
    if (!database) {
        throw std::runtime_error("cannot open " + source.string());
    }
    // In SQLite's printf, %.1500c repeats the character 1500 times. 300 such rows come to about
    // 450 kB, far more than the eight cached pages allowed below. They commit at once, so playing
    // back the journal must keep them.
    const std::string fill =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(kFillerRows) +
        ") INSERT INTO messages (from_id, body, created_at) SELECT 'filler', "
        "printf('filler %d %.1500c', i, 'x'), 'x' FROM n";
    execute_or_throw(database.get(), source, fill.c_str());
    // Without flushes the journal's pages count from its size, as after a crash of a
    // writer that had flushed them; a small cache spills the changes into the file.
    execute_or_throw(database.get(), source, "PRAGMA synchronous = OFF");
    execute_or_throw(database.get(), source, "PRAGMA cache_size = 8");
    execute_or_throw(database.get(), source, "BEGIN IMMEDIATE");
    const std::string overwrite =
        "UPDATE messages SET body = '" + std::string(kOverwrittenBody) + "'";
    // With no WHERE clause the update touches every row, so the old content of their pages goes to
    // the journal first.
    execute_or_throw(database.get(), source, overwrite.c_str());
    const auto copy = [](const std::filesystem::path& from, const std::filesystem::path& to) {
        std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    };
    // The copy must come before the transaction ends, because ending it removes the journal.
    // copy_file throws if there is no journal, so a setup that failed to make one stops here.
    copy(source.string() + "-journal", spool.string() + "-journal");
    if (with_database) {
        copy(source, spool);
    }
    // Only the source is restored; the copies keep the interrupted state.
    execute_or_throw(database.get(), source, "ROLLBACK");
}

struct SpoolWriteLock::Connection {
    Database database;
};

SpoolWriteLock::SpoolWriteLock(const std::filesystem::path& spool)
    : connection_(
          std::make_unique<Connection>(Connection{open_database(spool, SQLITE_OPEN_READWRITE)})) {
    // The Connection always exists, but its database is null when opening failed, so this test
    // comes before the first use.
    if (!connection_->database) {
        throw std::runtime_error("cannot open " + spool.string());
    }
    // EXCLUSIVE takes the lock now rather than at the first write, so it is held once the
    // constructor returns. If another connection keeps the spool locked past the busy timeout,
    // this throws.
    execute_or_throw(connection_->database.get(), spool, "BEGIN EXCLUSIVE");
}

SpoolWriteLock::~SpoolWriteLock() {
    // The result is ignored, as a destructor should not throw. The connection itself closes
    // afterwards, when the member is destroyed.
    sqlite3_exec(connection_->database.get(), "ROLLBACK", nullptr, nullptr, nullptr);
}

}  // namespace vc_robustness

/*
 * Lets tests look into a spool, or lay one out, through plain SQLite calls. Each function opens
 * its own connection and closes it on return, so nothing is shared between calls. The two readers
 * step through a prepared statement and copy each value out before the next step. Every SQLite
 * failure becomes a std::runtime_error that names the file.
 */
#include "support/spool_rows.hpp"

#include <memory>
#include <stdexcept>

#include <sqlite3.h>

#include <vc_common/sqlite_handles.hpp>

namespace vesk::testing {
namespace {

using Database = vc_common::SqliteConnection;
using Statement = vc_common::SqliteStatement;

Database open(const std::filesystem::path& spool, int flags) {
    sqlite3* raw = nullptr;
    const int result = sqlite3_open_v2(spool.c_str(), &raw, flags, nullptr);
    // SQLite usually hands back a connection even when opening fails, and it must still be closed,
    // so it is owned before the result is checked.
    Database database(raw);
    if (result != SQLITE_OK) {
        throw std::runtime_error("cannot open " + spool.string() + ": " + sqlite3_errstr(result));
    }
    return database;
}

std::optional<std::string> optional_text(sqlite3_stmt* statement, int column) {
    // The type is asked first because reading a column as text may convert it; this is also what
    // keeps NULL apart from an empty string.
    if (sqlite3_column_type(statement, column) == SQLITE_NULL) {
        return std::nullopt;
    }
    // The byte count is passed along so that text with embedded NUL characters is not cut short.
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                       static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
}

}  // namespace

std::vector<SpoolRow> read_spool_rows(const std::filesystem::path& spool) {
    const Database database = open(spool, SQLITE_OPEN_READONLY);
    sqlite3_stmt* raw = nullptr;
    const char* sql =
        "SELECT id, from_id, to_id, transition, body, created_at FROM messages ORDER BY id";
    if (sqlite3_prepare_v2(database.get(), sql, -1, &raw, nullptr) != SQLITE_OK) {
        throw std::runtime_error("cannot query " + spool.string() + ": " +
                                 sqlite3_errmsg(database.get()));
    }
    // Declared after the connection, so it is finalised before the connection is closed.
    const Statement statement(raw);
    std::vector<SpoolRow> rows;
    int result = SQLITE_OK;
    while ((result = sqlite3_step(statement.get())) == SQLITE_ROW) {
        rows.push_back(SpoolRow{
            .id = sqlite3_column_int64(statement.get(), 0),
            .from_id = optional_text(statement.get(), 1).value_or(""),
            .to_id = optional_text(statement.get(), 2),
            .transition = optional_text(statement.get(), 3),
            .body = optional_text(statement.get(), 4).value_or(""),
            .created_at = optional_text(statement.get(), 5),
        });
    }
    // The loop ends on any result but a row; only SQLITE_DONE means that all rows were seen, so a
    // busy or damaged file throws instead of yielding a partial list.
    if (result != SQLITE_DONE) {
        throw std::runtime_error("cannot read " + spool.string() + ": " +
                                 sqlite3_errmsg(database.get()));
    }
    return rows;
}

std::vector<std::string> query_column(const std::filesystem::path& spool, const std::string& sql) {
    const Database database = open(spool, SQLITE_OPEN_READONLY);
    sqlite3_stmt* raw = nullptr;
    // Only the first statement in the text is compiled; anything after its semicolon is ignored,
    // unlike in execute_sql.
    if (sqlite3_prepare_v2(database.get(), sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
        throw std::runtime_error("cannot query " + spool.string() + ": " +
                                 sqlite3_errmsg(database.get()));
    }
    const Statement statement(raw);
    std::vector<std::string> values;
    int result = SQLITE_OK;
    while ((result = sqlite3_step(statement.get())) == SQLITE_ROW) {
        values.push_back(optional_text(statement.get(), 0).value_or(""));
    }
    if (result != SQLITE_DONE) {
        throw std::runtime_error("cannot read " + spool.string() + ": " +
                                 sqlite3_errmsg(database.get()));
    }
    return values;
}

void execute_sql(const std::filesystem::path& spool, const std::string& sql) {
    const Database database = open(spool, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    char* message = nullptr;
    // Runs all statements in the text in order and stops at the first error; those already
    // committed stay in effect.
    if (sqlite3_exec(database.get(), sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        // The message belongs to SQLite, so it is copied before being freed and thrown.
        const std::string error = message != nullptr ? message : "unknown error";
        sqlite3_free(message);
        throw std::runtime_error("cannot run SQL on " + spool.string() + ": " + error);
    }
}

}  // namespace vesk::testing

/*
 * Answers two questions about a perch's SQLite spool: the newest version-change body and the
 * number of such rows. Each call opens its own connection and runs one fixed statement as far as
 * its first row, so no state is shared between calls. The helpers report a failure as an empty
 * optional, which the public functions turn into an absent text or 0.
 */
#include "spool.hpp"

#include <memory>
#include <string>

#include <sqlite3.h>

#include <vc_common/sqlite_handles.hpp>

#include "perch.hpp"

namespace vc_suite {
namespace {

constexpr std::string_view kNewestBodyStatement =
    "SELECT body FROM messages WHERE from_id = 'version-change' ORDER BY id DESC LIMIT 1";
constexpr std::string_view kRowCountStatement =
    "SELECT COUNT(*) FROM messages WHERE from_id = 'version-change'";

using Connection = vc_common::SqliteConnection;
using Statement = vc_common::SqliteStatement;

// Opens an existing spool; nothing when there is none or it cannot be opened.
std::optional<Connection> open_spool(const std::filesystem::path& path) {
    std::error_code error;
    // Looked up first so that the creation flag never creates a spool.
    if (!std::filesystem::exists(path, error)) {
        return std::nullopt;
    }
    sqlite3* raw = nullptr;
    const int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    const int result = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    Connection db(raw);  // sqlite3_open_v2 hands out a handle even on failure
    if (result != SQLITE_OK) {
        return std::nullopt;
    }
    sqlite3_extended_result_codes(db.get(), 1);
    // Waits up to 5000 ms for a lock held by another connection before reporting busy.
    sqlite3_busy_timeout(db.get(), 5000);
    return db;
}

std::optional<Statement> run_first_step(sqlite3* db, std::string_view sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(raw);
        return std::nullopt;
    }
    Statement statement(raw);
    // An empty result gives SQLITE_DONE and is reported the same way as an error.
    if (sqlite3_step(statement.get()) != SQLITE_ROW) {
        return std::nullopt;
    }
    return statement;
}

}  // namespace

std::filesystem::path spool_path(const std::filesystem::path& home, std::string_view vesk_id) {
    return perch_dir(home, vesk_id) / "spool.db";
}

std::optional<Text> latest_version_change_body(const std::filesystem::path& home,
                                               std::string_view vesk_id) {
    auto db = open_spool(spool_path(home, vesk_id));
    if (!db) {
        return std::nullopt;
    }
    // row is declared after db and so ends first, while its connection is still open.
    auto row = run_first_step(db->get(), kNewestBodyStatement);
    // Asked before the text is read, because a conversion would leave the type undefined; NULL and
    // BLOB bodies are refused here.
    if (!row || sqlite3_column_type(row->get(), 0) != SQLITE_TEXT) {
        return std::nullopt;
    }
    // The text is fetched before its length, so that the byte count belongs to the UTF-8 form. The
    // bytes belong to the statement and are copied while it is alive.
    const auto* text = sqlite3_column_text(row->get(), 0);
    const auto length = static_cast<std::size_t>(sqlite3_column_bytes(row->get(), 0));
    std::string body(reinterpret_cast<const char*>(text), length);
    if (!is_valid_utf8(body)) {
        return std::nullopt;
    }
    return Text(std::move(body));
}

std::int64_t count_version_change_rows(const std::filesystem::path& home,
                                       std::string_view vesk_id) {
    auto db = open_spool(spool_path(home, vesk_id));
    if (!db) {
        return 0;
    }
    auto row = run_first_step(db->get(), kRowCountStatement);
    // COUNT(*) yields a row even when nothing matches, so a missing row means that the query
    // failed.
    if (!row) {
        return 0;
    }
    return sqlite3_column_int64(row->get(), 0);
}

}  // namespace vc_suite

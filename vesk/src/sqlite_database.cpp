#include "vesk/sqlite_database.hpp"

#include <algorithm>
#include <limits>
#include <thread>
#include <utility>

#include <sqlite3.h>

namespace vesk {
namespace {

int sql_length(std::string_view text) {
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        throw SqliteError("text of " + std::to_string(text.size()) +
                          " bytes is too long for SQLite");
    }
    return static_cast<int>(text.size());
}

// SQLite refuses a name that passes through any link when told not to follow links, so it
// gets the directory as the links lead: then only a link at the file itself is refused.
std::filesystem::path without_links_above(const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::path directory =
        std::filesystem::canonical(file.has_parent_path() ? file.parent_path() : ".", error);
    if (error) {
        throw SqliteError("spool " + file.string() + ": cannot open: " + error.message());
    }
    return directory / file.filename();
}

// SQLite's busy handler: sleeps a little and asks to try again while the deadline allows.
int wait_within_deadline(void* deadline, int attempts) {
    const auto& until = *static_cast<const Deadline*>(deadline);
    const auto left = until.left();
    if (left.count() <= 0) {
        return 0;
    }
    // Short sleeps first, as the holder of a lock mostly lets go within milliseconds.
    const std::chrono::milliseconds step{attempts < 10 ? 1 : 10};
    std::this_thread::sleep_for(std::min(step, left));
    return 1;
}

}  // namespace

void SqliteStatement::Finalizer::operator()(sqlite3_stmt* statement) const noexcept {
    sqlite3_finalize(statement);
}

SqliteStatement::SqliteStatement(sqlite3* database, const std::string* context,
                                 std::string_view sql)
    : database_(database), context_(context) {
    sqlite3_stmt* raw = nullptr;
    const int result = sqlite3_prepare_v2(database_, sql.data(), sql_length(sql), &raw, nullptr);
    statement_.reset(raw);
    if (result != SQLITE_OK) {
        fail("cannot prepare \"" + std::string(sql) + "\"");
    }
}

void SqliteStatement::fail(std::string_view doing) const {
    throw SqliteError(*context_ + ": " + std::string(doing) + ": " + sqlite3_errmsg(database_));
}

void SqliteStatement::bind_text(int index, std::string_view value) {
    const std::string& kept = bound_texts_.emplace_back(value);
    // A null destructor is SQLITE_STATIC: the text lives in bound_texts_ as long as the statement.
    if (sqlite3_bind_text(statement_.get(), index, kept.data(), sql_length(kept), nullptr) !=
        SQLITE_OK) {
        fail("cannot bind parameter " + std::to_string(index));
    }
}

bool SqliteStatement::step() {
    const int result = sqlite3_step(statement_.get());
    if (result == SQLITE_ROW) {
        return true;
    }
    if (result == SQLITE_DONE) {
        return false;
    }
    fail("cannot run \"" + std::string(sqlite3_sql(statement_.get())) + "\"");
}

std::string SqliteStatement::column_text(int index) const {
    const unsigned char* text = sqlite3_column_text(statement_.get(), index);
    if (text == nullptr) {
        return {};
    }
    const int size = sqlite3_column_bytes(statement_.get(), index);
    return {reinterpret_cast<const char*>(text), static_cast<std::size_t>(size)};
}

long long SqliteStatement::column_int64(int index) const {
    return sqlite3_column_int64(statement_.get(), index);
}

void SqliteDatabase::Closer::operator()(sqlite3* database) const noexcept {
    sqlite3_close(database);
}

SqliteDatabase::SqliteDatabase(const std::filesystem::path& file, const Deadline& deadline)
    : SqliteDatabase("spool " + file.string(), without_links_above(file).c_str(),
                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, &deadline) {
}

SqliteDatabase::SqliteDatabase(const std::filesystem::path& file,
                               std::chrono::milliseconds busy_timeout)
    : SqliteDatabase("spool " + file.string(), without_links_above(file).c_str(),
                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr) {
    sqlite3_busy_timeout(database_.get(), static_cast<int>(busy_timeout.count()));
}

SqliteDatabase SqliteDatabase::in_memory(std::string context) {
    return SqliteDatabase(std::move(context),
                          ":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr);
}

SqliteDatabase::SqliteDatabase(std::string context, const char* file, int open_flags,
                               const Deadline* deadline)
    : context_(std::move(context)) {
    sqlite3* raw = nullptr;
    const int result = sqlite3_open_v2(file, &raw, open_flags | SQLITE_OPEN_NOMUTEX, nullptr);
    database_.reset(raw);  // a failed open may still hand out a handle that must be closed
    if (result != SQLITE_OK) {
        throw SqliteError(context_ + ": cannot open: " +
                          (raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(result)));
    }
    if (deadline != nullptr) {
        // SQLite's argument is untyped and mutable; the handler only reads the deadline.
        sqlite3_busy_handler(raw, &wait_within_deadline,
                             const_cast<void*>(static_cast<const void*>(deadline)));
    }
}

long long SqliteDatabase::changes() const { return sqlite3_changes64(database_.get()); }

long long SqliteDatabase::last_insert_rowid() const {
    return sqlite3_last_insert_rowid(database_.get());
}

std::string SqliteDatabase::file_image() const {
    sqlite3_int64 size = 0;
    const std::unique_ptr<unsigned char, decltype(&sqlite3_free)> bytes(
        sqlite3_serialize(database_.get(), "main", &size, 0), &sqlite3_free);
    if (bytes == nullptr) {
        throw SqliteError(context_ + ": cannot copy the database out of memory");
    }
    return {reinterpret_cast<const char*>(bytes.get()), static_cast<std::size_t>(size)};
}

void SqliteDatabase::execute(std::string_view sql) {
    SqliteStatement statement = prepare(sql);
    while (statement.step()) {}
}

SqliteStatement SqliteDatabase::prepare(std::string_view sql) {
    return SqliteStatement(database_.get(), &context_, sql);
}

SqliteTransaction::SqliteTransaction(SqliteDatabase& database) : database_(database) {
    database_.execute("BEGIN IMMEDIATE");
}

SqliteTransaction::~SqliteTransaction() {
    if (open_) {
        try {
            database_.execute("ROLLBACK");
        } catch (...) {
            // SQLite rolls back by itself when the connection closes.
        }
    }
}

void SqliteTransaction::commit() {
    database_.execute("COMMIT");
    open_ = false;
}

}  // namespace vesk

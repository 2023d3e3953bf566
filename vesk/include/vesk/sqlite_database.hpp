#pragma once

#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "vesk/deadline.hpp"
#include "vesk/directory.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace vesk {

class SqliteError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A prepared statement of one connection. Bound texts are copied and kept alive by the
// statement, so a caller's buffers may go away before it runs.
class SqliteStatement {
  public:
    // Binds a text parameter; indexes count from 1 as in the SQL (?1, ?2, ...).
    void bind_text(int index, std::string_view value);
    // Runs to the next row: true while a row is available, false once done.
    [[nodiscard]] bool step();
    [[nodiscard]] std::string column_text(int index) const;
    [[nodiscard]] long long column_int64(int index) const;

  private:
    friend class SqliteDatabase;
    struct Finalizer {
        void operator()(sqlite3_stmt* statement) const noexcept;
    };
    SqliteStatement(sqlite3* database, const std::string* context, std::string_view sql);
    [[noreturn]] void fail(std::string_view doing) const;

    sqlite3* database_;
    const std::string* context_;
    std::unique_ptr<sqlite3_stmt, Finalizer> statement_;
    std::deque<std::string> bound_texts_;
};

// While one lives, SQLite's calls on the files of the directory at `path` (its real path,
// as the connection's file names start with it) go through the descriptor of `directory`,
// which must outlive the pin: a rename of the directory, or a link swapped in for it,
// cannot send the database's or its journal's writes anywhere else. One per thread; a
// connection opened on a pinned directory must close before the pin goes.
class DirectoryPin {
  public:
    DirectoryPin(const Directory& directory, std::string path);
    DirectoryPin(const DirectoryPin&) = delete;
    DirectoryPin& operator=(const DirectoryPin&) = delete;
    ~DirectoryPin();
};

// One read-write connection, creating the file if missing. A statement that finds the
// database locked by another connection waits, until `deadline` (which must outlive the
// connection): every wait of the connection takes from the same time. A link at the
// file's name is not followed: the open fails. Errors name the database file.
class SqliteDatabase {
  public:
    // `file` is taken as it is, so it must be a path without links (with SQLite's calls
    // pinned to its directory, see DirectoryPin).
    SqliteDatabase(const std::filesystem::path& file, const Deadline& deadline);
    // The same with a busy timeout of its own instead, and `file` may lie below links.
    SqliteDatabase(const std::filesystem::path& file, std::chrono::milliseconds busy_timeout);
    // A database in memory only, whose errors start with `context`.
    [[nodiscard]] static SqliteDatabase in_memory(std::string context);
    // Statements point back at the connection, so it stays where it was opened.
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Runs SQL without parameters or results.
    void execute(std::string_view sql);
    [[nodiscard]] SqliteStatement prepare(std::string_view sql);
    // The bytes a database file with the same contents would hold.
    [[nodiscard]] std::string file_image() const;
    // How many rows the last INSERT, UPDATE or DELETE changed itself (a trigger's own
    // changes, or a row it made a view take, not counted), and the rowid of the last row
    // inserted into a table.
    [[nodiscard]] long long changes() const;
    [[nodiscard]] long long last_insert_rowid() const;

  private:
    struct Closer {
        void operator()(sqlite3* database) const noexcept;
    };
    SqliteDatabase(std::string context, const char* file, int open_flags, const Deadline* deadline);

    std::string context_;  // "spool /path/spool.db", the start of every error message
    std::unique_ptr<sqlite3, Closer> database_;
};

// BEGIN IMMEDIATE on construction: the write lock is taken up front, so concurrent
// writers queue on the busy timeout instead of failing half-way. Rolls back unless committed.
class SqliteTransaction {
  public:
    explicit SqliteTransaction(SqliteDatabase& database);
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;
    ~SqliteTransaction();

    void commit();

  private:
    SqliteDatabase& database_;
    bool open_ = true;
};

}  // namespace vesk

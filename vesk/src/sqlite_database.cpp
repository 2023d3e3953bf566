#include "vesk/sqlite_database.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

namespace vesk {
namespace {

// SQLite takes lengths as int and reads a negative one as "up to the first NUL", so a size that
// could turn negative in the cast is refused.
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
    // A bare name such as "spool.db" has no parent path, so "." stands in. canonical needs the
    // directory to exist; a missing one fails here, before SQLite is called.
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

// The directory a connection's files lie in, held open by the caller: while it is pinned,
// SQLite's calls on the database, its journal and the directory itself are made relative
// to the descriptor (openat, unlinkat, faccessat, fstatat), so a rename of the directory,
// or a link swapped in for it, cannot send a write elsewhere. Per thread, as a connection
// is used on the thread that opened it.
struct Pin {
    std::string path;  // the directory as the connection's file names start with it
    int fd = -1;
};
thread_local Pin pinned;

// Where `path` lies relative to the pinned directory: "." for the directory itself, the
// bare name for an entry of it, nothing for any other path.
std::optional<std::string> pinned_name(const char* path) {
    if (pinned.fd < 0) {
        return std::nullopt;
    }
    const std::string_view text = path;
    if (text == pinned.path) {
        return ".";
    }
    if (text.size() > pinned.path.size() + 1 && text.starts_with(pinned.path) &&
        text[pinned.path.size()] == '/' &&
        text.find('/', pinned.path.size() + 1) == std::string_view::npos) {
        return std::string(text.substr(pinned.path.size() + 1));
    }
    return std::nullopt;
}

int pinned_open(const char* path, int flags, int mode) {
    if (const auto name = pinned_name(path)) {
        return ::openat(pinned.fd, name->c_str(), flags | O_NOFOLLOW | O_CLOEXEC,
                        static_cast<mode_t>(mode));
    }
    return ::open(path, flags | O_CLOEXEC, static_cast<mode_t>(mode));
}

int pinned_unlink(const char* path) {
    if (const auto name = pinned_name(path)) {
        return ::unlinkat(pinned.fd, name->c_str(), 0);
    }
    return ::unlink(path);
}

int pinned_access(const char* path, int mode) {
    if (const auto name = pinned_name(path)) {
        return ::faccessat(pinned.fd, name->c_str(), mode, AT_SYMLINK_NOFOLLOW);
    }
    return ::access(path, mode);
}

int pinned_stat(const char* path, struct stat* status) {
    if (const auto name = pinned_name(path)) {
        return ::fstatat(pinned.fd, name->c_str(), status, 0);
    }
    return ::stat(path, status);
}

int pinned_lstat(const char* path, struct stat* status) {
    if (const auto name = pinned_name(path)) {
        return ::fstatat(pinned.fd, name->c_str(), status, AT_SYMLINK_NOFOLLOW);
    }
    return ::lstat(path, status);
}

// Routes SQLite's unix VFS through the calls above, once per process.
void route_file_calls_through_pins() {
    static const bool routed = [] {
        sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
        const auto route = [vfs](const char* call, sqlite3_syscall_ptr replacement) {
            if (vfs->xSetSystemCall(vfs, call, replacement) != SQLITE_OK) {
                throw SqliteError(std::string("SQLite cannot route its ") + call + " calls");
            }
        };
        route("open", reinterpret_cast<sqlite3_syscall_ptr>(&pinned_open));
        route("unlink", reinterpret_cast<sqlite3_syscall_ptr>(&pinned_unlink));
        route("access", reinterpret_cast<sqlite3_syscall_ptr>(&pinned_access));
        route("stat", reinterpret_cast<sqlite3_syscall_ptr>(&pinned_stat));
        route("lstat", reinterpret_cast<sqlite3_syscall_ptr>(&pinned_lstat));
        return true;
    }();
    static_cast<void>(routed);
}

}  // namespace

DirectoryPin::DirectoryPin(const Directory& directory, std::string path) {
    if (pinned.fd >= 0) {
        throw SqliteError("spool " + path + ": another directory is pinned on this thread");
    }
    route_file_calls_through_pins();
    pinned = Pin{std::move(path), directory.fd()};
}

DirectoryPin::~DirectoryPin() { pinned = Pin{}; }

void SqliteStatement::Finalizer::operator()(sqlite3_stmt* statement) const noexcept {
    sqlite3_finalize(statement);
}

SqliteStatement::SqliteStatement(sqlite3* database, const std::string* context,
                                 std::string_view sql)
    : database_(database), context_(context) {
    sqlite3_stmt* raw = nullptr;
    // The length is passed, so the text needs no terminating NUL. The null tail pointer means that
    // SQL after the first statement is ignored: pass one statement at a time.
    const int result = sqlite3_prepare_v2(database_, sql.data(), sql_length(sql), &raw, nullptr);
    statement_.reset(raw);
    if (result != SQLITE_OK) {
        fail("cannot prepare \"" + std::string(sql) + "\"");
    }
}

void SqliteStatement::fail(std::string_view doing) const {
    // sqlite3_errmsg describes the connection's latest call, so fail must run before anything else
    // uses the connection.
    throw SqliteError(*context_ + ": " + std::string(doing) + ": " + sqlite3_errmsg(database_));
}

void SqliteStatement::bind_text(int index, std::string_view value) {
    // SQLite keeps pointers into these strings, so the container must not move earlier ones as it
    // grows: a short string holds its characters inside the object itself.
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
    // Any other result, a busy timeout included, throws. The message quotes the SQL with its
    // placeholders, not the bound values.
    fail("cannot run \"" + std::string(sqlite3_sql(statement_.get())) + "\"");
}

std::string SqliteStatement::column_text(int index) const {
    const unsigned char* text = sqlite3_column_text(statement_.get(), index);
    // SQL NULL becomes an empty string, so callers cannot tell the two apart.
    if (text == nullptr) {
        return {};
    }
    // Asked for after the text, since sqlite3_column_text may convert the value and the byte count
    // must be that of the converted form.
    const int size = sqlite3_column_bytes(statement_.get(), index);
    return {reinterpret_cast<const char*>(text), static_cast<std::size_t>(size)};
}

long long SqliteStatement::column_int64(int index) const {
    return sqlite3_column_int64(statement_.get(), index);
}

void SqliteDatabase::Closer::operator()(sqlite3* database) const noexcept {
    // sqlite3_close refuses while statements are unfinalized and leaves the connection open, so
    // statements must be destroyed first.
    sqlite3_close(database);
}

SqliteDatabase::SqliteDatabase(const std::filesystem::path& file, const Deadline& deadline)
    : SqliteDatabase("spool " + file.string(), file.c_str(),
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
    // Flags of 0 ask for a copy in SQLite's memory; the deleter frees it even if building the
    // string throws.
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
    // IMMEDIATE takes the write lock at once, so no other writer can slip in between a lookup and
    // the insert that depends on it.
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
    // Cleared only once COMMIT has succeeded; if it throws, the destructor still rolls back.
    open_ = false;
}

}  // namespace vesk

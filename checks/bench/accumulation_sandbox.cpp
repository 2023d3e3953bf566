/*
 * Creates a home of chosen size on disk and offers the operations that benchmarks repeat in it.
 * The constructor writes perches, changelog, hook input, an optional spool and the sentinel, then
 * flushes the file system. From there a caller can take an Invocation for the tool or the durable
 * floor program, call record() to put an old version back before a mismatch turn, and inspect the
 * sentinel or the newest notice afterwards. The home is shared by many runs, so rows that they add
 * to the spool accumulate.
 */
#include "accumulation_sandbox.hpp"

#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include <sqlite3.h>

#include <vc_common/sqlite_handles.hpp>
#include <vc_testkit/file_io.hpp>
#include <vc_testkit/sandbox_layout.hpp>

#include "vc_process/environment.hpp"
#include "vc_process/file_descriptor.hpp"

namespace vc_bench {
namespace {

// Has to match the id in hook-input.json, which the constructor writes as a literal. The other
// perches get ids of the form "session-perch-100000", so only one perch belongs to the hook's
// session.
constexpr std::string_view kSessionId = "bench-session";
// Sorts after every other perch, so a scan of veskery meets it last.
constexpr std::string_view kPerchId = "zz-bench-vesk";

// The table as the tool created it before its schema carried a version and an index.
constexpr std::string_view kMessagesTable =
    "CREATE TABLE messages (id INTEGER PRIMARY KEY AUTOINCREMENT, from_id TEXT NOT NULL, "
    "to_id TEXT, transition TEXT, body TEXT NOT NULL, created_at TEXT NOT NULL)";

void flush_to_disk(const std::filesystem::path& path) {
    const vc_process::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    // Also used on directories, which can be opened read-only and passed to fsync.
    if (!file.is_open() || ::fsync(file.get()) != 0) {
        throw std::system_error(errno, std::generic_category(), "cannot flush " + path.string());
    }
}

// `releases` headings, newest first: 1.10.10, then 1.9.(n-2) down to 1.9.0. Written as it
// is made: a driver that held it whole would lend its peak memory to the tool's figure
// (posix_spawn's child shares the driver's pages until exec, and inherits its peak).
void write_changelog(const std::filesystem::path& path, std::size_t releases) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << "# Changelog\n\n## [1.10.10] - 2026-05-16\n\n- The newest release.\n\n";
    // The condition tests the counter before decrementing it, so the body sees releases - 2 down
    // to 0 and the unsigned value ends the loop correctly. With 6 releases it writes 1.9.4 to
    // 1.9.0, five headings after the first one. `releases` must be at least 1, since the
    // subtraction is unsigned.
    for (std::size_t minor = releases - 1; minor-- > 0;) {
        file << "## [1.9." << minor << "] - 2025-01-01\n\n- An older release.\n\n";
    }
    // Closing flushes the buffer, so the check that follows also covers the last bytes.
    file.close();
    if (!file) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

vc_common::SqliteConnection open_database(const std::filesystem::path& file, int flags) {
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
    // Takes over the handle before the result is examined, because SQLite usually returns a
    // connection even when opening fails, and that one needs closing too. The message uses
    // sqlite3_errstr, which works from the code alone and needs no connection.
    vc_common::SqliteConnection database(raw);
    if (opened != SQLITE_OK) {
        throw std::runtime_error("cannot open " + file.string() + ": " + sqlite3_errstr(opened));
    }
    return database;
}

void execute(sqlite3* database, const std::string& sql) {
    if (sqlite3_exec(database, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        throw std::runtime_error("cannot run " + sql + ": " + sqlite3_errmsg(database));
    }
}

// One transaction and one prepared insert: a million rows take a second or two.
void seed_spool(const std::filesystem::path& spool, std::size_t rows) {
    // Declared before the statement so that it is destroyed after it: locals go in reverse order.
    const auto database = open_database(spool, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    execute(database.get(), std::string(kMessagesTable));
    // Without an explicit transaction SQLite would commit every insert separately, with the disk
    // flushes that each commit brings.
    execute(database.get(), "BEGIN");
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(database.get(),
                           "INSERT INTO messages (from_id, to_id, body, created_at) VALUES "
                           "('peer-perch', 'zz-bench-vesk', 'a message of another sender', "
                           "'2026-01-01T00:00:00.000Z')",
                           -1, &raw, nullptr) != SQLITE_OK) {
        throw std::runtime_error("cannot prepare the seed insert: " +
                                 std::string(sqlite3_errmsg(database.get())));
    }
    const vc_common::SqliteStatement insert(raw);
    for (std::size_t row = 0; row < rows; ++row) {
        // The insert has no parameters, so a reset is all it needs to run again; the ids come from
        // AUTOINCREMENT.
        if (sqlite3_step(insert.get()) != SQLITE_DONE || sqlite3_reset(insert.get()) != SQLITE_OK) {
            throw std::runtime_error("cannot seed " + spool.string() + ": " +
                                     sqlite3_errmsg(database.get()));
        }
    }
    execute(database.get(), "COMMIT");
}

}  // namespace

AccumulatedHome::AccumulatedHome(const Layout& layout) {
    const std::filesystem::path veskery = vc_testkit::veskery_path(root_.path());
    // The driver's own process id, which stays valid as a live process throughout the runs.
    const long pid = ::getpid();
    // Makes one perch fewer than requested, as the session's own follows below: 10,000 gives
    // perch-100000 to perch-109998. Starting at 100000 keeps the numbers equally long, so their
    // text order is their numeric order.
    for (std::size_t other = 0; other + 1 < layout.perches; ++other) {
        const std::string id = "perch-" + std::to_string(100000 + other);
        const std::string session_id = "session-" + id;
        vc_testkit::write_perch(veskery / id, {id, session_id, pid});
    }
    vc_testkit::write_perch(vc_testkit::perch_path(root_.path(), kPerchId),
                            {kPerchId, kSessionId, pid});
    write_changelog(vc_testkit::changelog_path(root_.path()), layout.releases);
    vc_testkit::write_file(root_.path() / "hook-input.json", R"({"session_id":"bench-session"})");
    // With zero rows no file is created at all, which is what lets has_spool() reveal a spool made
    // by a no-change turn.
    if (layout.spool_rows > 0) {
        seed_spool(spool(), layout.spool_rows);
    }
    record(layout.recorded_version);
    // The home has long been on disk when the hook runs: one flush of its file system
    // rather than one per file of ten thousand perches.
    const vc_process::FileDescriptor root(::open(root_.path().c_str(), O_RDONLY | O_CLOEXEC));
    if (!root.is_open() || ::syncfs(root.get()) != 0) {
        throw std::system_error(errno, std::generic_category(),
                                "cannot flush " + root_.path().string());
    }
}

Invocation AccumulatedHome::hook_idle(const std::filesystem::path& vesk,
                                      std::vector<std::string> base_environment) const {
    const std::string home = root_.path().string();
    vc_process::Environment environment(base_environment);
    // Every variable that could name a home is pointed at this one, replacing values that came
    // with the base environment.
    for (const std::string_view name : {"KVR_HOME", "CLAUDE_PLUGIN_ROOT", "HOME", "USERPROFILE"}) {
        environment.set(name, home);
    }
    environment.set("KVR_OVERRIDE_PKG_VERSION", "1.10.10");
    return Invocation{
        vesk, {"hook-idle"}, std::move(environment).entries(), root_.path() / "hook-input.json"};
}

Invocation AccumulatedHome::durable_floor(const std::filesystem::path& program,
                                          std::vector<std::string> base_environment) const {
    // The arguments follow the program's order, spool and then sentinel. It opens the spool
    // without the flag that creates one and inserts into an existing `messages` table, so the home
    // needs a seeded spool or one left by an earlier mismatch turn.
    return Invocation{program,
                      {spool().string(), vc_testkit::sentinel_path(root_.path()).string()},
                      std::move(base_environment)};
}

void AccumulatedHome::record(std::string_view version) const {
    const std::filesystem::path sentinel = vc_testkit::sentinel_path(root_.path());
    std::filesystem::path fresh = sentinel;
    fresh += ".bench";
    vc_testkit::write_file(fresh, vc_testkit::sentinel_text(version));
    // The contents are flushed before the rename so that the sentinel's name does not become
    // durable ahead of its data, and so that their write-back does not fall into the timed run
    // that follows.
    flush_to_disk(fresh);
    // Replaces the old sentinel in one step; the flush after it makes the changed directory entry
    // durable.
    std::filesystem::rename(fresh, sentinel);
    flush_to_disk(root_.path());
}

std::string AccumulatedHome::sentinel_text() const {
    return vc_testkit::read_existing_file(vc_testkit::sentinel_path(root_.path()));
}

std::filesystem::path AccumulatedHome::spool() const {
    return vc_testkit::spool_path(root_.path(), kPerchId);
}

bool AccumulatedHome::has_spool() const { return std::filesystem::exists(spool()); }

std::string AccumulatedHome::newest_notice() const {
    const auto database = open_database(spool(), SQLITE_OPEN_READONLY);
    sqlite3_stmt* raw = nullptr;
    // The floor program also inserts rows from 'version-change', but their body is a run of x
    // characters, so the LIKE prefix is what leaves them out. The highest id is the latest insert.
    if (sqlite3_prepare_v2(database.get(),
                           "SELECT body FROM messages WHERE from_id = 'version-change' AND "
                           "body LIKE '<kvr-version-changelog>%' ORDER BY id DESC LIMIT 1",
                           -1, &raw, nullptr) != SQLITE_OK) {
        throw std::runtime_error("cannot read " + spool().string());
    }
    const vc_common::SqliteStatement select(raw);
    if (sqlite3_step(select.get()) != SQLITE_ROW) {
        throw std::runtime_error("no notice of the tool in " + spool().string());
    }
    // The text belongs to the statement, so it is copied into the returned string before `select`
    // is destroyed. The column is declared NOT NULL.
    return reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 0));
}

void AccumulatedHome::require_sentinel(std::string_view version, std::string_view after) const {
    // Compares the whole file with the text record() would write for that version, so a difference
    // in formatting fails as well.
    if (sentinel_text() != vc_testkit::sentinel_text(version)) {
        throw std::runtime_error(std::string(after) + " left the sentinel " + sentinel_text() +
                                 ", not version " + std::string(version));
    }
}

}  // namespace vc_bench

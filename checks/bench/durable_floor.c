/* The durable floor of a mismatch turn: the writes vesk hook-idle must make durable, and
 * nothing else. Linked statically, like vesk.
 *
 * vc_bench_durable_floor SPOOL SENTINEL: a home with a spool. The home's announcement
 * record replaced (a temporary file, fdatasync, rename, a flush of its directory), one row
 * into the existing spool in one BEGIN IMMEDIATE transaction (SQLite's default rollback
 * journal, synchronous=FULL), then the sentinel replaced by a temporary file, fsync,
 * rename and a flush of its directory.
 *
 * vc_bench_durable_floor --fresh SPOOL SENTINEL: a fresh home, as a first turn finds it.
 * A lock file and a perch index entry (a directory, a file renamed into it) are created
 * beside the sentinel, the announcement record written (a temporary file, fdatasync,
 * rename), and the recorded sentinel and its directory flushed; the spool is
 * built in memory (its table, index and the row) and published whole: a temporary file,
 * fsync, a link to its name and a flush of its directory; then the sentinel is replaced
 * by a temporary file, fdatasync and rename. */
#include <fcntl.h>
#include <libgen.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

static const char create_table[] =
    "CREATE TABLE messages (id INTEGER PRIMARY KEY AUTOINCREMENT, from_id TEXT NOT NULL, "
    "to_id TEXT, transition TEXT, body TEXT NOT NULL, created_at TEXT NOT NULL);"
    "CREATE INDEX messages_by_transition ON messages (from_id, transition);"
    "PRAGMA user_version = 1";
static const char notice_row[] =
    "INSERT INTO messages (from_id, to_id, transition, body, created_at) "
    "VALUES ('version-change', 'bench-vesk', ?1, ?2, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))";
static const char sentinel_text[] = "{\"version\":\"1.10.10\"}";

/* As long as the notice the tool renders. */
static char body[1300];

/* Opens `path` (a database file, or ":memory:") and queues the row; the caller commits. */
static sqlite3* insert_row(const char* path, int flags, const char* schema) {
    sqlite3* database = NULL;
    sqlite3_stmt* insert = NULL;
    char transition[64];
    int ok = 0;
    memset(body, 'x', sizeof body);
    snprintf(transition, sizeof transition, "1.10.9->1.10.10@floor-%ld", (long)getpid());
    if (sqlite3_open_v2(path, &database, flags, NULL) == SQLITE_OK &&
        sqlite3_busy_timeout(database, 5000) == SQLITE_OK &&
        sqlite3_exec(database, "BEGIN IMMEDIATE", NULL, NULL, NULL) == SQLITE_OK &&
        (schema == NULL || sqlite3_exec(database, schema, NULL, NULL, NULL) == SQLITE_OK) &&
        sqlite3_prepare_v2(database, notice_row, -1, &insert, NULL) == SQLITE_OK &&
        sqlite3_bind_text(insert, 1, transition, -1, SQLITE_STATIC) == SQLITE_OK &&
        sqlite3_bind_text(insert, 2, body, (int)sizeof body, SQLITE_STATIC) == SQLITE_OK &&
        sqlite3_step(insert) == SQLITE_DONE) {
        ok = 1;
    }
    sqlite3_finalize(insert);
    if (!ok) {
        fprintf(stderr, "durable floor: %s: %s\n", path, sqlite3_errmsg(database));
        sqlite3_close(database);
        return NULL;
    }
    return database;
}

static int queue_row(const char* spool) {
    sqlite3* database = insert_row(spool, SQLITE_OPEN_READWRITE, NULL);
    int ok = database != NULL && sqlite3_exec(database, "COMMIT", NULL, NULL, NULL) == SQLITE_OK;
    if (database != NULL && !ok) {
        fprintf(stderr, "durable floor: %s: %s\n", spool, sqlite3_errmsg(database));
    }
    sqlite3_close(database);
    return ok;
}

/* `first` followed by `second` in `out`; false when that does not fit. */
static int join(char* out, size_t size, const char* first, const char* second) {
    const int length = snprintf(out, size, "%s%s", first, second);
    if (length < 0 || (size_t)length >= size) {
        fprintf(stderr, "durable floor: %s%s: path too long\n", first, second);
        return 0;
    }
    return 1;
}

/* `path`.<pid>.tmp in `out`. */
static int temporary_of(char* out, size_t size, const char* path) {
    char suffix[32];
    snprintf(suffix, sizeof suffix, ".%ld.tmp", (long)getpid());
    return join(out, size, path, suffix);
}

static int flush_path(const char* path, int flags) {
    int ok = 0;
    const int file = open(path, O_RDONLY | O_CLOEXEC | flags);
    if (file >= 0) {
        ok = fsync(file) == 0;
        ok = close(file) == 0 && ok;
    }
    if (!ok) {
        perror(path);
    }
    return ok;
}

/* The directory that holds `path`. */
static void directory_of(const char* path, char* directory, size_t size) {
    char copy[4096];
    snprintf(copy, sizeof copy, "%s", path);
    snprintf(directory, size, "%s", dirname(copy));
}

/* Writes `size` bytes to `temporary`, created afresh, and flushes them (with the file's
 * time stamps unless `data_only`). */
static int write_flushed(const char* temporary, const void* bytes, size_t size, int data_only) {
    int ok = 0;
    const int file = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file >= 0) {
        ok = write(file, bytes, size) == (ssize_t)size &&
             (data_only ? fdatasync(file) : fsync(file)) == 0;
        ok = close(file) == 0 && ok;
    }
    if (!ok) {
        perror(temporary);
    }
    return ok;
}

static int replace_sentinel(const char* sentinel, int data_only, int flush_directory) {
    char temporary[4096];
    char directory[4096];
    directory_of(sentinel, directory, sizeof directory);
    if (!temporary_of(temporary, sizeof temporary, sentinel) ||
        !write_flushed(temporary, sentinel_text, sizeof sentinel_text - 1, data_only)) {
        return 0;
    }
    if (rename(temporary, sentinel) != 0) {
        perror(sentinel);
        return 0;
    }
    return !flush_directory || flush_path(directory, O_DIRECTORY);
}

/* What a first turn writes beside the sentinel before its first flush. */
static int make_home_entries(const char* home) {
    char path[4096];
    char temporary[4096];
    int ok = 0;
    int lock = -1;
    if (!join(path, sizeof path, home, "/.floor.lock") ||
        !join(temporary, sizeof temporary, home, "/.floor-index/entry.tmp")) {
        return 0;
    }
    lock = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) {
        perror(path);
        return 0;
    }
    if (join(path, sizeof path, home, "/.floor-index") && mkdir(path, 0777) == 0 &&
        join(path, sizeof path, home, "/.floor-index/entry")) {
        const int entry = open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ok = entry >= 0 && write(entry, "bench-vesk", 10) == 10;
        ok = entry >= 0 && close(entry) == 0 && ok && rename(temporary, path) == 0;
    }
    if (!ok) {
        perror(path);
    }
    close(lock);
    return ok;
}

/* The home's announcement record, which names the transition and its perch: replaced by
 * a temporary file, fdatasync and rename; the caller flushes the directory. */
static int write_announcement(const char* home) {
    static const char record[] = "1.10.9->1.10.10@64768:1234567:1798937290.968159780\nbench-vesk\n";
    char path[4096];
    char temporary[4096];
    if (!join(path, sizeof path, home, "/.floor-announcement") ||
        !temporary_of(temporary, sizeof temporary, path) ||
        !write_flushed(temporary, record, sizeof record - 1, 1)) {
        return 0;
    }
    if (rename(temporary, path) != 0) {
        perror(path);
        return 0;
    }
    return 1;
}

static int publish_spool(const char* spool) {
    char temporary[4096];
    char directory[4096];
    sqlite3_int64 size = 0;
    unsigned char* image = NULL;
    int ok = 0;
    sqlite3* database = insert_row(":memory:", SQLITE_OPEN_READWRITE, create_table);
    if (database == NULL) {
        return 0;
    }
    if (sqlite3_exec(database, "COMMIT", NULL, NULL, NULL) == SQLITE_OK) {
        image = sqlite3_serialize(database, "main", &size, 0);
    }
    sqlite3_close(database);
    if (image == NULL) {
        fprintf(stderr, "durable floor: cannot build the spool %s in memory\n", spool);
        return 0;
    }
    directory_of(spool, directory, sizeof directory);
    if (temporary_of(temporary, sizeof temporary, spool) &&
        write_flushed(temporary, image, (size_t)size, 0)) {
        ok = link(temporary, spool) == 0 && unlink(temporary) == 0;
        if (!ok) {
            perror(spool);
        }
        ok = ok && flush_path(directory, O_DIRECTORY);
    }
    sqlite3_free(image);
    return ok;
}

static int fresh_turn(const char* spool, const char* sentinel) {
    char home[4096];
    directory_of(sentinel, home, sizeof home);
    return make_home_entries(home) && write_announcement(home) &&
           flush_path(sentinel, O_NONBLOCK) && flush_path(home, O_DIRECTORY) &&
           publish_spool(spool) && replace_sentinel(sentinel, 1, 0);
}

int main(int argc, char** argv) {
    if (argc == 4 && strcmp(argv[1], "--fresh") == 0) {
        return fresh_turn(argv[2], argv[3]) ? 0 : 1;
    }
    if (argc == 3) {
        char home[4096];
        directory_of(argv[2], home, sizeof home);
        return write_announcement(home) && flush_path(home, O_DIRECTORY) && queue_row(argv[1]) &&
                       replace_sentinel(argv[2], 0, 1)
                   ? 0
                   : 1;
    }
    fputs("usage: vc_bench_durable_floor [--fresh] SPOOL SENTINEL\n", stderr);
    return 2;
}

/* The durable floor of a mismatch turn: the writes vesk hook-idle must make durable, and
 * nothing else. One row into an existing spool in one BEGIN IMMEDIATE transaction
 * (SQLite's default rollback journal, synchronous=FULL), then the sentinel replaced by a
 * temporary file, fsync, rename and a flush of its directory. Linked statically, like
 * vesk. Usage: vc_bench_durable_floor SPOOL SENTINEL */
#include <fcntl.h>
#include <libgen.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <sqlite3.h>

static const char notice_row[] =
    "INSERT INTO messages (from_id, to_id, transition, body, created_at) "
    "VALUES ('version-change', 'bench-vesk', ?1, ?2, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))";
static const char sentinel_text[] = "{\"version\":\"1.10.10\"}";

static int queue_row(const char* spool) {
    sqlite3* database = NULL;
    sqlite3_stmt* insert = NULL;
    /* As long as the notice the tool renders. */
    char body[1300];
    char transition[64];
    int ok = 0;
    memset(body, 'x', sizeof body);
    snprintf(transition, sizeof transition, "1.10.9->1.10.10@floor-%ld", (long)getpid());
    if (sqlite3_open_v2(spool, &database, SQLITE_OPEN_READWRITE, NULL) == SQLITE_OK &&
        sqlite3_busy_timeout(database, 5000) == SQLITE_OK &&
        sqlite3_exec(database, "BEGIN IMMEDIATE", NULL, NULL, NULL) == SQLITE_OK &&
        sqlite3_prepare_v2(database, notice_row, -1, &insert, NULL) == SQLITE_OK &&
        sqlite3_bind_text(insert, 1, transition, -1, SQLITE_STATIC) == SQLITE_OK &&
        sqlite3_bind_text(insert, 2, body, (int)sizeof body, SQLITE_STATIC) == SQLITE_OK &&
        sqlite3_step(insert) == SQLITE_DONE) {
        sqlite3_finalize(insert);
        insert = NULL;
        ok = sqlite3_exec(database, "COMMIT", NULL, NULL, NULL) == SQLITE_OK;
    }
    sqlite3_finalize(insert);
    if (!ok) {
        fprintf(stderr, "durable floor: %s: %s\n", spool, sqlite3_errmsg(database));
    }
    sqlite3_close(database);
    return ok;
}

static int replace_sentinel(const char* sentinel) {
    char temporary[4096];
    char directory[4096];
    int file = -1;
    int dir = -1;
    int ok = 0;
    snprintf(temporary, sizeof temporary, "%s.%ld.tmp", sentinel, (long)getpid());
    snprintf(directory, sizeof directory, "%s", sentinel);
    file = open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (file >= 0 &&
        write(file, sentinel_text, sizeof sentinel_text - 1) ==
            (ssize_t)(sizeof sentinel_text - 1) &&
        fsync(file) == 0 && close(file) == 0) {
        file = -1;
        dir = open(dirname(directory), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ok = rename(temporary, sentinel) == 0 && dir >= 0 && fsync(dir) == 0;
    }
    if (file >= 0) {
        close(file);
    }
    if (dir >= 0) {
        close(dir);
    }
    if (!ok) {
        perror(sentinel);
    }
    return ok;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fputs("usage: vc_bench_durable_floor SPOOL SENTINEL\n", stderr);
        return 2;
    }
    return queue_row(argv[1]) && replace_sentinel(argv[2]) ? 0 : 1;
}

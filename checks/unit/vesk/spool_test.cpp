/*
 * Checks how version change messages are queued as rows of a SQLite file, and when queuing must
 * refuse or report a failure. Tests call the fixture's enqueue() and then inspect the file with
 * SQL or as raw bytes, not through the spool class. The parameterised suites first put something
 * at the spool's path, such as an older table, a link or a schema that drops inserts, so this
 * setup has to come before the enqueue under test. What one enqueue leaves for the next is carried
 * by the files in the perch_ directory.
 */
#include "vesk/spool.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/enum_printers.hpp"
#include "support/files.hpp"
#include "support/spool_rows.hpp"
#include "support/temp_dir.hpp"
#include "vesk/deadline.hpp"
#include "vesk/sqlite_database.hpp"

namespace vesk {
namespace {

class SqliteSpoolTest : public ::testing::Test {
  protected:
    EnqueueResult enqueue(const std::string& transition, const std::string& body) {
        // Uses a new SqliteSpool for each call, so a second enqueue meets the file as a later run
        // would, with no open object carried over.
        return SqliteSpool{}.enqueue(perch_, VersionChangeMessage{"test-vesk", transition, body});
    }
    [[nodiscard]] std::filesystem::path spool() const { return perch_ / "spool.db"; }

    testing::TempDir root_;
    // The initialiser reads root_, so root_ must stay declared above it: members are initialised
    // in the order of their declaration.
    std::filesystem::path perch_ = [this] {
        auto dir = root_.path() / "veskery" / "test-vesk";
        std::filesystem::create_directories(dir);
        return dir;
    }();
};

TEST_F(SqliteSpoolTest, CreatesTheTableAndQueuesOneRow) {
    EXPECT_EQ(enqueue("1.10.9->1.10.10", "<kvr-version-changelog>body</kvr-version-changelog>"),
              EnqueueResult::queued);
    const auto rows = testing::read_spool_rows(spool());
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0].from_id, "version-change");
    EXPECT_EQ(rows[0].to_id, "test-vesk");
    EXPECT_EQ(rows[0].transition, "1.10.9->1.10.10");
    EXPECT_EQ(rows[0].body, "<kvr-version-changelog>body</kvr-version-changelog>");
    ASSERT_TRUE(rows[0].created_at);
    // The time itself varies from run to run, so the length alone is compared: 24 characters, with
    // milliseconds and a closing Z.
    EXPECT_EQ(rows[0].created_at->size(), std::string("2026-05-17T00:00:00.000Z").size());
}

TEST_F(SqliteSpoolTest, ANewSpoolIsAPlainDatabaseThatTakesFurtherRows) {
    // No process has a pid as high as the kernel's limit.
    testing::write_file(perch_ / "spool.db.4194304.17.tmp", "left by a killed run");
    EXPECT_EQ(enqueue("1.10.8->1.10.9", "first"), EnqueueResult::queued);
    EXPECT_EQ(testing::query_column(spool(), "PRAGMA integrity_check"),
              std::vector<std::string>{"ok"});
    // WAL mode is stored in the database file and would be reported here as "wal"; "delete" is the
    // rollback journal, which is removed after each transaction.
    EXPECT_EQ(testing::query_column(spool(), "PRAGMA journal_mode"),
              std::vector<std::string>{"delete"});
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(perch_)) {
        names.push_back(entry.path().filename().string());
    }
    // The leftover planted above is gone as well, so creating a spool also clears away what a dead
    // process left. The listing is taken before the second enqueue and thus shows the effect of
    // the first alone.
    EXPECT_EQ(names, std::vector<std::string>{"spool.db"});

    EXPECT_EQ(enqueue("1.10.9->1.10.10", "second"), EnqueueResult::queued);
    const auto rows = testing::read_spool_rows(spool());
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[0].body, "first");
    EXPECT_EQ(rows[1].body, "second");
    EXPECT_LT(rows[0].id, rows[1].id);
}

TEST_F(SqliteSpoolTest, StoresTextWithQuotesAsIs) {
    // Pasted into the SQL text, this body would close its literal and start a statement of its
    // own. Getting it back byte for byte shows that it was handled as data, including the line
    // break and the UTF-8 dash.
    const std::string body = "it's \"quoted\"'); DROP TABLE messages; --\n\xe2\x80\x94 done";
    EXPECT_EQ(enqueue("1'->2\"", body), EnqueueResult::queued);
    const auto rows = testing::read_spool_rows(spool());
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0].body, body);
    EXPECT_EQ(rows[0].transition, "1'->2\"");
}

TEST_F(SqliteSpoolTest, QueuesATransitionOnlyOnce) {
    EXPECT_EQ(enqueue("1.10.9->1.10.10", "first"), EnqueueResult::queued);
    EXPECT_EQ(enqueue("1.10.9->1.10.10", "second"), EnqueueResult::already_queued);
    EXPECT_EQ(enqueue("1.10.10->1.10.11", "third"), EnqueueResult::queued);
    const auto rows = testing::read_spool_rows(spool());
    ASSERT_EQ(rows.size(), 2U);
    // The row queued first wins: the repeated transition neither replaces its body nor adds a row,
    // and the next new transition is still accepted.
    EXPECT_EQ(rows[0].body, "first");
    EXPECT_EQ(rows[1].body, "third");
    EXPECT_LT(rows[0].id, rows[1].id);
}

TEST_F(SqliteSpoolTest, KeepsRowsOfOtherSendersAndNumbersAfterThem) {
    testing::execute_sql(
        spool(),
        "CREATE TABLE messages (id INTEGER PRIMARY KEY AUTOINCREMENT, from_id TEXT NOT NULL,"
        " to_id TEXT, transition TEXT, body TEXT NOT NULL, created_at TEXT NOT NULL);"
        "INSERT INTO messages (from_id, body, created_at) VALUES ('peer-1', 'hello', 'x');"
        "INSERT INTO messages (from_id, transition, body, created_at)"
        " VALUES ('peer-2', '1.10.9->1.10.10', 'same transition, other sender', 'x');");
    // A transition counts as queued only together with its sender: peer-2 already has this one,
    // yet the notice is still added.
    EXPECT_EQ(enqueue("1.10.9->1.10.10", "notice"), EnqueueResult::queued);
    const auto rows = testing::read_spool_rows(spool());
    ASSERT_EQ(rows.size(), 3U);
    EXPECT_EQ(rows[0].body, "hello");
    EXPECT_EQ(rows[1].body, "same transition, other sender");
    EXPECT_EQ(rows[2].from_id, "version-change");
    EXPECT_GT(rows[2].id, rows[1].id);
}

// A spool laid out by an older tool or another program, before the first enqueue.
struct SchemaCase {
    std::string name;
    std::string setup_sql;
    // The user_version expected after the enqueue: the tool's own for a spool brought up to date,
    // but an unchanged 7 for one that a newer tool has marked.
    long long version_after;
};

// These names contain spaces and commas, which a GoogleTest name may not, so the suite numbers its
// cases and the readable name appears through this printer.
void PrintTo(const SchemaCase& c, std::ostream* out) { *out << c.name; }

class SpoolSchema : public SqliteSpoolTest, public ::testing::WithParamInterface<SchemaCase> {};

TEST_P(SpoolSchema, IsBroughtUpToDateAndKeepsItsRows) {
    testing::execute_sql(spool(), GetParam().setup_sql);
    EXPECT_EQ(enqueue("1.10.9->1.10.10", "notice"), EnqueueResult::queued);
    EXPECT_EQ(enqueue("1.10.9->1.10.10", "again"), EnqueueResult::already_queued);
    EXPECT_EQ(testing::query_column(spool(), "SELECT from_id || ':' || body FROM messages"),
              (std::vector<std::string>{"peer:kept", "version-change:notice"}));
    EXPECT_EQ(testing::query_column(spool(), "PRAGMA user_version"),
              std::vector<std::string>{std::to_string(GetParam().version_after)});
    // The duplicate check is served by the index, whatever the table holds.
    SqliteDatabase database(spool(), std::chrono::milliseconds{0});
    SqliteStatement explain = database.prepare(
        "EXPLAIN QUERY PLAN SELECT id FROM messages WHERE from_id = 'version-change' AND "
        "transition = 'x' LIMIT 1");
    std::string plan;
    while (explain.step()) {
        // Column 3 of EXPLAIN QUERY PLAN holds the readable detail. Each row ends in a semicolon,
        // so the comparison below also fails if the plan gains a second step.
        plan += explain.column_text(3) + ";";
    }
    // The index can cover the query because id is the rowid, which SQLite keeps in each index
    // entry; the table itself needn't be read.
    EXPECT_EQ(plan,
              "SEARCH messages USING COVERING INDEX messages_by_transition (from_id=? AND "
              "transition=?);");
}

// Has no to_id, transition or created_at, so the enqueue must add columns before its row fits, and
// the peer's row must survive that.
const std::string kThreeColumns =
    "CREATE TABLE messages (id INTEGER PRIMARY KEY, from_id TEXT, body TEXT);"
    "INSERT INTO messages (from_id, body) VALUES ('peer', 'kept');";
const std::string kFullTableNoIndex =
    "CREATE TABLE messages (id INTEGER PRIMARY KEY AUTOINCREMENT, from_id TEXT NOT NULL,"
    " to_id TEXT, transition TEXT, body TEXT NOT NULL, created_at TEXT NOT NULL);"
    "INSERT INTO messages (from_id, body, created_at) VALUES ('peer', 'kept', 'x');";

// The last two rows have three columns whatever version they claim, so a spool's version number
// can't be taken as proof of its columns. For the one marked 7, columns and index are added while
// the number stays, so that the newer tool's mark isn't lowered.
INSTANTIATE_TEST_SUITE_P(
    Table, SpoolSchema,
    ::testing::Values(
        SchemaCase{"three columns of another program", kThreeColumns, kSpoolSchemaVersion},
        SchemaCase{"the tool's table before the index", kFullTableNoIndex, kSpoolSchemaVersion},
        SchemaCase{"current version, but a column was dropped since",
                   kThreeColumns + "PRAGMA user_version = 1;", kSpoolSchemaVersion},
        SchemaCase{"a newer tool's version", kThreeColumns + "PRAGMA user_version = 7;", 7}),
    [](const auto& param_info) { return "Case" + std::to_string(param_info.index); });

TEST_F(SqliteSpoolTest, ANewSpoolCarriesTheIndexAndTheSchemaVersion) {
    EXPECT_EQ(enqueue("1.10.9->1.10.10", "first"), EnqueueResult::queued);
    EXPECT_EQ(testing::query_column(spool(), "PRAGMA user_version"),
              std::vector<std::string>{std::to_string(kSpoolSchemaVersion)});
    // Indexes that SQLite makes by itself for constraints have a NULL sql column, so the filter
    // leaves those created by a statement.
    EXPECT_EQ(
        testing::query_column(spool(),
                              "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = "
                              "'messages' AND sql IS NOT NULL"),
        std::vector<std::string>{"messages_by_transition"});
}

TEST_F(SqliteSpoolTest, FailsOnAFileThatIsNoDatabaseAndLeavesItAlone) {
    const std::string garbage(4096, 'g');
    // The file lacks the header that a SQLite database starts with. It must not be empty, since
    // SQLite takes an empty file for a new database and the enqueue could succeed.
    testing::write_file(spool(), garbage);
    EXPECT_THROW(enqueue("1.10.9->1.10.10", "notice"), SqliteError);
    EXPECT_EQ(testing::read_file(spool()), garbage);
}

// What may sit at the spool's name or beside it instead of a regular file.
enum class Planted { link_to_a_database, dangling_link, fifo, directory };

struct PlantedCase {
    std::string suffix;  // "" for spool.db itself, else "-journal", "-wal" or "-shm"
    Planted planted;
};

// Prints the kind as its position in the enum: a FIFO at the "-wal" name appears as "spool.db-wal
// 2".
void PrintTo(const PlantedCase& c, std::ostream* out) {
    *out << "spool.db" << c.suffix << " " << static_cast<int>(c.planted);
}

class SpoolFileThatIsNoRegularFile : public SqliteSpoolTest,
                                     public ::testing::WithParamInterface<PlantedCase> {};

// Refused before SQLite opens anything: nothing is written through the link, no FIFO
// holds the turn up, and what was planted stays as it was.
TEST_P(SpoolFileThatIsNoRegularFile, IsRefusedAndLeftAlone) {
    const auto& c = GetParam();
    const auto planted = std::filesystem::path(spool().string() + c.suffix);
    // Lies outside the perch_ directory and is a real database, so SQLite could open and change it
    // through a link; the bytes saved below would reveal that.
    const auto elsewhere = root_.path() / "elsewhere.db";
    testing::execute_sql(elsewhere, "CREATE TABLE messages (id INTEGER PRIMARY KEY, note TEXT)");
    const std::string elsewhere_bytes = testing::read_file(elsewhere).value();
    // For a companion file a sound spool is made first, so the planted file is the one thing left
    // to refuse. With an empty suffix the planted file takes the spool's own name, and nothing can
    // be queued beforehand.
    if (!c.suffix.empty()) {
        EXPECT_EQ(enqueue("1.10.8->1.10.9", "first"), EnqueueResult::queued);
    }
    switch (c.planted) {
        case Planted::link_to_a_database:
            std::filesystem::create_symlink(elsewhere, planted);
            break;
        case Planted::dangling_link:
            std::filesystem::create_symlink(root_.path() / "nowhere", planted);
            break;
        case Planted::fifo:
            ASSERT_EQ(::mkfifo(planted.c_str(), 0644), 0);
            break;
        case Planted::directory:
            std::filesystem::create_directory(planted);
            break;
    }
    // symlink_status looks at the link itself, so a dangling link still reports as a symlink;
    // status would follow it and report the missing target.
    const auto status = std::filesystem::symlink_status(planted).type();
    // Written out instead of EXPECT_THROW because the message is checked too: it must name the
    // planted path, suffix included. An exception of another type escapes and fails the test.
    try {
        enqueue("1.10.9->1.10.10", "notice");
        ADD_FAILURE() << planted << " was not refused";
    } catch (const SpoolRefused& refused) {
        EXPECT_NE(std::string(refused.what()).find(planted.string()), std::string::npos)
            << refused.what();
    }
    EXPECT_EQ(std::filesystem::symlink_status(planted).type(), status);
    EXPECT_EQ(testing::read_file(elsewhere), elsewhere_bytes);
    // Opening a dangling link for writing can create its target, and SQLite keeps the journal of a
    // linked database beside the real file; neither may be found here.
    EXPECT_FALSE(std::filesystem::exists(root_.path() / "nowhere"));
    EXPECT_FALSE(std::filesystem::exists(elsewhere.string() + "-journal"));
    if (!c.suffix.empty()) {
        std::filesystem::remove(planted);  // SQLite, reading the rows, would meet it too
        const auto rows = testing::read_spool_rows(spool());
        // The one row is the one queued before planting, so the refused notice didn't reach the
        // table.
        ASSERT_EQ(rows.size(), 1U);
        EXPECT_EQ(rows[0].body, "first");
    }
}

std::vector<PlantedCase> planted_cases() {
    std::vector<PlantedCase> cases;
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        for (const Planted planted : {Planted::link_to_a_database, Planted::dangling_link,
                                      Planted::fifo, Planted::directory}) {
            // The 4 suffixes with 4 kinds each give 16 cases, numbered in this order: Case6 is 1 *
            // 4 + 2, a FIFO at "-journal".
            cases.push_back(PlantedCase{suffix, planted});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, SpoolFileThatIsNoRegularFile, ::testing::ValuesIn(planted_cases()),
                         [](const auto& param_info) {
                             return "Case" + std::to_string(param_info.index);
                         });

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

// Another program's schema may swallow an INSERT that SQLite still calls a success: the
// enqueue counts only a row that is there, and says so otherwise.
struct ForeignSchema {
    std::string name;
    std::string sql;
    std::size_t rows_left;  // what the spool holds afterwards, as messages shows it
};

void PrintTo(const ForeignSchema& row, std::ostream* out) { *out << row.name; }

// In the first case the pair ('version-change', 'test-vesk') is taken by an older transition, so
// the UNIQUE rule silently skips the new row. In the second a trigger drops each insert, and in
// the third the insert goes to a view whose trigger writes to another table.
class SpoolWithAForeignSchema : public SqliteSpoolTest,
                                public ::testing::WithParamInterface<ForeignSchema> {};

TEST_P(SpoolWithAForeignSchema, QueuesNothingAndSaysSo) {
    testing::execute_sql(spool(), GetParam().sql);
    EXPECT_THROW(static_cast<void>(enqueue("1.10.9->1.10.10", "the notice")), NoticeNotStored);
    // The count goes through the name messages, which is a view in the third case. Its trigger
    // does store a row in elsewhere, but the view's WHERE 0 shows none, so 0 is expected.
    EXPECT_EQ(testing::query_column(spool(), "SELECT COUNT(*) FROM messages"),
              std::vector<std::string>{std::to_string(GetParam().rows_left)});
    // The lookup has to agree with the exception: after NoticeNotStored the transition must not
    // pass for queued, even where the older row of the same sender is present.
    EXPECT_FALSE(spool_holds_transition(perch_, "1.10.9->1.10.10", Deadline{}));
}

// Each with the tool's schema version, so the enqueue goes straight to its INSERT.
INSTANTIATE_TEST_SUITE_P(
    Table, SpoolWithAForeignSchema,
    ::testing::Values(
        ForeignSchema{"unique_pair_ignoring_conflicts",
                      "CREATE TABLE messages (id INTEGER PRIMARY KEY AUTOINCREMENT, from_id TEXT "
                      "NOT NULL, to_id TEXT, transition TEXT, body TEXT NOT NULL, created_at TEXT "
                      "NOT NULL, UNIQUE (from_id, to_id) ON CONFLICT IGNORE);"
                      "CREATE INDEX messages_by_transition ON messages (from_id, transition);"
                      "INSERT INTO messages (from_id, to_id, transition, body, created_at) VALUES "
                      "('version-change', 'test-vesk', '1.10.8->1.10.9', 'old', 'then');"
                      "PRAGMA user_version = 1",
                      1},
        ForeignSchema{"trigger_raising_ignore",
                      std::string(kCreateMessages) + ";" + std::string(kCreateTransitionIndex) +
                          ";CREATE TRIGGER swallow BEFORE INSERT ON messages BEGIN SELECT "
                          "RAISE(IGNORE); END;PRAGMA user_version = 1",
                      0},
        ForeignSchema{"view_with_an_instead_of_trigger",
                      "CREATE TABLE elsewhere (id INTEGER PRIMARY KEY, from_id TEXT, to_id TEXT, "
                      "transition TEXT, body TEXT, created_at TEXT);"
                      "CREATE VIEW messages AS SELECT * FROM elsewhere WHERE 0;"
                      "CREATE TRIGGER into_nothing INSTEAD OF INSERT ON messages BEGIN "
                      "INSERT INTO elsewhere (from_id, body) VALUES (NEW.from_id, NEW.body); END;"
                      "PRAGMA user_version = 1",
                      0}),
    [](const auto& row) { return row.param.name; });

}  // namespace
}  // namespace vesk

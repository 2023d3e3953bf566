/*
 * Builds small trees of perch records in a temporary directory, asks the resolver which perch
 * belongs to a session, and checks both the answer and the notes written on the way. A resolve
 * first consults the index beside veskery, whose entry counts only for the directory stamp it was
 * written with, and otherwise scans the records, ranking matches by live process, start time and
 * name. The two paths share state on disk, so many tests write records, wait until the directory
 * has settled, resolve once to fill the index, and then change something. Tests that plant an
 * index entry themselves must take the stamp after the last change to veskery's entries, or the
 * entry is refused for its stamp alone.
 */
#include "vesk/perch.hpp"

#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include <unistd.h>

#include <gtest/gtest.h>

#include "support/files.hpp"
#include "support/settled_directory.hpp"
#include "support/temp_dir.hpp"
#include "vesk/perch_index.hpp"

namespace vesk {
namespace {

// A perch record in `veskery` with the process and start time given.
void write_record_in(const std::filesystem::path& veskery, std::string_view id,
                     std::string_view session_id, long long pid,
                     std::string_view started = "2026-05-17 00:00:00 PDT") {
    // Neither veskery nor the perch directory need exist yet: the tests rely on write_file to
    // create the missing parents.
    testing::write_file(veskery / id / "ready", "");
    // The values are pasted into the JSON without escaping, so an id, session or start time passed
    // here must hold no quote or backslash. The pid is written as a bare number.
    testing::write_file(veskery / id / "info.json", R"({"vesk_id":")" + std::string(id) +
                                                        R"(","started":")" + std::string(started) +
                                                        R"(","pid":)" + std::to_string(pid) +
                                                        R"(,"mode":"listen","session_id":")" +
                                                        std::string(session_id) + R"("})");
}

// Gives each test its own empty product home, with the index object pointing at the path the
// resolver itself uses, so that a test can plant an entry for the resolver or read back what it
// stored.
class DirectoryPerchResolverTest : public ::testing::Test {
  protected:
    void write_record(std::string_view id, std::string_view session_id, long long pid,
                      std::string_view started = "2026-05-17 00:00:00 PDT") const {
        write_record_in(veskery_, id, session_id, pid, started);
    }
    // Each call uses a new resolver, so what one call passes on to the next has to come from the
    // disk and not from the object.
    std::optional<Perch> resolve(std::string_view session_id) {
        return DirectoryPerchResolver{}.resolve(veskery_, session_id, diagnostics_);
    }
    [[nodiscard]] std::string notes() const { return notes_.str(); }
    // veskery's stamp now, as the resolver compares it with an index entry's.
    [[nodiscard]] DirectoryStamp stamp() const { return stamp_directory(veskery_).value(); }

    // Must stay the first member: the paths of veskery_ and index_ are built from it, and members
    // are initialised in the order of their declaration.
    testing::TempDir root_;
    // Only the path is set up; the directory appears with the first record. A test that calls
    // stamp() before writing one has to create it, since value() throws on an empty optional.
    std::filesystem::path veskery_ = root_.path() / "veskery";
    PerchIndex index_{root_.path() / ".vesk-perch-index"};
    // Declared before diagnostics_, which is constructed with this stream. The notes of successive
    // calls pile up here until a test clears them.
    std::ostringstream notes_;
    Diagnostics diagnostics_{notes_, "test: "};
};

TEST_F(DirectoryPerchResolverTest, PicksThePerchNamingTheSession) {
    // The ids and sessions share long prefixes, so a match on a part of the name would be able to
    // pick the wrong perch.
    testing::write_perch(veskery_, "other", "other-session", "listen");
    testing::write_perch(veskery_, "test-live", "test-session-live", "live");
    testing::write_perch(veskery_, "test-live-psyche", "test-session-psyche", "psyche");
    const auto perch = resolve("test-session-live");
    ASSERT_TRUE(perch);
    EXPECT_EQ(perch->id, "test-live");
    EXPECT_EQ(perch->dir, veskery_ / "test-live");
    EXPECT_EQ(perch->mode, "live");
    EXPECT_EQ(notes(), "");
}

TEST_F(DirectoryPerchResolverTest, FindsNothingWithoutVeskeryOrWithoutAMatch) {
    // Nothing has been created yet. A missing veskery is an ordinary state and gives no note,
    // unlike one that exists but cannot be listed.
    EXPECT_FALSE(resolve("test-session"));
    testing::write_perch(veskery_, "test-vesk", "test-session", "listen");
    // The recorded session is a prefix of the one asked for, so this fails if the comparison stops
    // at the shorter length.
    EXPECT_FALSE(resolve("test-session-2"));
    EXPECT_FALSE(resolve(""));
    EXPECT_EQ(notes(), "");
}

TEST_F(DirectoryPerchResolverTest, SkipsBrokenPerchesWithANoteEach) {
    testing::write_file(veskery_ / "a-garbled" / "info.json", "{not json");
    std::filesystem::create_directories(veskery_ / "b-no-info");
    testing::write_file(veskery_ / "c-wrong-type" / "info.json", R"({"session_id":7})");
    std::filesystem::create_directories(veskery_ / "d-info-is-dir" / "info.json");
    // The padding alone is kMaxPerchInfoBytes long, so the whole record is over the limit. It is
    // valid JSON naming the right session and sorts before z-good, so it could be chosen if its
    // size were not checked.
    testing::write_file(
        veskery_ / "e-huge" / "info.json",
        R"({"session_id":"test-session","pad":")" + std::string(kMaxPerchInfoBytes, 'x') + "\"}");
    // Sorts after the broken ones, which shows that a bad record does not end the scan.
    testing::write_perch(veskery_, "z-good", "test-session", "listen");
    const auto perch = resolve("test-session");
    ASSERT_TRUE(perch);
    EXPECT_EQ(perch->id, "z-good");
    for (const std::string_view name :
         {"'a-garbled'", "'b-no-info'", "'c-wrong-type'", "'d-info-is-dir'", "'e-huge'"}) {
        EXPECT_NE(notes().find(name), std::string::npos) << name << " not in\n" << notes();
    }
}

// A perch that is a link would lead the spool's writes out of the product home's tree.
TEST_F(DirectoryPerchResolverTest, SkipsFilesAndLinksWithANoteEach) {
    testing::write_file(veskery_ / "a-file", R"({"session_id":"test-session"})");
    std::filesystem::create_directories(veskery_);
    std::filesystem::create_symlink(root_.path() / "nowhere", veskery_ / "b-dangling");
    // The record behind the link is a good one that names the session, so the link itself is the
    // reason for skipping it.
    testing::write_perch(root_.path() / "elsewhere", "real", "test-session", "listen");
    std::filesystem::create_directory_symlink(root_.path() / "elsewhere" / "real",
                                              veskery_ / "c-linked");
    EXPECT_FALSE(resolve("test-session"));
    for (const std::string& note :
         {"skipping 'a-file' in " + veskery_.string() + ": not a directory",
          "skipping 'b-dangling' in " + veskery_.string() + ": a symbolic link",
          "skipping 'c-linked' in " + veskery_.string() + ": a symbolic link"}) {
        EXPECT_NE(notes().find(note), std::string::npos) << note << " not in\n" << notes();
    }
}

TEST_F(DirectoryPerchResolverTest, TakesTheFirstByNameWhenSeveralNameTheSession) {
    // Written in the order b, a, c, so that neither the first nor the last one created is the
    // expected answer.
    testing::write_perch(veskery_, "perch-b", "test-session", "listen");
    testing::write_perch(veskery_, "perch-a", "test-session", "live");
    testing::write_perch(veskery_, "perch-c", "test-session", "listen");
    const auto perch = resolve("test-session");
    ASSERT_TRUE(perch);
    EXPECT_EQ(perch->id, "perch-a");
    EXPECT_NE(notes().find("'perch-b'"), std::string::npos) << notes();
    EXPECT_NE(notes().find("'perch-c'"), std::string::npos) << notes();
}

// Pids run below pid_max, so this one names no process.
long long dead_pid() {
    std::ifstream pid_max("/proc/sys/kernel/pid_max");
    long long limit = 0;
    // The limit itself is returned because the highest pid is one below it. If the file cannot be
    // read, 4194304 is used, which is 2^22, the largest pid_max that 64-bit Linux accepts.
    return pid_max >> limit ? limit : 4194304;
}

// The test process itself, which is certain to be alive while the tests run.
const long long kLivePid = ::getpid();

// Two records for the same session, the id expected to win, and the part of the note that says
// which rule decided. Checking the reason catches a right winner picked by the wrong rule.
struct TwinCase {
    // Free text shown when a row fails. The test names are made from the row's index instead,
    // because these texts hold spaces and commas, which gtest does not accept in a name.
    std::string name;
    long long pid_a;
    std::string started_a;
    long long pid_b;
    std::string started_b;
    std::string winner;
    std::string reason;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of TwinCase.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const TwinCase& c, std::ostream* out) { *out << c.name; }

class TwoPerchesOneSession : public DirectoryPerchResolverTest,
                             public ::testing::WithParamInterface<TwinCase> {};

TEST_P(TwoPerchesOneSession, TheLiveOneWinsThenTheNewestThenTheFirstByName) {
    const auto& c = GetParam();
    write_record("perch-a", "test-session", c.pid_a, c.started_a);
    write_record("perch-b", "test-session", c.pid_b, c.started_b);
    const auto perch = resolve("test-session");
    ASSERT_TRUE(perch);
    EXPECT_EQ(perch->id, c.winner);
    const std::string loser = c.winner == "perch-a" ? "perch-b" : "perch-a";
    // The note is written about the loser and names the winner, so the whole sentence is matched:
    // finding both ids somewhere would not show which one was chosen.
    EXPECT_NE(notes().find("perch '" + loser + "' also names session 'test-session'; using '" +
                           c.winner + "', " + c.reason),
              std::string::npos)
        << notes();
}

constexpr std::string_view kOld = "2026-05-17 00:00:00 PDT";
constexpr std::string_view kNew = "2026-05-18 09:30:00 PDT";

// Liveness is compared first, then start time, then name. In the first row perch-a is newer but
// dead, so the older live perch-b wins. With 2026 against 1999, comparing only the last two digits
// of the year would put 26 below 99 and pick the wrong one. Rows that differ only in the zone are
// a tie, which the name settles. The value 1LL << 40 would become 0 if cut to 32 bits, so the
// range has to be checked before narrowing.
INSTANTIATE_TEST_SUITE_P(
    Table, TwoPerchesOneSession,
    ::testing::Values(TwinCase{"stale first by name, live second, older", dead_pid(),
                               std::string(kNew), kLivePid, std::string(kOld), "perch-b",
                               "whose process is alive"},
                      TwinCase{"both live, second started later", kLivePid, std::string(kOld),
                               kLivePid, std::string(kNew), "perch-b", "started later"},
                      TwinCase{"both dead, second started later", dead_pid(), std::string(kOld),
                               dead_pid(), std::string(kNew), "perch-b", "started later"},
                      TwinCase{"an unreadable start time counts as oldest", kLivePid, "yesterday",
                               kLivePid, std::string(kOld), "perch-b", "started later"},
                      TwinCase{"a start time cut short counts as oldest", kLivePid,
                               "2026-05-19 10:00", kLivePid, std::string(kOld), "perch-b",
                               "started later"},
                      TwinCase{"a start time in another shape counts as oldest", kLivePid,
                               "2026/05/19 10:00:00 PDT", kLivePid, std::string(kOld), "perch-b",
                               "started later"},
                      TwinCase{"a start time that begins with a letter counts as oldest", kLivePid,
                               "X026-05-19 10:00:00 PDT", kLivePid, std::string(kOld), "perch-b",
                               "started later"},
                      TwinCase{"pid 1 is a live process", 1, std::string(kNew), kLivePid,
                               std::string(kOld), "perch-a", "started later"},
                      TwinCase{"the whole year counts", kLivePid, "2026-05-17 00:00:00 PDT",
                               kLivePid, "1999-12-31 23:59:59 PDT", "perch-a", "started later"},
                      TwinCase{"the zone is left out", kLivePid, "2026-05-17 00:00:00 UTC",
                               kLivePid, "2026-05-17 00:00:00 PDT", "perch-a", "the first by name"},
                      TwinCase{"pid 0 names no process of its own", 0, std::string(kNew), kLivePid,
                               std::string(kOld), "perch-b", "whose process is alive"},
                      TwinCase{"a negative pid names no process", -1, std::string(kNew), kLivePid,
                               std::string(kOld), "perch-b", "whose process is alive"},
                      TwinCase{"a pid beyond any process id", 1LL << 40, std::string(kNew),
                               kLivePid, std::string(kOld), "perch-b", "whose process is alive"},
                      TwinCase{"all alike", kLivePid, std::string(kOld), kLivePid,
                               std::string(kOld), "perch-a", "the first by name"}),
    [](const auto& param_info) { return "Case" + std::to_string(param_info.index); });

TEST_F(DirectoryPerchResolverTest, RemembersTheChoiceOutsideVeskeryAndTakesItFromThereNextTime) {
    write_record("perch-a", "test-session", kLivePid);
    write_record("perch-b", "other-session", kLivePid);
    // An answer is stored only for a settled directory. Without this wait the lookup below could
    // find no entry, although the resolve was right.
    testing::wait_until_settled(veskery_);
    ASSERT_EQ(resolve("test-session")->id, "perch-a");
    // The stamp is taken again after the resolve, so this also shows that storing the answer did
    // not alter veskery's own stamp.
    EXPECT_EQ(index_.lookup("test-session", stamp()), "perch-a");
    EXPECT_NE(index_.entry("test-session").parent_path(), veskery_);
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(veskery_)) {
        entries.push_back(entry.path().filename().string());
    }
    // directory_iterator gives entries in no specified order, so they are sorted before the
    // comparison.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"perch-a", "perch-b"}));

    // A record garbled in place leaves veskery's entries as they were: the scan would note
    // it, an index hit reads only the indexed perch.
    testing::write_file(veskery_ / "perch-b" / "info.json", "{garbled");
    EXPECT_EQ(resolve("test-session")->id, "perch-a");
    EXPECT_EQ(notes(), "") << "an index hit must not scan";
}

// The index never changes the scan's answer: a perch added after the first turn indexed
// the older one wins as it would without the index, with the note, every turn.
TEST_F(DirectoryPerchResolverTest, APerchAddedAfterTheIndexWasWrittenIsSeen) {
    // The indexed perch is the older one, so a resolver that kept trusting the entry would give a
    // wrong answer and not merely a missing note.
    write_record("perch-b", "test-session", kLivePid, kOld);
    testing::wait_until_settled(veskery_);
    ASSERT_EQ(resolve("test-session")->id, "perch-b");
    ASSERT_EQ(index_.lookup("test-session", stamp()), "perch-b");

    write_record("perch-c", "test-session", kLivePid, kNew);
    // Settling again means that the answer is left out of the index because two perches match, and
    // not because the directory has just changed.
    testing::wait_until_settled(veskery_);
    for (int turn = 0; turn < 2; ++turn) {
        // Clears the text so that each turn must write the note anew. The second turn would be
        // silent if the first had stored its answer.
        notes_.str("");
        EXPECT_EQ(resolve("test-session")->id, "perch-c") << "turn " << turn;
        EXPECT_EQ(notes(),
                  "test: perch 'perch-b' also names session 'test-session'; using 'perch-c', "
                  "started later\n")
            << "turn " << turn;
    }
}

TEST_F(DirectoryPerchResolverTest, AnEntryIsBelievedOnlyForTheStateOfVeskeryItWasWrittenFor) {
    write_record("perch-x", "test-session", kLivePid, kOld);
    write_record("perch-z", "test-session", kLivePid, kNew);
    // The entry is well formed and names a live perch of the right session, but its stamp is not
    // that of veskery. Only the stamp comparison stands between it and the older perch-x being
    // returned.
    ASSERT_TRUE(index_.remember("test-session", "perch-x", DirectoryStamp{"1:2:3.4", true}));
    EXPECT_EQ(resolve("test-session")->id, "perch-z");
    EXPECT_NE(notes().find("perch 'perch-x' also names session"), std::string::npos) << notes();
    // Looked up under the made-up stamp, the old entry is still there, so the resolve did not
    // overwrite it with perch-z.
    EXPECT_EQ(index_.lookup("test-session", DirectoryStamp{"1:2:3.4", true}), "perch-x")
        << "an answer among several perches is never indexed";
}

TEST_F(DirectoryPerchResolverTest, AVeskeryChangedJustNowIsNotIndexed) {
    write_record("perch-a", "test-session", kLivePid);
    const auto just_now = stamp_directory(veskery_);
    ASSERT_TRUE(just_now);
    // The test needs a stamp taken in the same clock tick as the write. If the tick has passed,
    // the directory counts as settled and may rightly be indexed, so there is nothing to check.
    if (just_now->settled) {
        GTEST_SKIP() << "the file system's clock ticked between the write and the stamp";
    }
    EXPECT_EQ(resolve("test-session")->id, "perch-a");
    // The file itself is looked for, since lookup() would also return nothing for an entry that
    // was written with another stamp.
    EXPECT_FALSE(std::filesystem::exists(index_.entry("test-session")));
}

// What the index may say that the resolver must not believe.
struct StaleCase {
    std::string name;
    std::string indexed;  // the perch id written into the index
    // The session and the pid below go into the record of perch-x. perch-z is live and names the
    // session in each row, so it is the answer expected throughout.
    std::string perch_x_session;
    long long perch_x_pid;
};

void PrintTo(const StaleCase& c, std::ostream* out) { *out << c.name; }

class StaleIndexEntry : public DirectoryPerchResolverTest,
                        public ::testing::WithParamInterface<StaleCase> {};

TEST_P(StaleIndexEntry, FallsBackToTheScan) {
    const auto& c = GetParam();
    write_record("perch-x", c.perch_x_session, c.perch_x_pid);
    write_record("perch-z", "test-session", kLivePid);
    // Planted after both records, with the current stamp, so the entry cannot be refused for its
    // stamp. What is wrong with it has to be noticed from the id or from the perch it names.
    ASSERT_TRUE(index_.remember("test-session", c.indexed, stamp()));
    const auto perch = resolve("test-session");
    ASSERT_TRUE(perch);
    EXPECT_EQ(perch->id, "perch-z");
}

// The path "../veskery/perch-z" leads to the directory of the right perch, so following it would
// find a matching record. It is still refused as a name, and the id check would show the
// difference. For the dead process, the record of perch-x does match the session, but the scan
// prefers the live perch-z.
INSTANTIATE_TEST_SUITE_P(
    Table, StaleIndexEntry,
    ::testing::Values(
        StaleCase{"the perch is gone", "perch-gone", "other-session", kLivePid},
        StaleCase{"the perch now names another session", "perch-x", "other-session", kLivePid},
        StaleCase{"the perch's process is dead", "perch-x", "test-session", dead_pid()},
        StaleCase{"not a plain name", "../veskery/perch-z", "other-session", kLivePid},
        StaleCase{"empty", "", "other-session", kLivePid}),
    [](const auto& param_info) { return "Case" + std::to_string(param_info.index); });

TEST_F(DirectoryPerchResolverTest, AStaleEntryIsReplacedByTheAnswerOfTheScan) {
    write_record("perch-z", "test-session", kLivePid);
    // The planted entry carries the current stamp and names a perch that does not exist, so the
    // lookup succeeds and the miss comes only when the perch is read.
    ASSERT_TRUE(index_.remember("test-session", "perch-gone", stamp()));
    testing::wait_until_settled(veskery_);
    EXPECT_EQ(resolve("test-session")->id, "perch-z");
    // perch-z is the single match in a settled directory, which lets the scan store it over the
    // old entry.
    EXPECT_EQ(index_.lookup("test-session", stamp()), "perch-z");
}

TEST_F(DirectoryPerchResolverTest, ARecordWithoutPidOrWithAStartThatIsNoTextStillCounts) {
    // No pid: the process cannot be judged dead, so this perch is as alive as a live one;
    // a start time that is no text is the oldest.
    testing::write_file(veskery_ / "perch-a" / "info.json",
                        R"({"session_id":"test-session","started":20260519,"pid":)" +
                            std::to_string(kLivePid) + "}");
    testing::write_file(veskery_ / "perch-b" / "info.json",
                        R"({"session_id":"test-session","started":"2026-05-17 00:00:00 PDT"})");
    testing::write_file(veskery_ / "perch-c" / "info.json",
                        R"({"session_id":"test-session","started":"2026-05-18 00:00:00 PDT",)"
                        R"("pid":)" +
                            std::to_string(dead_pid()) + "}");
    // perch-c has the latest start but is dead, so it drops out first. perch-a and perch-b then
    // both count as alive, and the start of perch-a is a number, hence the oldest, which leaves
    // perch-b. The two notes below give these two different reasons.
    const auto perch = resolve("test-session");
    ASSERT_TRUE(perch);
    EXPECT_EQ(perch->id, "perch-b");
    EXPECT_NE(notes().find("perch 'perch-a' also names session 'test-session'; using 'perch-b', "
                           "started later"),
              std::string::npos)
        << notes();
    EXPECT_NE(notes().find("perch 'perch-c' also names session 'test-session'; using 'perch-b', "
                           "whose process is alive"),
              std::string::npos)
        << notes();
}

TEST_F(DirectoryPerchResolverTest, AVeskeryThatCannotBeListedIsNoted) {
    // A plain file stands where the directory should be. The resolver reports the system's error
    // text and returns nothing instead of throwing.
    testing::write_file(veskery_, "not a directory");
    EXPECT_FALSE(resolve("test-session"));
    EXPECT_EQ(notes(), "test: cannot list perches in " + veskery_.string() + ": Not a directory\n");
}

TEST_F(DirectoryPerchResolverTest, AnIndexEntryThatIsNoPlainNameIsNotBelieved) {
    std::filesystem::create_directories(veskery_);
    // An entry is the perch id, a line end and the stamp text, with nothing after it. The stamp
    // stays valid through the test because the entries are written outside veskery.
    const std::string line_end_and_stamp = "\n" + stamp().text;
    // The length 9 keeps the null byte and the x after it; built from the pointer alone, the
    // string would end at "perch-a" and be a valid name.
    for (const std::string& id : {std::string("perch-a\0x", 9), std::string("a/b"),
                                  std::string("."), std::string(".."), std::string()}) {
        testing::write_file(index_.entry("test-session"), id + line_end_and_stamp);
        EXPECT_EQ(index_.lookup("test-session", stamp()), std::nullopt)
            << ::testing::PrintToString(id);
    }
    // The id is good in these three, and the rest is wrong: no stamp at all, an extra line end
    // after the stamp, and a stamp of another state.
    for (const std::string& entry : {std::string("perch-a"), "perch-a" + line_end_and_stamp + "\n",
                                     std::string("perch-a\n1:2:3.4")}) {
        testing::write_file(index_.entry("test-session"), entry);
        EXPECT_EQ(index_.lookup("test-session", stamp()), std::nullopt)
            << ::testing::PrintToString(entry);
    }
    // Two dots inside a longer name are allowed. Only the names "." and ".." as a whole are
    // refused, so a search for ".." anywhere would be too strict.
    testing::write_file(index_.entry("test-session"), "perch-a..b" + line_end_and_stamp);
    EXPECT_EQ(index_.lookup("test-session", stamp()), "perch-a..b");
}

TEST_F(DirectoryPerchResolverTest, AnIndexEntryIsReadUpToItsBound) {
    std::filesystem::create_directories(veskery_);
    const std::string line_end_and_stamp = "\n" + stamp().text;
    // Fills the entry to exactly 4096 bytes. With a stamp text of 19 bytes, for example, the tail
    // takes 20 and the id 4076. One more letter makes 4097, and the entry is then refused as a
    // whole instead of being cut short.
    const std::string longest(4096 - line_end_and_stamp.size(), 'p');
    testing::write_file(index_.entry("test-session"), longest + line_end_and_stamp);
    // No perch of this name exists: lookup() judges only the entry, and checking the perch is left
    // to the resolver.
    EXPECT_EQ(index_.lookup("test-session", stamp()), longest);
    testing::write_file(index_.entry("test-session"), longest + "p" + line_end_and_stamp);
    EXPECT_EQ(index_.lookup("test-session", stamp()), std::nullopt);
}

// The index only saves work: when it cannot be written the scan still answers, every
// turn, and nothing half-written is left behind.
TEST_F(DirectoryPerchResolverTest, AnIndexThatCannotBeWrittenOnlyCostsTheScan) {
    write_record("perch-a", "test-session", kLivePid);
    // A plain file takes the name of the index directory, so no entry can be created below it.
    testing::write_file(root_.path() / ".vesk-perch-index", "not a directory");
    EXPECT_FALSE(index_.remember("test-session", "perch-a", stamp()));
    // In an unsettled directory the resolver would not try to store its answer, and the failing
    // write would go untested.
    testing::wait_until_settled(veskery_);
    for (int turn = 0; turn < 2; ++turn) {
        const auto perch = resolve("test-session");
        ASSERT_TRUE(perch);
        EXPECT_EQ(perch->id, "perch-a");
    }
    EXPECT_EQ(testing::read_file(root_.path() / ".vesk-perch-index"), "not a directory");
    // A failed write to the index is silent, because the answer is still right.
    EXPECT_EQ(notes(), "");
}

TEST_F(DirectoryPerchResolverTest, AnEntryThatCannotBeReplacedLeavesNoTemporaryFile) {
    write_record("perch-a", "test-session", kLivePid);
    const auto entry = index_.entry("test-session");
    // Makes the entry's own name a directory with something in it. The temporary file can be
    // written beside it, but a rename cannot put a file in the place of a directory.
    testing::write_file(entry / "in the way", "");
    // Fails at the last step, after the temporary file has been made, so the cleanup has something
    // to remove.
    EXPECT_FALSE(index_.remember("test-session", "perch-a", stamp()));
    testing::wait_until_settled(veskery_);
    const auto perch = resolve("test-session");
    ASSERT_TRUE(perch);
    EXPECT_EQ(perch->id, "perch-a");
    std::vector<std::string> names;
    for (const auto& file : std::filesystem::directory_iterator(entry.parent_path())) {
        names.push_back(file.path().filename().string());
    }
    // Covers both attempts, the direct one above and the one made by the resolver, as a leftover
    // of either would be listed here.
    EXPECT_EQ(names, std::vector<std::string>{entry.filename().string()});
    EXPECT_TRUE(std::filesystem::is_directory(entry));
}

// Killed turns leave temporary entries, named by their writer's pid; a later scan
// removes those whose writer is gone, and no other.
TEST_F(DirectoryPerchResolverTest, AScanSweepsTheTemporaryEntriesOfWritersThatAreGone) {
    write_record("perch-a", "test-session", kLivePid);
    // Uses the hash of another session, so the sweep has to cover the whole index directory and
    // not only the entry being resolved.
    const std::string hash = index_.entry("other-session").filename().string();
    const std::string dead = std::to_string(dead_pid());
    // The parent is a live process other than the test itself, so a sweep that spared only its own
    // pid would wrongly remove this file.
    const std::string parent = std::to_string(::getppid());
    // The first two carry a dead pid, with and without a further number, and must go. The third
    // has a live writer, and the last does not have the form of a temporary entry.
    for (const std::string& name : {hash + "." + dead + ".17.tmp", hash + "." + dead + ".tmp",
                                    hash + "." + parent + ".17.tmp", hash + ".keep"}) {
        testing::write_file(root_.path() / ".vesk-perch-index" / name, "perch-a");
    }
    ASSERT_EQ(resolve("test-session")->id, "perch-a");
    // The scan may also remember its answer, once veskery/ has settled.
    const std::string remembered = index_.entry("test-session").filename().string();
    std::vector<std::string> left;
    for (const auto& entry :
         std::filesystem::directory_iterator(root_.path() / ".vesk-perch-index")) {
        if (entry.path().filename() != remembered) {
            left.push_back(entry.path().filename().string());
        }
    }
    std::sort(left.begin(), left.end());
    // Digits sort before letters, so the name with the pid comes before the one ending in "keep".
    EXPECT_EQ(left, (std::vector<std::string>{hash + "." + parent + ".17.tmp", hash + ".keep"}));
}

// The index is written only into a directory of its own in the product home.
TEST_F(DirectoryPerchResolverTest, AnIndexDirectoryThatIsALinkIsNotWrittenThrough) {
    write_record("perch-a", "test-session", kLivePid);
    std::filesystem::create_directories(root_.path() / "elsewhere");
    // Has the name of a leftover from a dead writer, which the sweep would remove from a real
    // index directory. Its survival shows that the sweep does not go through the link.
    testing::write_file(root_.path() / "elsewhere" /
                            (index_.entry("test-session").filename().string() + "." +
                             std::to_string(dead_pid()) + ".1.tmp"),
                        "not the tool's");
    std::filesystem::create_directory_symlink(root_.path() / "elsewhere",
                                              root_.path() / ".vesk-perch-index");
    testing::wait_until_settled(veskery_);
    EXPECT_FALSE(index_.remember("test-session", "perch-a", stamp()));
    // The second turn shows that the first one stored nothing that changes the answer.
    for (int turn = 0; turn < 2; ++turn) {
        EXPECT_EQ(resolve("test-session")->id, "perch-a");
    }
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(root_.path() / "elsewhere")) {
        ++files;
    }
    // Two files would mean an entry was written through the link, and none would mean the leftover
    // was swept.
    EXPECT_EQ(files, 1U) << "the tool wrote or removed through the link";
}

// A link at the index's name is not read either: an entry planted behind it, naming a
// perch that also names the session, is not taken over the scan's answer.
TEST_F(DirectoryPerchResolverTest, AnEntryPlantedBehindALinkAtTheIndexIsNotBelieved) {
    write_record("perch-a", "test-session", kLivePid, "2026-05-18 00:00:00 PDT");
    write_record("perch-b", "test-session", kLivePid, "2026-05-17 00:00:00 PDT");
    // The stamp used for the planted entry has to be one the resolver could accept, so that the
    // link is the only reason left to refuse it.
    testing::wait_until_settled(veskery_);
    // Writes through a real directory first, which remember() creates, and links to it afterwards.
    // The file name depends only on the session, so the entry lies just where the resolver would
    // look.
    const PerchIndex planted(root_.path() / "elsewhere");
    ASSERT_TRUE(planted.remember("test-session", "perch-b", stamp()));
    std::filesystem::create_directory_symlink(root_.path() / "elsewhere",
                                              root_.path() / ".vesk-perch-index");
    EXPECT_EQ(resolve("test-session")->id, "perch-a");
    // This note comes from comparing two records, which shows that the answer was found by a scan.
    EXPECT_NE(notes().find("using 'perch-a', started later"), std::string::npos) << notes();
}

// The index answers as the scan would in every state veskery passes through, also while
// a perch is being made (its directory before its info.json): an answer found beside a
// perch without a usable record is not remembered, since that perch may yet name the
// session without a change to veskery's own entries.
struct IndexState {
    std::string name;
    // Builds the state in which the first resolve runs, and so decides whether its answer may be
    // stored.
    std::function<void(const std::filesystem::path& veskery)> before;
    // Alters veskery between the two resolves; an entry stored before must not hide what this
    // does.
    std::function<void(const std::filesystem::path& veskery)> change;
    bool remembered_before;
};

// Has to be in the same namespace as the type for gtest to find it. The row names hold only
// letters and underscores here, so they serve as test names too.
void PrintTo(const IndexState& row, std::ostream* out) { *out << row.name; }

class IndexStates : public DirectoryPerchResolverTest,
                    public ::testing::WithParamInterface<IndexState> {};

TEST_P(IndexStates, GiveTheScansAnswer) {
    GetParam().before(veskery_);
    testing::wait_until_settled(veskery_);
    // Only the effect on the index matters here, so the answer is dropped.
    static_cast<void>(resolve("test-session"));
    EXPECT_EQ(index_.lookup("test-session", stamp()).has_value(), GetParam().remembered_before);
    GetParam().change(veskery_);
    testing::wait_until_settled(veskery_);

    const auto with_index = resolve("test-session");
    const std::string notes_with_index = notes();
    notes_.str("");
    // With the index gone, the next resolve has to scan, and its answer is the measure for the one
    // before. The earlier notes are saved and cleared first, or the two runs could not be told
    // apart.
    std::filesystem::remove_all(root_.path() / ".vesk-perch-index");
    const auto by_scan = resolve("test-session");
    ASSERT_TRUE(by_scan);
    ASSERT_TRUE(with_index);
    EXPECT_EQ(with_index->id, by_scan->id);
    // Compares whether the "using" note appears, and not the full text: the saved notes also hold
    // those of the first resolve, which may speak of a perch that had no usable record then.
    EXPECT_EQ(notes_with_index.find("using '" + by_scan->id + "'") != std::string::npos,
              notes().find("using '" + by_scan->id + "'") != std::string::npos)
        << notes_with_index << "\n---\n"
        << notes();
}

constexpr std::string_view kEarlier = "2026-05-17 00:00:00 PDT";
constexpr std::string_view kLater = "2026-05-18 00:00:00 PDT";

INSTANTIATE_TEST_SUITE_P(
    Table, IndexStates,
    ::testing::Values(
        IndexState{"perch_directory_before_its_record",
                   [](const std::filesystem::path& dir) {
                       write_record_in(dir, "perch-a", "test-session", kLivePid, kEarlier);
                       // An empty directory is already an entry of veskery. The record added later
                       // changes only perch-b, so veskery's stamp stays the same and could not
                       // expose a stored perch-a as out of date.
                       std::filesystem::create_directories(dir / "perch-b");
                   },
                   [](const std::filesystem::path& dir) {
                       // The later start makes perch-b the right answer from now on, so a stored
                       // perch-a would be wrong.
                       write_record_in(dir, "perch-b", "test-session", kLivePid, kLater);
                   },
                   false},
        IndexState{"perch_record_half_written",
                   [](const std::filesystem::path& dir) {
                       write_record_in(dir, "perch-a", "test-session", kLivePid, kEarlier);
                       // The text ends in the middle of the object and does not parse. Completing
                       // it touches nothing in veskery's own listing, as in the row before.
                       testing::write_file(dir / "perch-b" / "info.json", "{\"vesk_id\"");
                   },
                   [](const std::filesystem::path& dir) {
                       write_record_in(dir, "perch-b", "test-session", kLivePid, kLater);
                   },
                   false},
        IndexState{"perch_added_beside_the_remembered_one",
                   [](const std::filesystem::path& dir) {
                       // The sole perch has a usable record, so its answer may be stored. Adding
                       // perch-b afterwards gives veskery a new entry and with it a new stamp,
                       // which retires the stored one.
                       write_record_in(dir, "perch-a", "test-session", kLivePid, kEarlier);
                   },
                   [](const std::filesystem::path& dir) {
                       write_record_in(dir, "perch-b", "test-session", kLivePid, kLater);
                   },
                   true},
        IndexState{"remembered_perch_replaced_by_a_link",
                   [](const std::filesystem::path& dir) {
                       write_record_in(dir, "perch-a", "test-session", kLivePid, kLater);
                       // This perch names another session but its record is complete, so it does
                       // not keep the answer perch-a from being stored.
                       write_record_in(dir, "perch-b", "other-session", kLivePid, kEarlier);
                   },
                   [](const std::filesystem::path& dir) {
                       // The record stays reachable under the old name through the link made next,
                       // so an index hit that did not check for a link would still return perch-a.
                       // The scan skips links and has to choose between the moved directory and
                       // perch-b.
                       std::filesystem::rename(dir / "perch-a", dir / "moved");
                       std::filesystem::create_directory_symlink(dir / "moved", dir / "perch-a");
                       write_record_in(dir, "perch-b", "test-session", kLivePid, kEarlier);
                   },
                   true}),
    [](const auto& row) { return row.param.name; });

TEST(PerchIndexEntry, IsNamedByAHashOfTheSessionThatDiffersForEachSession) {
    const PerchIndex index("/index");
    const auto name = index.entry("test-session").filename().string();
    EXPECT_EQ(index.entry("test-session"), std::filesystem::path("/index") / name);
    // 64 bits make 16 hexadecimal digits, so leading zeros have to be kept for the length to be
    // the same for each session.
    EXPECT_EQ(name.size(), 16U);
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), std::string::npos) << name;
    std::set<std::string> names{name};
    // Among these are an empty session and one with a path in it, neither of which could serve as
    // a file name directly, and one that differs from the first only in letter case.
    for (const std::string_view session :
         {"test-session-2", "", "../x", "TEST-SESSION", "a", "b"}) {
        names.insert(index.entry(session).filename().string());
    }
    // The first name and the six added make seven; a collision would leave fewer, because a set
    // keeps one copy.
    EXPECT_EQ(names.size(), 7U);
    // Entries on disk outlive a tool version, so the name is pinned: FNV-1a, 64 bits.
    EXPECT_EQ(index.entry("").filename(), "cbf29ce484222325");
    // One round of the hash: the value for the empty text is combined by exclusive or with 0x61,
    // the byte of "a", and then multiplied by the prime 0x100000001b3 modulo 2^64. Doing the two
    // steps in the other order gives a different name, and entries already on disk would no longer
    // be found.
    EXPECT_EQ(index.entry("a").filename(), "af63dc4c8601ec8c");
}

}  // namespace
}  // namespace vesk

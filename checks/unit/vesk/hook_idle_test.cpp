/*
 * Runs whole turns of the idle hook in a sandboxed product home and judges them by what they
 * leave: the outcome, the sentinel's text, the rows in a perch's spool and the notes. A test lays
 * out perch, changelog and sentinel, swaps the environment or a component where it needs to, and
 * then runs the turn. The standard environment makes 1.10.10 current, so the sentinel picks the
 * path: absent or unusable is a first install, equal is unchanged, different queues a notice and
 * then records the new version. Notes gather in one stream, so a second run's follow the first's.
 */
#include "vesk/hook_idle.hpp"

#include <array>
#include <chrono>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vc_testkit/case_name.hpp>

#include "support/enum_printers.hpp"
#include "support/files.hpp"
#include "support/hook_sandbox.hpp"
#include "support/map_environment.hpp"
#include "support/settled_directory.hpp"
#include "support/spool_rows.hpp"
#include "vesk/changelog.hpp"
#include "vesk/exit_codes.hpp"
#include "vesk/file_descriptor.hpp"
#include "vesk/sentinel.hpp"
#include "vesk/spool.hpp"
#include "vesk/sqlite_database.hpp"
#include "vesk/version_remind.hpp"

namespace vesk {
namespace {

using testing::kSessionInput;
using testing::Variables;

// Adds nothing to the sandbox; the parameterised fixtures below derive from it, so their rows run
// against the same perch, changelog and sentinel helpers.
class HookIdleTest : public testing::HookSandbox {};

// No sentinel is written here, which is what makes the turn a first install: there is no old
// version to announce, so the current one is recorded and the spool is not even created.
TEST_F(HookIdleTest, FirstInstallRecordsTheCurrentVersionSilently) {
    make_perch();
    write_changelog();
    EXPECT_EQ(run(kSessionInput), HookOutcome::first_install);
    EXPECT_EQ(sentinel_text(), R"({"version":"1.10.10"})");
    EXPECT_FALSE(std::filesystem::exists(spool()));
    EXPECT_EQ(notes(), "");
}

// The plain upgrade path: 1.10.9 to 1.10.10 is one release, so the step count is 1, and the two
// dates come from the changelog's headings for those versions. The sentinel moves on in the same
// turn, which is what keeps the next turn from announcing the change again.
TEST_F(HookIdleTest, AVersionChangeQueuesOneNoticeAndRecordsTheNewVersion) {
    make_perch();
    write_changelog();
    write_sentinel(R"({"version":"1.10.9"})");
    EXPECT_EQ(run(kSessionInput), HookOutcome::emitted);
    const auto rows = testing::read_spool_rows(spool());
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0].from_id, "version-change");
    EXPECT_EQ(rows[0].to_id, "test-vesk");
    for (const std::string_view fragment :
         {"<old>1.10.9</old>", "<new>1.10.10</new>", "<step_count>1</step_count>",
          "<old_date>2026-05-15</old_date>", "<new_date>2026-05-16</new_date>"}) {
        EXPECT_NE(rows[0].body.find(fragment), std::string::npos) << fragment << " in\n"
                                                                  << rows[0].body;
    }
    EXPECT_EQ(sentinel_text(), R"({"version":"1.10.10"})");
    EXPECT_EQ(notes(), "");
}

// A record rewritten in place in another perch leaves veskery's stamp as it was, so the
// index still answers with the older perch; the turn that queues the notice looks again
// and sends it where the scan does: to the perch that names the session and started later.
TEST_F(HookIdleTest, ANoticeGoesToThePerchTheScanFindsThoughTheIndexRemembersAnother) {
    // Writes a perch's two files. Called a second time for the same id it rewrites them in place
    // and adds no entry to veskery, which is the case this test needs. The pid is this process's
    // own, so the record names a process that is running.
    const auto write_record = [this](std::string_view id, std::string_view session,
                                     std::string_view started) {
        testing::write_file(veskery() / id / "ready", "");
        testing::write_file(veskery() / id / "info.json",
                            R"({"vesk_id":")" + std::string(id) + R"(","started":")" +
                                std::string(started) + R"(","pid":)" + std::to_string(::getpid()) +
                                R"(,"mode":"listen","session_id":")" + std::string(session) +
                                R"("})");
    };
    write_record("perch-a", "test-session", "2026-05-17 00:00:00 PDT");
    write_record("perch-b", "other-session", "2026-05-18 09:30:00 PDT");
    write_changelog();
    // The recorded version equals the current one, so this first turn has nothing to queue and
    // just remembers which perch names the session. At this point that is perch-a alone.
    write_sentinel(R"({"version":"1.10.10"})");
    testing::wait_until_settled(veskery());
    ASSERT_EQ(run(kSessionInput), HookOutcome::unchanged);
    ASSERT_TRUE(std::filesystem::exists(root_.path() / ".vesk-perch-index"))
        << "the turn must have remembered perch-a";

    // Now both perches name test-session, and perch-b started on 05-18 against perch-a's 05-17.
    // The sentinel goes back to 1.10.9 so that the next turn has a notice to send and must choose
    // between them.
    write_record("perch-b", "test-session", "2026-05-18 09:30:00 PDT");
    write_sentinel(R"({"version":"1.10.9"})");
    EXPECT_EQ(run(kSessionInput), HookOutcome::emitted);
    // The remembered perch must get no spool at all; a row there would mean the index was believed
    // without a second look.
    EXPECT_FALSE(std::filesystem::exists(spool("perch-a")));
    const auto rows = testing::read_spool_rows(spool("perch-b"));
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0].to_id, "perch-b");
    const std::string note =
        "vesk hook-idle: perch 'perch-a' also names session 'test-session'; using 'perch-b', "
        "started later\n";
    EXPECT_EQ(notes(), note);

    // The index no longer answers for the session: the next turn scans too.
    EXPECT_EQ(run(kSessionInput), HookOutcome::unchanged);
    // Notes pile up across runs, so the same line twice means this turn scanned as well. Had the
    // index answered, the stream would still hold one copy.
    EXPECT_EQ(notes(), note + note);
}

// This process's open descriptors, by what they name.
std::multiset<std::string> open_descriptors() {
    // A multiset, so that two descriptors open on the same file count as two and a leaked second
    // one shows. The descriptor that the iteration itself opens is listed on both calls and so
    // cancels out when two results are compared.
    std::multiset<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        // With an error code, a link that cannot be read gives an empty name where the other
        // overload would throw and end the test.
        std::error_code error;
        names.insert(std::filesystem::read_symlink(entry.path(), error).string());
    }
    return names;
}

TEST_F(HookIdleTest, ATurnLeavesNoDescriptorOpen) {
    make_perch();
    write_changelog();
    write_sentinel(R"({"version":"1.10.8"})");
    // Taken after the set-up and before the first turn, so whatever the test process holds open by
    // itself is in both lists and the difference is what the turns left.
    const auto before = open_descriptors();
    // The three turns take different paths through the spool: one creates it, one opens the
    // existing file, and one has nothing to queue. A descriptor leaked on any of them stays in the
    // final list.
    ASSERT_EQ(run(kSessionInput), HookOutcome::emitted);  // a new spool
    write_sentinel(R"({"version":"1.10.9"})");
    ASSERT_EQ(run(kSessionInput), HookOutcome::emitted);  // into the spool it made
    ASSERT_EQ(run(kSessionInput), HookOutcome::unchanged);
    EXPECT_EQ(open_descriptors(), before);
}

// Between 1.10.5 and 1.10.10 lie the releases 1.10.6, 1.10.7, 1.10.8, 1.10.9 and 1.10.10: the new
// version is counted and the recorded one is not, which gives 5.
TEST_F(HookIdleTest, CountsEveryReleaseSinceTheRecordedVersion) {
    make_perch();
    write_changelog();
    write_sentinel(R"({"version":"1.10.5"})");
    EXPECT_EQ(run(kSessionInput), HookOutcome::emitted);
    const auto rows = testing::read_spool_rows(spool());
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_NE(rows[0].body.find("<step_count>5</step_count>"), std::string::npos) << rows[0].body;
}

TEST_F(HookIdleTest, TheSameVersionLeavesEverythingAsItWas) {
    make_perch();
    write_changelog();
    // The blanks matter: a turn that records a version writes it compactly, so a needless rewrite
    // of the same version would change this text and be caught.
    const std::string recorded = R"( { "version" : "1.10.10" } )";
    write_sentinel(recorded);
    EXPECT_EQ(run(kSessionInput), HookOutcome::unchanged);
    EXPECT_EQ(sentinel_text(), recorded);
    EXPECT_FALSE(std::filesystem::exists(spool()));
}

TEST_F(HookIdleTest, AChangelogPastItsBoundIsCountedUpToTheBoundWithANote) {
    make_perch();
    write_sentinel(R"({"version":"1.10.8"})");
    const auto changelog = root_.path() / "CHANGELOG.md";
    write_changelog("## [1.10.10] - 2026-05-16\n\n");
    // Sparse: the bound's worth of zero bytes costs no disk.
    std::filesystem::resize_file(changelog, kMaxChangelogBytes);
    {
        // Append mode puts this heading after the bound's worth of bytes, where a bounded read
        // does not reach. The heading for 1.10.10 stands at the start of the file, well within it.
        std::ofstream tail(changelog, std::ios::app | std::ios::binary);
        tail << "\n## [1.10.9] - 2026-05-15\n";
    }
    EXPECT_EQ(run(kSessionInput), HookOutcome::emitted);
    const auto rows = testing::read_spool_rows(spool());
    ASSERT_EQ(rows.size(), 1U);
    // Read in full, the file lists two releases after 1.10.8. The count of 1 shows that 1.10.9,
    // past the bound, was left out, while the new version's date was still found.
    EXPECT_NE(rows[0].body.find("<step_count>1</step_count>"), std::string::npos) << rows[0].body;
    EXPECT_NE(rows[0].body.find("<new_date>2026-05-16</new_date>"), std::string::npos);
    EXPECT_EQ(notes(), "vesk hook-idle: " + changelog.string() + " is larger than " +
                           std::to_string(kMaxChangelogBytes) +
                           " bytes; releases listed after that are not counted\n");
}

// The notice names each version's release date: that of its first heading, matched by
// precedence (build metadata aside), "unknown" when no heading lists it.
struct DateCase {
    std::string name;
    // The changelog's whole text for the row, so a row can repeat a heading or leave a version
    // out.
    std::string changelog;
    // The version put into the sentinel, which the notice gives as the old one.
    std::string recorded;
    // The value of the version override for the turn, which the notice gives as the new one.
    std::string current;
    std::string old_date;
    std::string new_date;
};

void PrintTo(const DateCase& c, std::ostream* out) { *out << c.name; }

class ReleaseDates : public HookIdleTest, public ::testing::WithParamInterface<DateCase> {};

// The override is changed on a copy of the standard environment, so the home and session settings
// stay as in the other tests. The turn must have emitted before the dates are looked at, since
// they are read from the queued row.
TEST_P(ReleaseDates, AreThoseOfTheFirstHeadingOfEachVersion) {
    const auto& c = GetParam();
    Variables environment = standard_environment();
    environment["KVR_OVERRIDE_PKG_VERSION"] = c.current;
    use_environment(std::move(environment));
    make_perch();
    write_changelog(c.changelog);
    write_sentinel(R"({"version":")" + c.recorded + R"("})");
    ASSERT_EQ(run(kSessionInput), HookOutcome::emitted);
    const auto rows = testing::read_spool_rows(spool());
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_NE(rows[0].body.find("<old_date>" + c.old_date + "</old_date>"), std::string::npos)
        << rows[0].body;
    EXPECT_NE(rows[0].body.find("<new_date>" + c.new_date + "</new_date>"), std::string::npos)
        << rows[0].body;
}

// In ListedTwice, 1.10.9 is dated 05-15 and 05-14 and the first one counts. For build metadata,
// 1.10.9+local has the precedence of 1.10.9 and takes its date, but 1.10.10-rc.1 sorts below
// 1.10.10 and matches no heading, hence "unknown". The downgrade row shows that a lower current
// version is announced too, with 05-16 as the old date and 05-14 as the new.
INSTANTIATE_TEST_SUITE_P(
    Table, ReleaseDates,
    ::testing::Values(DateCase{"ListedTwice",
                               "## [1.10.10] - 2026-05-17\n## [1.10.10] - 2026-05-16\n"
                               "## [1.10.9] - 2026-05-15\n## [1.10.9] - 2026-05-14\n",
                               "1.10.9", "1.10.10", "2026-05-15", "2026-05-17"},
                      DateCase{"BuildMetadataAside", std::string(testing::kSixEntryChangelog),
                               "1.10.9+local", "1.10.10+b7", "2026-05-15", "2026-05-16"},
                      DateCase{"APreReleaseIsNotItsRelease",
                               std::string(testing::kSixEntryChangelog), "1.10.10-rc.1", "1.10.10",
                               "unknown", "2026-05-16"},
                      DateCase{"UnlistedNewVersion", std::string(testing::kSixEntryChangelog),
                               "1.10.9", "1.10.11", "2026-05-15", "unknown"},
                      DateCase{"Downgrade", std::string(testing::kSixEntryChangelog), "1.10.10",
                               "1.10.8", "2026-05-16", "2026-05-14"}),
    [](const auto& test) { return test.param.name; });

// The versions differ, so there is a change to announce even when no heading can be counted: the
// step count has a floor of one. The missing file costs a note and the dates, not the notice.
TEST_F(HookIdleTest, AMissingChangelogStillCountsOneStepWithUnknownDates) {
    make_perch();
    write_sentinel(R"({"version":"1.10.9"})");
    EXPECT_EQ(run(kSessionInput), HookOutcome::emitted);
    const auto rows = testing::read_spool_rows(spool());
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_NE(rows[0].body.find("<step_count>1</step_count>"), std::string::npos);
    EXPECT_NE(rows[0].body.find("<old_date>unknown</old_date>"), std::string::npos);
    EXPECT_NE(notes().find("CHANGELOG.md"), std::string::npos) << notes();
}

class MalformedSentinel : public HookIdleTest, public ::testing::WithParamInterface<std::string> {};

// What the sentinel held is lost here, so there is no old version a notice could name. The turn
// records the current version and queues nothing, but unlike a true first install it leaves a
// note.
TEST_P(MalformedSentinel, IsTreatedAsAFirstInstall) {
    make_perch();
    write_changelog();
    write_sentinel(GetParam());
    EXPECT_EQ(run(kSessionInput), HookOutcome::first_install);
    EXPECT_EQ(sentinel_text(), R"({"version":"1.10.10"})");
    EXPECT_FALSE(std::filesystem::exists(spool()));
    EXPECT_NE(notes().find("unusable"), std::string::npos) << notes();
}

// The rows fail at different stages: text that is not JSON, JSON of the wrong shape, a version
// that does not parse, and size. The blank row is one byte over the bound. The last row is
// well-formed JSON with a good version, refused because its padding alone fills the bound.
INSTANTIATE_TEST_SUITE_P(Table, MalformedSentinel,
                         ::testing::Values("{\"version\":\"$(echo pwned)\"}",
                                           "not-json-at-all-just-garbage", "",
                                           R"({"version":"1.10"})", R"({"version":[]})", "[]",
                                           std::string(kMaxSentinelBytes + 1, ' '),
                                           R"({"version":"1.10.9","pad":")" +
                                               std::string(kMaxSentinelBytes, 'x') + "\"}"),
                         [](const auto& row) {
                             // Test names may hold letters, digits and underscores, which these
                             // raw values do not keep to, so the name is made from the index and a
                             // cleaned form of the value.
                             return vc_testkit::case_name(row.index, row.param);
                         });

// A version object padded with blanks is read as one up to the sentinel's bound. Past it,
// the file is unusable: a first install rewrites it compactly, so however it was padded
// no later turn reads more than the few bytes of the version.
struct PaddedCase {
    std::string version;
    // Blanks between the version's closing quote and the brace, where JSON allows them, so the
    // document stays valid at any size and its length alone decides.
    std::size_t padding;
    HookOutcome outcome;
};

void PrintTo(const PaddedCase& c, std::ostream* out) { *out << c.version << " + " << c.padding; }

class PaddedSentinel : public HookIdleTest, public ::testing::WithParamInterface<PaddedCase> {};

// An unchanged turn must keep the padded text byte for byte. The other two outcomes both record
// the current version, so both must end with the compact form, however the file looked before.
TEST_P(PaddedSentinel, IsReadAsTheVersionItNamesWithinTheBound) {
    const auto& [version, padding, outcome] = GetParam();
    make_perch();
    write_changelog();
    const std::string padded = R"({"version":")" + version + "\"" + std::string(padding, ' ') + "}";
    write_sentinel(padded);
    EXPECT_EQ(run(kSessionInput), outcome) << notes();
    if (outcome == HookOutcome::unchanged) {
        EXPECT_EQ(sentinel_text(), padded);
    } else {
        EXPECT_EQ(sentinel_text(), R"({"version":"1.10.10"})");
    }
    if (outcome == HookOutcome::emitted) {
        const auto rows = testing::read_spool_rows(spool());
        ASSERT_EQ(rows.size(), 1U);
        EXPECT_NE(rows[0].body.find("<old>" + version + "</old>"), std::string::npos);
    } else {
        EXPECT_FALSE(std::filesystem::exists(spool()));
    }
}

// The text around the blanks is 14 bytes, and 1.10.10 adds 7. With a padding of the bound less 30
// the file is 9 bytes under the bound and is read; with a padding equal to the bound it is 21
// bytes over and counts as unusable, though it names the current version.
INSTANTIATE_TEST_SUITE_P(
    Table, PaddedSentinel,
    ::testing::Values(PaddedCase{"1.10.10", kMaxSentinelBytes - 30, HookOutcome::unchanged},
                      PaddedCase{"1.10.8", kMaxSentinelBytes - 30, HookOutcome::emitted},
                      PaddedCase{"1.10.10", kMaxSentinelBytes, HookOutcome::first_install}),
    [](const auto& row) {
        return vc_testkit::case_name(row.index,
                                     row.param.version + "_" + std::to_string(row.param.padding));
    });

struct GuardCase {
    std::string name;
    // What the hook reads as its input, passed on unparsed so that rows can hold broken or
    // oversized documents.
    std::string document;
    // Laid over the standard environment, so a row names just the variables it adds or replaces.
    Variables extra_environment;
};

void PrintTo(const GuardCase& c, std::ostream* out) { *out << c.name; }

class Guard : public HookIdleTest, public ::testing::WithParamInterface<GuardCase> {};

// The sentinel holds an older version, so a turn that got past its guard would queue a notice and
// rewrite the file. That makes each untouched file evidence that the guard held.
TEST_P(Guard, SkipsWithoutTouchingAnyFile) {
    make_perch();
    make_perch("test-nobody", "");  // a record without a session is no session's perch
    write_changelog();
    write_sentinel(R"({"version":"1.10.9"})");
    Variables environment = standard_environment();
    for (const auto& [name, value] : GetParam().extra_environment) {
        environment[name] = value;
    }
    use_environment(std::move(environment));
    EXPECT_EQ(run(GetParam().document), HookOutcome::skipped);
    EXPECT_EQ(sentinel_text(), R"({"version":"1.10.9"})");
    EXPECT_FALSE(std::filesystem::exists(spool()));
    EXPECT_FALSE(std::filesystem::exists(spool("test-nobody")));
    // The lock file is created on the way to a notice, so its absence shows that the turn was
    // turned away before it tried to take the lock.
    EXPECT_FALSE(std::filesystem::exists(root_.path() / ".vesk.lock"));
}

// EmptySessionId pairs with the perch that has no session: comparing the two empty strings would
// match them. TooLarge names the right session and pads the document with blanks beyond the input
// bound, so size alone stops it. The value "yes" shows that the variable does not have to be "1".
INSTANTIATE_TEST_SUITE_P(
    Table, Guard,
    ::testing::Values(
        GuardCase{"EchoCommune", std::string(kSessionInput), {{"VESK_ECHO_COMMUNE", "1"}}},
        GuardCase{
            "EchoCommuneAnyValue", std::string(kSessionInput), {{"VESK_ECHO_COMMUNE", "yes"}}},
        GuardCase{"StopHookActive", R"({"session_id":"test-session","stop_hook_active":true})", {}},
        GuardCase{"NoSessionId", "{}", {}}, GuardCase{"EmptySessionId", R"({"session_id":""})", {}},
        GuardCase{"SessionWithoutPerch", R"({"session_id":"another-session"})", {}},
        GuardCase{"NotJson", "garbage", {}}, GuardCase{"Empty", "", {}},
        GuardCase{"WrongType", R"({"session_id":["test-session"]})", {}},
        GuardCase{"TooLarge",
                  R"({"session_id":"test-session","pad":")" + std::string(kMaxHookInputBytes, ' ') +
                      "\"}",
                  {}}),
    [](const auto& test) { return test.param.name; });

class EchoCommuneValue : public HookIdleTest, public ::testing::WithParamInterface<std::string> {};

// The other half of the guard's rule: a variable that is set but empty, or "0", counts as off, so
// the turn goes on and announces the change.
TEST_P(EchoCommuneValue, ThatIsEmptyOrZeroDoesNotGuard) {
    make_perch();
    write_changelog();
    write_sentinel(R"({"version":"1.10.9"})");
    Variables environment = standard_environment();
    environment["VESK_ECHO_COMMUNE"] = GetParam();
    use_environment(std::move(environment));
    EXPECT_EQ(run(kSessionInput), HookOutcome::emitted);
}

INSTANTIATE_TEST_SUITE_P(Table, EchoCommuneValue, ::testing::Values("", "0"), [](const auto& row) {
    return vc_testkit::case_name(row.index, row.param);
});

// A sentinel store whose writes fail, standing in for a run killed after it
// queued its notice and before it recorded the new version.
class DyingSentinelStore final : public SentinelStore {
  public:
    // Reading is passed to the real store, so the turn sees the version on disk and gets as far as
    // queuing its notice.
    [[nodiscard]] SentinelReading read(const std::filesystem::path& sentinel) const override {
        return FileSentinelStore().read(sentinel);
    }
    void write(const std::filesystem::path&, const SemVer&) const override {
        throw std::runtime_error("killed before the sentinel was replaced");
    }
};

// A collaborator that fails in a way nobody planned for: the hook notes it and ends.
class ThrowingHookInputParser final : public HookInputParser {
  public:
    // The flag picks which kind of failure parse throws: one derived from std::exception, which
    // carries a message, or a plain int, which a handler for std::exception does not catch.
    explicit ThrowingHookInputParser(bool standard) : standard_(standard) {}
    [[nodiscard]] HookInput parse(std::string_view /*document*/) const override {
        if (standard_) {
            throw std::length_error("parser gave up");
        }
        throw 42;  // NOLINT(hicpp-exception-baseclass): what a careless component may throw
    }

  private:
    bool standard_;
};

// The two kinds end differently. A plain int has no message, so the note is general and the
// outcome is failed; a standard exception has its text put in the note and the turn counts as
// skipped. Parsing comes before any write, so in both cases sentinel and spool stay as they were.
TEST_F(HookIdleTest, AnyFailureOfACollaboratorEndsTheTurnWithANote) {
    make_perch();
    write_sentinel(R"({"version":"1.10.9"})");
    components_.hook_input_parser = std::make_unique<ThrowingHookInputParser>(false);
    EXPECT_EQ(run(kSessionInput), HookOutcome::failed);
    EXPECT_EQ(notes(), "vesk hook-idle: unexpected failure; skipped\n");
    components_.hook_input_parser = std::make_unique<ThrowingHookInputParser>(true);
    EXPECT_EQ(run(kSessionInput), HookOutcome::skipped);
    EXPECT_EQ(notes(),
              "vesk hook-idle: unexpected failure; skipped\n"
              "vesk hook-idle: parser gave up; skipped\n");
    EXPECT_EQ(sentinel_text(), R"({"version":"1.10.9"})");
    EXPECT_FALSE(std::filesystem::exists(spool()));
}

TEST_F(HookIdleTest, ANoticeQueuedByARunThatDiedIsNotQueuedAgain) {
    make_perch();
    write_changelog();
    write_sentinel(R"({"version":"1.10.9"})");
    components_.sentinel_store = std::make_unique<DyingSentinelStore>();
    // The outcome is emitted although the new version could not be recorded: the notice is in the
    // spool by then. The sentinel still says 1.10.9, so the next turn sees the same change again
    // and has to recognise its own notice.
    ASSERT_EQ(run(kSessionInput), HookOutcome::emitted);
    ASSERT_EQ(sentinel_text(), R"({"version":"1.10.9"})");
    components_.sentinel_store = std::make_unique<FileSentinelStore>();
    // With a working store the second turn finds the change already announced, adds no row and
    // completes the step that was left undone by recording 1.10.10.
    EXPECT_EQ(run(kSessionInput), HookOutcome::already_queued);
    EXPECT_EQ(testing::read_spool_rows(spool()).size(), 1U);
    EXPECT_EQ(sentinel_text(), R"({"version":"1.10.10"})");
}

// Here too the sentinel reads 1.10.9 after a notice for that change, yet a second notice is due.
// The difference from the run that died is that the old version was written anew after the notice,
// so the version text alone cannot decide whether a change has been announced.
TEST_F(HookIdleTest, AVersionRecordedAgainIsAnnouncedAgain) {
    make_perch();
    write_changelog();
    write_sentinel(R"({"version":"1.10.9"})");
    ASSERT_EQ(run(kSessionInput), HookOutcome::emitted);
    // What `vesk version-remind 1.10.9` does: a new write of the old version.
    FileSentinelStore().write(sentinel(), *SemVer::parse("1.10.9"));
    EXPECT_EQ(run(kSessionInput), HookOutcome::emitted);
    EXPECT_EQ(testing::read_spool_rows(spool()).size(), 2U);
    EXPECT_EQ(sentinel_text(), R"({"version":"1.10.10"})");
}

TEST_F(HookIdleTest, AFailedEnqueueKeepsTheOldVersionForTheNextTurn) {
    make_perch();
    write_changelog();
    write_sentinel(R"({"version":"1.10.9"})");
    // A directory where the database file belongs cannot be opened as a database, so queuing fails
    // after the change was detected. The version must not be recorded then, or the notice would be
    // lost: the old one stays and the next turn tries again.
    std::filesystem::create_directory(spool());
    EXPECT_EQ(run(kSessionInput), HookOutcome::failed);
    EXPECT_EQ(sentinel_text(), R"({"version":"1.10.9"})");
    EXPECT_NE(notes().find("version check failed"), std::string::npos) << notes();
}

TEST_F(HookIdleTest, FallsBackToHomeAndToTheProductHomeForTheChangelog) {
    const auto product_home = root_.path() / ".kvr";
    testing::write_perch(product_home / "veskery", "test-vesk", "test-session", "listen");
    testing::write_file(product_home / "CHANGELOG.md", testing::kSixEntryChangelog);
    testing::write_file(product_home / "last-seen-version.json", R"({"version":"1.10.5"})");
    // This replaces the whole environment. An empty KVR_HOME counts as unset, so the product home
    // becomes .kvr under HOME, and perch, changelog and sentinel must all be found there. The five
    // steps from 1.10.5 show that this changelog was the one read.
    use_environment({{"HOME", root_.path().string()},
                     {"KVR_HOME", ""},
                     {"KVR_OVERRIDE_PKG_VERSION", "1.10.10"}});
    EXPECT_EQ(run(kSessionInput), HookOutcome::emitted);
    const auto rows = testing::read_spool_rows(product_home / "veskery" / "test-vesk" / "spool.db");
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_NE(rows[0].body.find("<step_count>5</step_count>"), std::string::npos) << rows[0].body;
    EXPECT_EQ(testing::read_file(product_home / "last-seen-version.json"),
              R"({"version":"1.10.10"})");
}

// An override that names no version: the turn is skipped, nothing is queued or recorded.
class UnusableOverride : public HookIdleTest, public ::testing::WithParamInterface<std::string> {};

// An unusable override does not fall back to the built-in version. Recording that one would hide
// the mistake, so the turn stops with the old sentinel in place and a note that quotes the value.
TEST_P(UnusableOverride, SkipsTheTurnWithANote) {
    make_perch();
    write_changelog();
    write_sentinel(R"({"version":"1.10.9"})");
    Variables environment = standard_environment();
    environment["KVR_OVERRIDE_PKG_VERSION"] = GetParam();
    use_environment(std::move(environment));
    EXPECT_EQ(run(kSessionInput), HookOutcome::skipped);
    EXPECT_EQ(sentinel_text(), R"({"version":"1.10.9"})");
    EXPECT_FALSE(std::filesystem::exists(spool()));
    EXPECT_NE(notes().find("KVR_OVERRIDE_PKG_VERSION " + quote_for_note(GetParam())),
              std::string::npos)
        << notes();
}

// An empty value is set and unusable, which is not the same as a missing variable. The last row
// parses as a pre-release but is 8 bytes longer than a recorded version may be; once written, it
// would make the sentinel unusable for the next turn.
INSTANTIATE_TEST_SUITE_P(Table, UnusableOverride,
                         ::testing::Values("1.10", "garbage", "v1.10.10", "", " 1.10.10",
                                           // valid, but too long to be read back once recorded
                                           "1.10.10-" +
                                               std::string(kMaxRecordedVersionBytes, 'a')));

TEST_F(HookIdleTest, WithoutAnOverrideTheBuiltInVersionIsCurrent) {
    make_perch();
    Variables environment = standard_environment();
    environment.erase("KVR_OVERRIDE_PKG_VERSION");
    use_environment(std::move(environment));
    EXPECT_EQ(run(kSessionInput), HookOutcome::first_install);
    // The expected version is joined to its neighbours as adjacent literals, so the macro has to
    // expand to a string literal.
    EXPECT_EQ(sentinel_text(), R"({"version":")" VESK_EXPECTED_VERSION R"("})");
}

// Lays out a live perch and its partner, whose id is the live one's with "-psyche" added. A test
// then needs to write just the sentinel, which decides whether the turn emits and so whether the
// marker step runs.
class EchoCommuneStepTest : public HookIdleTest {
  protected:
    EchoCommuneStepTest() {
        make_perch("test-live", "test-session-live", "live");
        make_perch("test-live-psyche", "test-session-psyche", "psyche");
        write_changelog();
    }
    // Looks at the entry itself and does not follow a link, so a dangling link at the marker's
    // place counts as present. A missing perch gives false, not an error.
    [[nodiscard]] bool marker_in(std::string_view id) const {
        return std::filesystem::exists(
            std::filesystem::symlink_status(veskery() / id / ".more-done"));
    }
    static constexpr std::string_view kLiveInput = R"({"session_id":"test-session-live"})";
};

// The session belongs to the live perch but the marker goes to its partner; the second check
// catches a marker put in the perch the turn ran for.
TEST_F(EchoCommuneStepTest, MarksTheTurnDoneInThePsychePerchWhenNothingWasEmitted) {
    write_sentinel(R"({"version":"1.10.10"})");
    EXPECT_EQ(run(kLiveInput), HookOutcome::unchanged);
    EXPECT_TRUE(marker_in("test-live-psyche"));
    EXPECT_FALSE(marker_in("test-live"));
}

TEST_F(EchoCommuneStepTest, NeverRunsAfterAnEmission) {
    write_sentinel(R"({"version":"1.10.9"})");
    EXPECT_EQ(run(kLiveInput), HookOutcome::emitted);
    EXPECT_FALSE(marker_in("test-live-psyche"));
    EXPECT_FALSE(marker_in("test-live"));
}

// A notice that is already waiting counts like a fresh one: the turn still has something to say,
// so it is not marked done. The failing store sets this up by leaving the old version in place
// after the first notice.
TEST_F(EchoCommuneStepTest, NeverRunsWhenTheNoticeWasAlreadyQueued) {
    write_sentinel(R"({"version":"1.10.9"})");
    components_.sentinel_store = std::make_unique<DyingSentinelStore>();
    ASSERT_EQ(run(kLiveInput), HookOutcome::emitted);
    ASSERT_FALSE(marker_in("test-live-psyche"));
    components_.sentinel_store = std::make_unique<FileSentinelStore>();
    EXPECT_EQ(run(kLiveInput), HookOutcome::already_queued);
    EXPECT_FALSE(marker_in("test-live-psyche"));
}

// The psyche session is a perch of its own, but not a live one. The doubled suffix is checked
// because adding "-psyche" to this id without looking at its mode would aim at that name.
TEST_F(EchoCommuneStepTest, IsNotForPerchesThatAreNotLive) {
    write_sentinel(R"({"version":"1.10.10"})");
    EXPECT_EQ(run(R"({"session_id":"test-session-psyche"})"), HookOutcome::unchanged);
    EXPECT_FALSE(marker_in("test-live-psyche"));
    EXPECT_FALSE(marker_in("test-live-psyche-psyche"));
}

TEST_F(EchoCommuneStepTest, RenewsTheTimeStampOfAMarkerLeftByAnEarlierTurnAndNotesNothing) {
    write_sentinel(R"({"version":"1.10.10"})");
    const auto marker = veskery() / "test-live-psyche" / ".more-done";
    testing::write_file(marker, "");
    const auto long_ago = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    std::filesystem::last_write_time(marker, long_ago);
    EXPECT_EQ(run(kLiveInput), HookOutcome::unchanged);
    // The marker was set back 24 hours; a stamp later than 23 hours after that lies within the
    // last hour, so the turn must have renewed it. The wide margin keeps clock granularity out of
    // the comparison.
    EXPECT_GT(std::filesystem::last_write_time(marker), long_ago + std::chrono::hours(23));
    EXPECT_EQ(notes(), "");
}

// A live perch need not have a partner. The step must not create the directory to have a place for
// its marker, and the absence is ordinary, so it leaves no note.
TEST_F(EchoCommuneStepTest, WithoutAPsychePerchDoesNothingAndNotesNothing) {
    std::filesystem::remove_all(veskery() / "test-live-psyche");
    write_sentinel(R"({"version":"1.10.10"})");
    EXPECT_EQ(run(kLiveInput), HookOutcome::unchanged);
    EXPECT_FALSE(marker_in("test-live-psyche"));
    EXPECT_FALSE(std::filesystem::exists(veskery() / "test-live-psyche"));
    EXPECT_EQ(notes(), "");
}

// What stands at the marker's place and cannot be made a marker: the step notes why,
// leaves it alone (never follows a link, never blocks on a FIFO) and the turn's outcome holds.
struct MarkerObstacle {
    std::string name;
    // Puts the obstacle in place before the turn. The root is passed as well so that a link can
    // point at a target outside the perch.
    std::function<void(const std::filesystem::path& marker, const std::filesystem::path& root)>
        place;
    // The system's text for the error that opening the marker gives, compared as the end of the
    // exact note.
    std::string cause;
};

void PrintTo(const MarkerObstacle& obstacle, std::ostream* out) { *out << obstacle.name; }

class EchoCommuneStepFailure : public EchoCommuneStepTest,
                               public ::testing::WithParamInterface<MarkerObstacle> {};

TEST_P(EchoCommuneStepFailure, IsNotedAndDoesNotChangeTheOutcome) {
    write_sentinel(R"({"version":"1.10.10"})");
    const auto marker = veskery() / "test-live-psyche" / ".more-done";
    GetParam().place(marker, root_.path());
    // The type is read without following a link, so a link replaced by a regular file shows as a
    // change. The target "elsewhere" does not exist beforehand; finding it afterwards would mean
    // the link was followed and the file created through it.
    const auto before = std::filesystem::symlink_status(marker).type();
    EXPECT_EQ(run(kLiveInput), HookOutcome::unchanged);
    EXPECT_EQ(notes(), "vesk hook-idle: echo-commune step failed: cannot open " + marker.string() +
                           ": " + GetParam().cause + "\n");
    EXPECT_EQ(std::filesystem::symlink_status(marker).type(), before);
    EXPECT_FALSE(std::filesystem::exists(root_.path() / "elsewhere"));
    EXPECT_EQ(sentinel_text(), R"({"version":"1.10.10"})");
}

// Each cause is an error of open(2): a link refused when links are not followed, a directory
// opened for writing, and a FIFO opened for writing without blocking while nobody reads it. A
// blocking open of that FIFO would wait for a reader and hang the turn.
INSTANTIATE_TEST_SUITE_P(
    Table, EchoCommuneStepFailure,
    ::testing::Values(MarkerObstacle{"SymbolicLink",
                                     [](const auto& marker, const auto& root) {
                                         std::filesystem::create_symlink(root / "elsewhere",
                                                                         marker);
                                     },
                                     "Too many levels of symbolic links"},
                      MarkerObstacle{"Directory",
                                     [](const auto& marker, const auto& /*root*/) {
                                         std::filesystem::create_directory(marker);
                                     },
                                     "Is a directory"},
                      MarkerObstacle{"FifoWithoutReader",
                                     [](const auto& marker, const auto& /*root*/) {
                                         ASSERT_EQ(::mkfifo(marker.c_str(), 0644), 0);
                                     },
                                     "No such device or address"}),
    [](const auto& test) { return test.param.name; });

// A psyche perch that is a link would take the marker out of the product home's tree.
TEST_F(EchoCommuneStepTest, APsychePerchThatIsALinkIsSkippedWithANote) {
    write_sentinel(R"({"version":"1.10.10"})");
    const auto elsewhere = root_.path() / "elsewhere";
    // The real perch moves aside with all its files and a link takes its name, so the link is the
    // sole difference from a perch that would get the marker.
    std::filesystem::rename(veskery() / "test-live-psyche", elsewhere);
    std::filesystem::create_directory_symlink(elsewhere, veskery() / "test-live-psyche");
    EXPECT_EQ(run(kLiveInput), HookOutcome::unchanged);
    EXPECT_NE(notes().find("echo-commune step failed: " +
                           (veskery() / "test-live-psyche").string() + " is a symbolic link"),
              std::string::npos)
        << notes();
    EXPECT_FALSE(std::filesystem::exists(elsewhere / ".more-done"));
}

// Every wait of a turn takes from one deadline, so however they fall together the turn
// ends near it. Each row holds what another process keeps from the turn.
struct HeldResource {
    std::string name;
    // Called once the sandbox is laid out and before the turn starts. The function it returns must
    // keep the holder alive until the test calls it after the turn, or the resource would be free
    // too early.
    std::function<std::function<void()>(const std::filesystem::path& root)>
        hold;  // gives the release
    std::string note;
};

void PrintTo(const HeldResource& row, std::ostream* out) { *out << row.name; }

class WaitsOfOneTurn : public HookIdleTest, public ::testing::WithParamInterface<HeldResource> {};

// The document cannot arrive before 150 ms of the 400 ms are gone, so at most about 250 ms are
// left to wait for the held resource. If that wait had a fresh 400 ms of its own, the turn would
// run to 550 ms or more.
TEST_P(WaitsOfOneTurn, EndWithinTheTurnsDeadline) {
    using std::chrono::milliseconds;
    constexpr milliseconds kLimit{400};
    constexpr milliseconds kInputDelay{150};
    make_perch();
    write_changelog();
    // An older version is needed: it gives the turn a notice to queue, which brings it to the lock
    // and the spool.
    write_sentinel(R"({"version":"1.10.9"})");
    const auto release = GetParam().hold(root_.path());

    // The document comes late, and its writer keeps the pipe open.
    std::array<int, 2> pipe_ends{};
    ASSERT_EQ(::pipe(pipe_ends.data()), 0);
    const FileDescriptor reader(pipe_ends[0]);
    // Stays open during the whole turn, so the reader sees no end of file after the document and
    // cannot rely on one to stop reading.
    const FileDescriptor writer(pipe_ends[1]);
    std::thread late_writer([&] {
        std::this_thread::sleep_for(kInputDelay);
        ASSERT_EQ(::write(writer.get(), kSessionInput.data(), kSessionInput.size()),
                  static_cast<ssize_t>(kSessionInput.size()));
    });
    // The clock starts just before the deadline is made, so the measured time covers the whole of
    // it.
    const auto start = std::chrono::steady_clock::now();
    const HookOutcome outcome =
        run_hook_idle(components_, reader.get(), diagnostics_, Deadline(kLimit));
    const auto took = std::chrono::steady_clock::now() - start;
    // The thread is joined and the resource released before the first check, so a failed check
    // leaves neither a running thread nor a held lock behind.
    late_writer.join();
    release();

    EXPECT_EQ(outcome, HookOutcome::failed) << notes();
    EXPECT_NE(notes().find(GetParam().note), std::string::npos) << notes();
    // The lower limit shows that the turn used its time to wait and did not give up at once; 50 ms
    // are allowed for timing differences.
    EXPECT_GE(took, kLimit - milliseconds{50});
    // Waits with bounds of their own would add up to twice the limit and more.
    EXPECT_LT(took, 2 * kLimit);
    EXPECT_EQ(sentinel_text(), R"({"version":"1.10.9"})");
}

INSTANTIATE_TEST_SUITE_P(
    Table, WaitsOfOneTurn,
    ::testing::Values(HeldResource{"lock",
                                   [](const std::filesystem::path& root) -> std::function<void()> {
                                       // flock(2) locks belong to an open file description, so
                                       // this separate open conflicts with the turn's own even
                                       // though both are in one process. A shared pointer is used
                                       // because a std::function must be copyable.
                                       auto lock =
                                           std::make_shared<FileDescriptor>(FileDescriptor::open(
                                               root / ".vesk.lock", O_RDWR | O_CREAT, 0600));
                                       // An EXPECT, since an ASSERT returns without a value and
                                       // cannot stand in a function that has to return one.
                                       EXPECT_EQ(::flock(lock->get(), LOCK_EX), 0);
                                       // The captured pointer keeps the descriptor open until the
                                       // release; closing it would drop the lock.
                                       return [lock] { ::flock(lock->get(), LOCK_UN); };
                                   },
                                   "cannot lock "},
                      HeldResource{"spool",
                                   [](const std::filesystem::path& root) -> std::function<void()> {
                                       const auto spool =
                                           root / "veskery" / "test-vesk" / "spool.db";
                                       // The table is created first, so the held lock is the one
                                       // thing that keeps the turn from adding its row.
                                       testing::execute_sql(spool, std::string(kCreateMessages));
                                       auto holder = std::make_shared<SqliteDatabase>(
                                           spool, std::chrono::milliseconds{0});
                                       // Takes the lock at once, where a plain BEGIN would wait
                                       // for the first statement that needs it. The turn's own
                                       // connection then finds the database locked until the
                                       // ROLLBACK.
                                       holder->execute("BEGIN EXCLUSIVE");
                                       return [holder] { holder->execute("ROLLBACK"); };
                                   },
                                   "database is locked"}),
    [](const auto& row) { return row.param.name; });

// As root (sudo) in a home another user owns, the tool writes nothing there: files made by
// root would lock that user's own turns out for good.
TEST_F(HookIdleTest, AsRootInAnotherUsersHomeWritesNothing) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root: run as another user, the tool has nothing to refuse";
    }
    make_perch();
    write_changelog();
    write_sentinel(R"({"version":"1.10.9"})");
    constexpr uid_t kOtherUser = 65534;
    // Just the top directory changes hands; what lies below still belongs to root. The refusal
    // therefore has to come from the owner of the home itself.
    ASSERT_EQ(::chown(root_.path().c_str(), kOtherUser, kOtherUser), 0);
    // Collects names, not contents: it shows files that were added or removed, such as a lock file
    // or a spool. The sentinel's text is checked on its own below.
    const auto listing = [this] {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root_.path())) {
            names.insert(entry.path().string());
        }
        return names;
    };
    const auto before = listing();
    EXPECT_EQ(run(kSessionInput), HookOutcome::skipped);
    EXPECT_EQ(notes(), "vesk hook-idle: running as root, but " + root_.path().string() +
                           " belongs to user 65534: nothing is written there, so that user's own "
                           "runs keep working; run vesk as that user; skipped\n");
    // Clears the first turn's note so that the next check sees what version-remind wrote. That
    // command records a version too, so it must refuse for the same reason and report it through
    // its exit code.
    notes_.str("");
    EXPECT_EQ(run_version_remind(components_, "1.10.8", diagnostics_), exit_code::kCannotRecord);
    EXPECT_NE(notes().find("vesk hook-idle: cannot record 1.10.8: running as root, but " +
                           root_.path().string() + " belongs to user 65534"),
              std::string::npos)
        << notes();
    EXPECT_EQ(listing(), before);
    EXPECT_EQ(sentinel_text(), R"({"version":"1.10.9"})");
    ASSERT_EQ(::chown(root_.path().c_str(), 0, 0), 0);
}

// A lock file another account made, which this user may read but not write: flock(2)
// needs no write access, so it still serves as the lock.
TEST_F(HookIdleTest, ALockFileTheUserMayOnlyReadStillServes) {
    // Root passes over the permission bits, so as root the file below would be writable and the
    // read-only case would not arise.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root may write any file: needs a user without root's privileges";
    }
    make_perch();
    write_changelog();
    write_sentinel(R"({"version":"1.10.9"})");
    testing::write_file(root_.path() / ".vesk.lock", "");
    std::filesystem::permissions(root_.path() / ".vesk.lock",
                                 std::filesystem::perms::owner_read |
                                     std::filesystem::perms::group_read |
                                     std::filesystem::perms::others_read);
    EXPECT_EQ(run(kSessionInput), HookOutcome::emitted) << notes();
    EXPECT_EQ(notes(), "");
    EXPECT_EQ(sentinel_text(), R"({"version":"1.10.10"})");
}

// The turn's buffers live on the heap: it runs on a stack of 64 KiB, as under
// `prlimit --stack=65536`.
TEST_F(HookIdleTest, ATurnRunsOnA64KiBStack) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // Some compilers define these macros under a sanitizer, while others answer through
    // __has_feature, so both are asked.
    GTEST_SKIP() << "a sanitizer's own frames need more stack than the tool's";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    // The query sits in a nested condition because a preprocessor without __has_feature cannot
    // parse the call, even behind a defined() test in the same line.
    GTEST_SKIP() << "a sanitizer's own frames need more stack than the tool's";
#endif
#endif
    make_perch();
    write_changelog();
    write_sentinel(R"({"version":"1.10.9"})");
    const auto input = input_dir_.path() / "input.json";
    testing::write_file(input, kSessionInput);
    const FileDescriptor fd = FileDescriptor::open(input, O_RDONLY);
    // A pthread entry function takes a single pointer, so the turn's arguments and its result
    // travel in this struct. It lives on the test's stack, which holds because the thread is
    // joined before the test returns.
    struct Turn {
        const Components* components;
        Diagnostics* diagnostics;
        int fd;
        // Starts as an outcome the test does not accept, so a turn that set no result cannot pass.
        HookOutcome outcome = HookOutcome::skipped;
    } turn{&components_, &diagnostics_, fd.get()};
    pthread_attr_t attributes;
    ASSERT_EQ(::pthread_attr_init(&attributes), 0);
    // 64 * 1024 is 65536 bytes. The pthread calls are used because std::thread has no way to set a
    // stack size.
    ASSERT_EQ(::pthread_attr_setstacksize(&attributes, std::size_t{64} * 1024), 0);
    pthread_t thread{};
    ASSERT_EQ(::pthread_create(
                  &thread, &attributes,
                  [](void* argument) -> void* {
                      // The lambda captures nothing, as it must to convert to the plain function
                      // pointer that pthread_create takes; what it needs comes through the
                      // argument.
                      auto& t = *static_cast<Turn*>(argument);
                      t.outcome = run_hook_idle(*t.components, t.fd, *t.diagnostics);
                      return nullptr;
                  },
                  &turn),
              0);
    // The join also orders the thread's write of the outcome before the read below.
    ASSERT_EQ(::pthread_join(thread, nullptr), 0);
    ::pthread_attr_destroy(&attributes);
    // The emitting path is the one tried, so changelog, lock, spool and sentinel are all handled
    // on the small stack. An overflow would end the whole process, not just this check.
    EXPECT_EQ(turn.outcome, HookOutcome::emitted) << notes();
    EXPECT_EQ(testing::read_spool_rows(spool()).size(), 1U);
}

}  // namespace
}  // namespace vesk

#include "vesk/hook_idle.hpp"

#include <chrono>
#include <fstream>
#include <functional>
#include <set>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <vc_testkit/case_name.hpp>

#include "support/enum_printers.hpp"
#include "support/files.hpp"
#include "support/hook_sandbox.hpp"
#include "support/spool_rows.hpp"
#include "vesk/changelog.hpp"
#include "vesk/sentinel.hpp"

namespace vesk {
namespace {

using testing::kSessionInput;
using testing::Variables;

class HookIdleTest : public testing::HookSandbox {};

TEST_F(HookIdleTest, FirstInstallRecordsTheCurrentVersionSilently) {
    make_perch();
    write_changelog();
    EXPECT_EQ(run(kSessionInput), HookOutcome::first_install);
    EXPECT_EQ(sentinel_text(), R"({"version":"1.10.10"})");
    EXPECT_FALSE(std::filesystem::exists(spool()));
    EXPECT_EQ(notes(), "");
}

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

// This process's open descriptors, by what they name.
std::multiset<std::string> open_descriptors() {
    std::multiset<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        names.insert(std::filesystem::read_symlink(entry.path(), error).string());
    }
    return names;
}

TEST_F(HookIdleTest, ATurnLeavesNoDescriptorOpen) {
    make_perch();
    write_changelog();
    write_sentinel(R"({"version":"1.10.8"})");
    const auto before = open_descriptors();
    ASSERT_EQ(run(kSessionInput), HookOutcome::emitted);  // a new spool
    write_sentinel(R"({"version":"1.10.9"})");
    ASSERT_EQ(run(kSessionInput), HookOutcome::emitted);  // into the spool it made
    ASSERT_EQ(run(kSessionInput), HookOutcome::unchanged);
    EXPECT_EQ(open_descriptors(), before);
}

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
        std::ofstream tail(changelog, std::ios::app | std::ios::binary);
        tail << "\n## [1.10.9] - 2026-05-15\n";
    }
    EXPECT_EQ(run(kSessionInput), HookOutcome::emitted);
    const auto rows = testing::read_spool_rows(spool());
    ASSERT_EQ(rows.size(), 1U);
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
    std::string changelog;
    std::string recorded;
    std::string current;
    std::string old_date;
    std::string new_date;
};

void PrintTo(const DateCase& c, std::ostream* out) { *out << c.name; }

class ReleaseDates : public HookIdleTest, public ::testing::WithParamInterface<DateCase> {};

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

TEST_P(MalformedSentinel, IsTreatedAsAFirstInstall) {
    make_perch();
    write_changelog();
    write_sentinel(GetParam());
    EXPECT_EQ(run(kSessionInput), HookOutcome::first_install);
    EXPECT_EQ(sentinel_text(), R"({"version":"1.10.10"})");
    EXPECT_FALSE(std::filesystem::exists(spool()));
    EXPECT_NE(notes().find("unusable"), std::string::npos) << notes();
}

INSTANTIATE_TEST_SUITE_P(Table, MalformedSentinel,
                         ::testing::Values("{\"version\":\"$(echo pwned)\"}",
                                           "not-json-at-all-just-garbage", "",
                                           R"({"version":"1.10"})", R"({"version":[]})", "[]",
                                           std::string(kMaxSentinelBytes + 1, ' '),
                                           R"({"version":"1.10.9","pad":")" +
                                               std::string(kMaxSentinelBytes, 'x') + "\"}"),
                         [](const auto& row) {
                             return vc_testkit::case_name(row.index, row.param);
                         });

// A version object padded with blanks is read as one up to the sentinel's bound. Past it,
// the file is unusable: a first install rewrites it compactly, so however it was padded
// no later turn reads more than the few bytes of the version.
struct PaddedCase {
    std::string version;
    std::size_t padding;
    HookOutcome outcome;
};

void PrintTo(const PaddedCase& c, std::ostream* out) { *out << c.version << " + " << c.padding; }

class PaddedSentinel : public HookIdleTest, public ::testing::WithParamInterface<PaddedCase> {};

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
    std::string document;
    Variables extra_environment;
};

void PrintTo(const GuardCase& c, std::ostream* out) { *out << c.name; }

class Guard : public HookIdleTest, public ::testing::WithParamInterface<GuardCase> {};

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
    EXPECT_FALSE(std::filesystem::exists(root_.path() / ".vesk.lock"));
}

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
    ASSERT_EQ(run(kSessionInput), HookOutcome::emitted);
    ASSERT_EQ(sentinel_text(), R"({"version":"1.10.9"})");
    components_.sentinel_store = std::make_unique<FileSentinelStore>();
    EXPECT_EQ(run(kSessionInput), HookOutcome::already_queued);
    EXPECT_EQ(testing::read_spool_rows(spool()).size(), 1U);
    EXPECT_EQ(sentinel_text(), R"({"version":"1.10.10"})");
}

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
    EXPECT_EQ(sentinel_text(), R"({"version":")" VESK_EXPECTED_VERSION R"("})");
}

class EchoCommuneStepTest : public HookIdleTest {
  protected:
    EchoCommuneStepTest() {
        make_perch("test-live", "test-session-live", "live");
        make_perch("test-live-psyche", "test-session-psyche", "psyche");
        write_changelog();
    }
    [[nodiscard]] bool marker_in(std::string_view id) const {
        return std::filesystem::exists(
            std::filesystem::symlink_status(veskery() / id / ".more-done"));
    }
    static constexpr std::string_view kLiveInput = R"({"session_id":"test-session-live"})";
};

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

TEST_F(EchoCommuneStepTest, NeverRunsWhenTheNoticeWasAlreadyQueued) {
    write_sentinel(R"({"version":"1.10.9"})");
    components_.sentinel_store = std::make_unique<DyingSentinelStore>();
    ASSERT_EQ(run(kLiveInput), HookOutcome::emitted);
    ASSERT_FALSE(marker_in("test-live-psyche"));
    components_.sentinel_store = std::make_unique<FileSentinelStore>();
    EXPECT_EQ(run(kLiveInput), HookOutcome::already_queued);
    EXPECT_FALSE(marker_in("test-live-psyche"));
}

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
    EXPECT_GT(std::filesystem::last_write_time(marker), long_ago + std::chrono::hours(23));
    EXPECT_EQ(notes(), "");
}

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
    std::function<void(const std::filesystem::path& marker, const std::filesystem::path& root)>
        place;
    std::string cause;
};

void PrintTo(const MarkerObstacle& obstacle, std::ostream* out) { *out << obstacle.name; }

class EchoCommuneStepFailure : public EchoCommuneStepTest,
                               public ::testing::WithParamInterface<MarkerObstacle> {};

TEST_P(EchoCommuneStepFailure, IsNotedAndDoesNotChangeTheOutcome) {
    write_sentinel(R"({"version":"1.10.10"})");
    const auto marker = veskery() / "test-live-psyche" / ".more-done";
    GetParam().place(marker, root_.path());
    const auto before = std::filesystem::symlink_status(marker).type();
    EXPECT_EQ(run(kLiveInput), HookOutcome::unchanged);
    EXPECT_EQ(notes(), "vesk hook-idle: echo-commune step failed: cannot open " + marker.string() +
                           ": " + GetParam().cause + "\n");
    EXPECT_EQ(std::filesystem::symlink_status(marker).type(), before);
    EXPECT_FALSE(std::filesystem::exists(root_.path() / "elsewhere"));
    EXPECT_EQ(sentinel_text(), R"({"version":"1.10.10"})");
}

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

}  // namespace
}  // namespace vesk

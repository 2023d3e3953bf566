// What the hook does when a system call on one of its files is interrupted or fails.
// This program replaces the C library's calls the tool makes on its files with versions
// that fail as a test arms them, for the files whose path holds a given text, and
// otherwise make the system call. An interrupted call must be retried with nothing to
// show for it; a failed one must be noted, leave no temporary file, and leave the
// files as the next turn needs them to catch up.
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vc_testkit/file_io.hpp>

#include "support/enum_printers.hpp"
#include "support/files.hpp"
#include "support/hook_sandbox.hpp"
#include "support/settled_directory.hpp"
#include "support/spool_rows.hpp"
#include "vesk/file_descriptor.hpp"
#include "vesk/hook_idle.hpp"

namespace {

// One armed failure: the next `times` calls of `call` on a file whose path holds `path_part`
// fail with `error`. A `path_part` ending in '$' must end the path.
struct Failure {
    std::string call;
    std::string path_part;
    int error = EIO;
    int times = 1;
    int let_through = 0;  // matching calls that go through before the first failure
};

void PrintTo(const Failure& failure, std::ostream* out) {
    *out << failure.call << " of " << failure.path_part;
}

std::mutex armed_mutex;
std::vector<Failure> armed;
std::atomic<bool> any_armed{false};

void arm(std::vector<Failure> failures) {
    const std::scoped_lock lock(armed_mutex);
    armed = std::move(failures);
    any_armed = !armed.empty();
}

// The errno the call is to fail with, or nothing to let it through.
std::optional<int> take(std::string_view call, const std::string& path) {
    if (!any_armed) {
        return std::nullopt;
    }
    const std::scoped_lock lock(armed_mutex);
    for (auto& failure : armed) {
        const std::string_view part = failure.path_part;
        const bool matches = part.ends_with('$')
                                 ? std::string_view(path).ends_with(part.substr(0, part.size() - 1))
                                 : path.find(part) != std::string::npos;
        if (failure.times > 0 && failure.call == call && matches) {
            if (failure.let_through > 0) {
                --failure.let_through;
                return std::nullopt;
            }
            --failure.times;
            return failure.error;
        }
    }
    return std::nullopt;
}

std::optional<int> take_for_fd(std::string_view call, int fd) {
    return any_armed ? take(call, vc_testkit::descriptor_path(fd)) : std::nullopt;
}

// The path a call relative to a directory descriptor names.
std::string path_at(int dir_fd, const char* name) {
    if (dir_fd == AT_FDCWD || name[0] == '/') {
        return name;
    }
    return vc_testkit::descriptor_path(dir_fd) + "/" + name;
}

std::optional<int> take_at(std::string_view call, int dir_fd, const char* name) {
    return any_armed ? take(call, path_at(dir_fd, name)) : std::nullopt;
}

template <typename Result>
Result fail_with(int error) {
    errno = error;
    return static_cast<Result>(-1);
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t size) {
    if (const auto error = take_for_fd("read", fd)) {
        return fail_with<ssize_t>(*error);
    }
    return ::syscall(SYS_read, fd, buffer, size);
}

extern "C" ssize_t write(int fd, const void* buffer, size_t size) {
    if (const auto error = take_for_fd("write", fd)) {
        return fail_with<ssize_t>(*error);
    }
    return ::syscall(SYS_write, fd, buffer, size);
}

extern "C" int fsync(int fd) {
    if (const auto error = take_for_fd("fsync", fd)) {
        return fail_with<int>(*error);
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

extern "C" int fdatasync(int fd) {
    if (const auto error = take_for_fd("fdatasync", fd)) {
        return fail_with<int>(*error);
    }
    return static_cast<int>(::syscall(SYS_fdatasync, fd));
}

extern "C" int close(int fd) {
    if (const auto error = take_for_fd("close", fd)) {
        // Linux releases the descriptor even when close fails.
        ::syscall(SYS_close, fd);
        return fail_with<int>(*error);
    }
    return static_cast<int>(::syscall(SYS_close, fd));
}

extern "C" int flock(int fd, int operation) noexcept {
    if (const auto error = take_for_fd("flock", fd)) {
        return fail_with<int>(*error);
    }
    return static_cast<int>(::syscall(SYS_flock, fd, operation));
}

extern "C" int futimens(int fd, const struct timespec times[2]) noexcept {
    if (const auto error = take_for_fd("futimens", fd)) {
        return fail_with<int>(*error);
    }
    return static_cast<int>(::syscall(SYS_utimensat, fd, nullptr, times, 0));
}

extern "C" int fstat(int fd, struct stat* status) noexcept {
    if (const auto error = take_for_fd("fstat", fd)) {
        return fail_with<int>(*error);
    }
    return static_cast<int>(::syscall(SYS_fstat, fd, status));
}

extern "C" int rename(const char* from, const char* to) noexcept {
    if (const auto error = take("rename", to)) {
        return fail_with<int>(*error);
    }
    return static_cast<int>(::syscall(SYS_renameat, AT_FDCWD, from, AT_FDCWD, to));
}

extern "C" int link(const char* from, const char* to) noexcept {
    if (const auto error = take("link", to)) {
        return fail_with<int>(*error);
    }
    return static_cast<int>(::syscall(SYS_linkat, AT_FDCWD, from, AT_FDCWD, to, 0));
}

// The calls relative to a directory count as their plain forms: "rename", "link", "open".
extern "C" int renameat(int from_dir, const char* from, int to_dir, const char* to) noexcept {
    if (const auto error = take_at("rename", to_dir, to)) {
        return fail_with<int>(*error);
    }
    return static_cast<int>(::syscall(SYS_renameat, from_dir, from, to_dir, to));
}

extern "C" int renameat2(int from_dir, const char* from, int to_dir, const char* to,
                         unsigned flags) noexcept {
    if (const auto error = take_at("renameat2", to_dir, to)) {
        return fail_with<int>(*error);
    }
    return static_cast<int>(::syscall(SYS_renameat2, from_dir, from, to_dir, to, flags));
}

extern "C" int linkat(int from_dir, const char* from, int to_dir, const char* to,
                      int flags) noexcept {
    if (const auto error = take_at("link", to_dir, to)) {
        return fail_with<int>(*error);
    }
    return static_cast<int>(::syscall(SYS_linkat, from_dir, from, to_dir, to, flags));
}

extern "C" int openat(int dir_fd, const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, unsigned));
        va_end(arguments);
    }
    if (const auto error = take_at("open", dir_fd, path)) {
        return fail_with<int>(*error);
    }
    return static_cast<int>(::syscall(SYS_openat, dir_fd, path, flags, mode));
}

extern "C" int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, unsigned));
        va_end(arguments);
    }
    if (const auto error = take("open", path)) {
        return fail_with<int>(*error);
    }
    return static_cast<int>(::syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}

extern "C" ssize_t getrandom(void* buffer, size_t size, unsigned flags) {
    if (const auto error = take("getrandom", "")) {
        return fail_with<ssize_t>(*error);
    }
    return ::syscall(SYS_getrandom, buffer, size, flags);
}

namespace vesk {
namespace {

namespace fs = std::filesystem;

using testing::kSessionInput;

// A sandbox laid out for a version change from 1.10.9 to 1.10.10 in perch test-vesk.
class IoFailureTest : public testing::HookSandbox {
  protected:
    IoFailureTest() {
        make_perch();
        write_changelog();
        write_sentinel(R"({"version":"1.10.9"})");
        testing::write_file(input_dir_.path() / "input.json", kSessionInput);
    }
    ~IoFailureTest() override { arm({}); }

    // "ROOT" in `text` stands for the sandbox's own directory.
    [[nodiscard]] std::string with_root(std::string text) const {
        if (const auto at = text.find("ROOT"); at != std::string::npos) {
            text.replace(at, 4, root_.path().string());
        }
        return text;
    }
    HookOutcome run_turn(std::vector<Failure> failures = {}) {
        for (auto& failure : failures) {
            failure.path_part = with_root(failure.path_part);
        }
        notes_.str("");
        const FileDescriptor input =
            FileDescriptor::open(input_dir_.path() / "input.json", O_RDONLY);
        arm(std::move(failures));
        const HookOutcome outcome = run_hook_idle(components_, input.get(), diagnostics_);
        arm({});
        return outcome;
    }

    [[nodiscard]] std::size_t queued() const {
        return fs::exists(spool()) ? testing::read_spool_rows(spool()).size() : 0;
    }
    [[nodiscard]] std::vector<std::string> leftovers() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(root_.path())) {
            if (entry.path().extension() == ".tmp") {
                found.push_back(entry.path().string());
            }
        }
        return found;
    }
};

// A call interrupted by a signal is made again: the turn goes as if nothing happened.
class InterruptedCall : public IoFailureTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(InterruptedCall, IsMadeAgain) {
    Failure interrupted = GetParam();
    interrupted.error = EINTR;
    EXPECT_EQ(run_turn({interrupted}), HookOutcome::emitted) << notes();
    EXPECT_EQ(notes(), "");
    EXPECT_EQ(queued(), 1U);
    EXPECT_EQ(testing::read_file(sentinel()), R"({"version":"1.10.10"})");
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

std::string failure_name(const ::testing::TestParamInfo<Failure>& row) {
    std::string name = row.param.call + "_";
    for (const char c : row.param.path_part) {
        name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, InterruptedCall,
    ::testing::Values(Failure{"read", "input.json"}, Failure{"read", "last-seen-version.json"},
                      Failure{"read", "CHANGELOG.md"}, Failure{"write", "spool.db."},
                      Failure{"write", "last-seen-version.json."}, Failure{"flock", ".vesk.lock"},
                      Failure{"open", ".vesk.lock"}),
    failure_name);

// A failure before the notice is queued: the turn queues nothing and keeps the old version,
// so the next turn announces the change.
struct FailedCase {
    Failure failure;
    std::string note;
};

void PrintTo(const FailedCase& c, std::ostream* out) {
    *out << c.failure.call << " of " << c.failure.path_part;
}

class FailureBeforeTheNotice : public IoFailureTest,
                               public ::testing::WithParamInterface<FailedCase> {};

TEST_P(FailureBeforeTheNotice, QueuesNothingAndTheNextTurnAnnounces) {
    EXPECT_EQ(run_turn({GetParam().failure}), HookOutcome::failed);
    EXPECT_NE(notes().find(with_root(GetParam().note)), std::string::npos) << notes();
    EXPECT_EQ(queued(), 0U);
    EXPECT_EQ(testing::read_file(sentinel()), R"({"version":"1.10.9"})");
    EXPECT_EQ(leftovers(), std::vector<std::string>{});

    EXPECT_EQ(run_turn(), HookOutcome::emitted) << notes();
    EXPECT_EQ(queued(), 1U);
    EXPECT_EQ(testing::read_file(sentinel()), R"({"version":"1.10.10"})");
}

// A sentinel that cannot be opened, examined or read says nothing of the version it
// holds: it is not an unusable one, which would be replaced as a first install and the
// notice lost. The same goes for the sentinel a root-owned 0600 file shows a user.
INSTANTIATE_TEST_SUITE_P(
    Table, FailureBeforeTheNotice,
    ::testing::Values(
        FailedCase{{"open", "last-seen-version.json$", EACCES},
                   "version check failed: cannot open ROOT/last-seen-version.json: Permission "
                   "denied\n"},
        FailedCase{{"open", "last-seen-version.json$", EIO},
                   "version check failed: cannot open ROOT/last-seen-version.json: Input/output "
                   "error\n"},
        FailedCase{{"fstat", "last-seen-version.json$"},
                   "version check failed: cannot examine ROOT/last-seen-version.json: "
                   "Input/output error\n"},
        FailedCase{{"read", "last-seen-version.json$"},
                   "version check failed: cannot read ROOT/last-seen-version.json: Input/output "
                   "error\n"},
        // after a first read that brought the whole file
        FailedCase{{"read", "last-seen-version.json$", EIO, 1, 1},
                   "version check failed: cannot read ROOT/last-seen-version.json: Input/output "
                   "error\n"},
        FailedCase{{"open", ".vesk.lock", EACCES}, "version check failed: cannot open "},
        FailedCase{{"flock", ".vesk.lock", ENOLCK}, "version check failed: cannot lock "},
        FailedCase{{"fsync", "last-seen-version.json"}, "version check failed: cannot flush "},
        FailedCase{{"fsync", "ROOT$"}, "version check failed: cannot flush directory "},
        FailedCase{{"fsync", "veskery/test-vesk/spool.db."}, "version check failed: cannot flush "},
        FailedCase{{"write", "veskery/test-vesk/spool.db."}, "version check failed: cannot write "},
        FailedCase{{"close", "veskery/test-vesk/spool.db."},
                   "version check failed: cannot close file"},
        FailedCase{{"link", "veskery/test-vesk/spool.db"}, "version check failed: cannot create "},
        FailedCase{{"open", "veskery/test-vesk/spool.db.", EACCES},
                   "version check failed: cannot open "},
        FailedCase{{"open", "veskery/test-vesk/spool.db.", EEXIST, 16},
                   "version check failed: cannot create a temporary file next to "}),
    [](const auto& row) { return row.param.failure.call + std::to_string(row.index); });

// A failure once the notice is queued: the notice stays, the old version stays recorded,
// and the next turn finds the notice queued and records the new version without a second one.
class FailureAfterTheNotice : public IoFailureTest,
                              public ::testing::WithParamInterface<FailedCase> {};

TEST_P(FailureAfterTheNotice, KeepsTheNoticeAndTheNextTurnRecordsTheVersion) {
    EXPECT_EQ(run_turn({GetParam().failure}), HookOutcome::emitted);
    EXPECT_NE(notes().find("notice queued, but 1.10.10 could not be recorded: " + GetParam().note),
              std::string::npos)
        << notes();
    EXPECT_EQ(queued(), 1U);
    EXPECT_EQ(testing::read_file(sentinel()), R"({"version":"1.10.9"})");
    EXPECT_EQ(leftovers(), std::vector<std::string>{});

    EXPECT_EQ(run_turn(), HookOutcome::already_queued) << notes();
    EXPECT_EQ(queued(), 1U);
    EXPECT_EQ(testing::read_file(sentinel()), R"({"version":"1.10.10"})");
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailureAfterTheNotice,
    ::testing::Values(FailedCase{{"fdatasync", "last-seen-version.json."}, "cannot flush "},
                      FailedCase{{"write", "last-seen-version.json.", ENOSPC}, "cannot write "},
                      FailedCase{{"rename", "last-seen-version.json"}, "cannot replace "},
                      FailedCase{{"close", "last-seen-version.json."}, "cannot close file"}),
    [](const auto& row) { return row.param.failure.call; });

TEST_F(IoFailureTest, AFirstInstallThatCannotBeFlushedRecordsNothingAndTheNextTurnRecords) {
    fs::remove(sentinel());
    EXPECT_EQ(run_turn({{"fsync", "last-seen-version.json."}}), HookOutcome::failed);
    EXPECT_NE(notes().find("version check failed: cannot flush "), std::string::npos) << notes();
    EXPECT_FALSE(fs::exists(sentinel()));
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    EXPECT_EQ(run_turn(), HookOutcome::first_install);
    EXPECT_EQ(testing::read_file(sentinel()), R"({"version":"1.10.10"})");
}

// A changelog that cannot be read still lets the notice out, counted as one step.
TEST_F(IoFailureTest, AnUnreadableChangelogCountsOneStepWithUnknownDates) {
    for (const auto& [call, cause] :
         {std::pair{"read", "cannot read "}, std::pair{"fstat", "cannot examine "}}) {
        SCOPED_TRACE(call);
        testing::write_file(sentinel(), R"({"version":"1.10.5"})");
        fs::remove_all(veskery() / "test-vesk" / "spool.db");
        EXPECT_EQ(run_turn({{call, "CHANGELOG.md"}}), HookOutcome::emitted);
        const auto changelog = root_.path() / "CHANGELOG.md";
        EXPECT_EQ(notes(), "vesk hook-idle: " + std::string(cause) + changelog.string() +
                               ": Input/output error; counting one step, release dates unknown\n");
        const auto rows = testing::read_spool_rows(spool());
        ASSERT_EQ(rows.size(), 1U);
        EXPECT_NE(rows[0].body.find("<step_count>1</step_count>"), std::string::npos);
        EXPECT_NE(rows[0].body.find("<old_date>unknown</old_date>"), std::string::npos);
    }
}

// What a scan found before its read failed is not trusted: neither the steps counted
// so far nor the dates.
TEST_F(IoFailureTest, AChangelogThatFailsHalfWayCountsOneStepWithUnknownDates) {
    testing::write_file(root_.path() / "CHANGELOG.md", std::string(testing::kSixEntryChangelog) +
                                                           std::string(100 * 1024, '\n') +
                                                           "## [1.0.0] - 2026-01-01\n");
    testing::write_file(sentinel(), R"({"version":"1.10.5"})");
    EXPECT_EQ(run_turn({{"read", "CHANGELOG.md", EIO, 1, 1}}), HookOutcome::emitted);
    EXPECT_NE(notes().find("; counting one step, release dates unknown"), std::string::npos)
        << notes();
    const auto rows = testing::read_spool_rows(spool());
    ASSERT_EQ(rows.size(), 1U);
    for (const std::string_view fragment :
         {"<step_count>1</step_count>", "<old_date>unknown</old_date>",
          "<new_date>unknown</new_date>"}) {
        EXPECT_NE(rows[0].body.find(fragment), std::string::npos) << fragment << rows[0].body;
    }
}

TEST_F(IoFailureTest, AnUnreadableHookInputSkipsTheTurn) {
    EXPECT_EQ(run_turn({{"read", "input.json"}}), HookOutcome::skipped);
    EXPECT_EQ(notes(), "vesk hook-idle: cannot read hook input: Input/output error; skipped\n");
    EXPECT_EQ(queued(), 0U);
    EXPECT_EQ(testing::read_file(sentinel()), R"({"version":"1.10.9"})");
}

// Temporary names need only differ from leftovers: without the kernel's random numbers,
// or after a few taken names, the write still goes through.
TEST_F(IoFailureTest, TemporaryNamesSurviveMissingRandomNumbersAndTakenNames) {
    EXPECT_EQ(
        run_turn({{"getrandom", "", ENOSYS, 100}, {"open", "last-seen-version.json.", EEXIST, 15}}),
        HookOutcome::emitted)
        << notes();
    EXPECT_EQ(notes(), "");
    EXPECT_EQ(testing::read_file(sentinel()), R"({"version":"1.10.10"})");
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

TEST_F(IoFailureTest, APerchIndexThatCannotBeWrittenLeavesNoTemporaryFile) {
    testing::wait_until_settled(veskery());
    EXPECT_EQ(run_turn({{"write", ".vesk-perch-index/", ENOSPC}}), HookOutcome::emitted) << notes();
    EXPECT_EQ(notes(), "");
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    EXPECT_TRUE(fs::is_empty(root_.path() / ".vesk-perch-index"));
}

TEST_F(IoFailureTest, AMarkerWhoseTimeStampCannotBeRenewedIsNoted) {
    testing::write_perch(veskery(), "test-live", "test-session-live", "live");
    testing::write_perch(veskery(), "test-live-psyche", "test-session-psyche", "psyche");
    testing::write_file(input_dir_.path() / "input.json", R"({"session_id":"test-session-live"})");
    testing::write_file(sentinel(), R"({"version":"1.10.10"})");
    EXPECT_EQ(run_turn({{"futimens", "/.more-done"}}), HookOutcome::unchanged);
    EXPECT_EQ(notes(), "vesk hook-idle: echo-commune step failed: cannot renew the time stamp of " +
                           (veskery() / "test-live-psyche" / ".more-done").string() +
                           ": Input/output error\n");
}

TEST_F(IoFailureTest, APerchRecordThatCannotBeOpenedOrExaminedIsSkippedWithItsCause) {
    for (const auto& [failure, cause] :
         {std::pair{Failure{"open", "test-vesk/info.json", EACCES},
                    "cannot open " + (veskery() / "test-vesk" / "info.json").string() +
                        ": Permission denied"},
          std::pair{Failure{"fstat", "test-vesk/info.json"},
                    "cannot examine " + (veskery() / "test-vesk" / "info.json").string() +
                        ": Input/output error"}}) {
        SCOPED_TRACE(failure.call);
        EXPECT_EQ(run_turn({failure}), HookOutcome::skipped);
        EXPECT_NE(notes().find("skipping perch 'test-vesk': " + cause), std::string::npos)
            << notes();
        EXPECT_EQ(testing::read_file(sentinel()), R"({"version":"1.10.9"})");
    }
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

// One change is announced once per home, whichever session takes the next turn. A turn
// that failed before its notice leaves the home's announcement naming a perch without it;
// one that failed after leaves the notice queued and the old version recorded.
struct AnnouncementCase {
    std::string name;
    Failure first_turn;  // armed on the first turn, of session test-session
    HookOutcome first_outcome;
    std::optional<Failure> next_turn;  // armed on the next turn too
    HookOutcome next_outcome;
    bool notice_in_first_perch;  // else in the perch of the next turn's session
    std::string next_note;
    std::string recorded;  // the version the sentinel names after the next turn
};

void PrintTo(const AnnouncementCase& row, std::ostream* out) { *out << row.name; }

class InterruptedAnnouncement
    : public IoFailureTest,
      public ::testing::WithParamInterface<std::tuple<AnnouncementCase, std::string>> {
  protected:
    [[nodiscard]] std::size_t queued_in(std::string_view perch) const {
        const auto file = veskery() / perch / "spool.db";
        return fs::exists(file) ? testing::read_spool_rows(file).size() : 0;
    }
};

TEST_P(InterruptedAnnouncement, YieldsOneNoticeWhicheverSessionComesNext) {
    const auto& [row, next_session] = GetParam();
    testing::write_perch(veskery(), "other-vesk", "other-session", "listen");
    EXPECT_EQ(run_turn({row.first_turn}), row.first_outcome) << notes();

    testing::write_file(input_dir_.path() / "input.json",
                        R"({"session_id":")" + next_session + R"("})");
    std::vector<Failure> next;
    if (row.next_turn) {
        next.push_back(*row.next_turn);
    }
    EXPECT_EQ(run_turn(next), row.next_outcome) << notes();
    EXPECT_NE(notes().find(row.next_note), std::string::npos) << notes();
    const std::string next_perch = next_session == "test-session" ? "test-vesk" : "other-vesk";
    const std::string notice_perch = row.notice_in_first_perch ? "test-vesk" : next_perch;
    EXPECT_EQ(queued_in(notice_perch), 1U);
    EXPECT_EQ(queued_in("test-vesk") + queued_in("other-vesk"), 1U);
    EXPECT_EQ(testing::read_file(sentinel()), R"({"version":")" + row.recorded + R"("})");
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Table, InterruptedAnnouncement,
    ::testing::Combine(
        ::testing::Values(
            AnnouncementCase{"fails_before_the_enqueue",
                             {"open", "veskery/test-vesk/spool.db.", EACCES},
                             HookOutcome::failed,
                             std::nullopt,
                             HookOutcome::emitted,
                             false,
                             "",
                             "1.10.10"},
            AnnouncementCase{"cannot_flush_the_announcement",
                             {"fdatasync", ".vesk-announcement."},
                             HookOutcome::failed,
                             std::nullopt,
                             HookOutcome::emitted,
                             false,
                             "",
                             "1.10.10"},
            AnnouncementCase{"fails_recording_the_version",
                             {"rename", "last-seen-version.json$"},
                             HookOutcome::emitted,
                             std::nullopt,
                             HookOutcome::already_queued,
                             true,
                             "is already queued for perch 'test-vesk'; not queued again",
                             "1.10.10"},
            AnnouncementCase{"sentinel_never_replaceable",
                             {"rename", "last-seen-version.json$", EPERM},
                             HookOutcome::emitted,
                             Failure{"rename", "last-seen-version.json$", EPERM},
                             HookOutcome::already_queued,
                             true,
                             "notice already queued, but 1.10.10 could not be recorded",
                             "1.10.9"}),
        ::testing::Values("test-session", "other-session")),
    [](const auto& row) {
        return std::get<0>(row.param).name + "_then_" +
               (std::get<1>(row.param) == "test-session" ? "same" : "other") + "_session";
    });

// A notice announced to a perch that is gone since (its session is over) is queued in the
// perch of the turn that finds the change still unrecorded.
TEST_F(IoFailureTest, AnAnnouncementToAPerchSinceRemovedGoesToTheTurnsOwnPerch) {
    testing::write_perch(veskery(), "other-vesk", "other-session", "listen");
    EXPECT_EQ(run_turn({{"rename", "last-seen-version.json$"}}), HookOutcome::emitted) << notes();
    fs::remove_all(veskery() / "test-vesk");
    testing::write_file(input_dir_.path() / "input.json", R"({"session_id":"other-session"})");
    EXPECT_EQ(run_turn(), HookOutcome::emitted) << notes();
    EXPECT_EQ(testing::read_spool_rows(veskery() / "other-vesk" / "spool.db").size(), 1U);
    EXPECT_EQ(testing::read_file(sentinel()), R"({"version":"1.10.10"})");
}

// Where the file system refuses hard links, a new spool is still published whole: by a
// rename that refuses to replace, or where that is missing too, by a rename after a look.
struct RefusedLink {
    int link_error;
    std::optional<int> renameat2_error;
};

void PrintTo(const RefusedLink& row, std::ostream* out) { *out << "link errno " << row.link_error; }

class LinkRefused : public IoFailureTest, public ::testing::WithParamInterface<RefusedLink> {};

TEST_P(LinkRefused, StillQueuesTheNoticeOnTheFirstTurn) {
    std::vector<Failure> failures{{"link", "veskery/test-vesk/spool.db$", GetParam().link_error}};
    if (GetParam().renameat2_error) {
        failures.push_back(
            {"renameat2", "veskery/test-vesk/spool.db$", *GetParam().renameat2_error});
    }
    EXPECT_EQ(run_turn(failures), HookOutcome::emitted) << notes();
    EXPECT_EQ(notes(), "");
    EXPECT_EQ(queued(), 1U);
    EXPECT_EQ(testing::read_file(sentinel()), R"({"version":"1.10.10"})");
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Table, LinkRefused,
    ::testing::Values(RefusedLink{EPERM, std::nullopt}, RefusedLink{EOPNOTSUPP, std::nullopt},
                      RefusedLink{EMLINK, std::nullopt}, RefusedLink{EPERM, EINVAL}),
    [](const auto& row) {
        return std::string(row.param.renameat2_error ? "and_renameat2_" : "link_only_") +
               std::to_string(row.index);
    });

// flock(2) needs no write access: a lock file another account made, readable only, serves.
TEST_F(IoFailureTest, ALockFileThatCannotBeOpenedForWritingIsLockedReadOnly) {
    testing::write_file(root_.path() / ".vesk.lock", "");
    EXPECT_EQ(run_turn({{"open", ".vesk.lock", EACCES}}), HookOutcome::emitted) << notes();
    EXPECT_EQ(notes(), "");
    EXPECT_EQ(queued(), 1U);
}

}  // namespace
}  // namespace vesk

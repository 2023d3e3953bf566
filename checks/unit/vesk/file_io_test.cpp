/*
 * Checks the file helpers against real files: who owns a descriptor, reads with a limit, atomic
 * replacing and creating, the removal of abandoned temporaries, and a lock file with a time limit.
 * Each test works in a temporary directory of its own, so the tests share no files. Many of them
 * look at the directory after the call as well as at its result, because a helper must also leave
 * no stray name behind and spare what was there before.
 */
#include <algorithm>
#include <chrono>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/files.hpp"
#include "support/temp_dir.hpp"
#include "vesk/atomic_file.hpp"
#include "vesk/bounded_read.hpp"
#include "vesk/exclusive_file_lock.hpp"
#include "vesk/file_descriptor.hpp"

namespace vesk {
namespace {

// F_GETFD changes nothing and fails on a number that is not open. The kernel hands out closed
// numbers again, so ask before anything else is opened.
bool descriptor_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(FileDescriptor, ClosesItsDescriptorOnceAndOnlyItsOwn) {
    const testing::TempDir dir;
    int first = -1;
    int second = -1;
    {
        FileDescriptor a = FileDescriptor::open(dir.path(), O_RDONLY | O_DIRECTORY);
        FileDescriptor b = FileDescriptor::open(dir.path(), O_RDONLY | O_DIRECTORY);
        first = a.get();
        second = b.get();
        // The caller did not pass O_CLOEXEC, so open() has to add it itself.
        EXPECT_NE(::fcntl(first, F_GETFD) & FD_CLOEXEC, 0);
        a = std::move(b);  // a's own descriptor goes, b's moves over
        EXPECT_FALSE(descriptor_open(first));
        EXPECT_EQ(a.get(), second);
        EXPECT_FALSE(b.is_open());  // NOLINT(bugprone-use-after-move): moved-from is empty
        // The second name makes this a move onto itself; an assignment that closed its old
        // descriptor first would lose the one it is to keep.
        auto& same = a;
        a = std::move(same);
        EXPECT_TRUE(descriptor_open(second)) << "moving onto itself must keep it open";
        FileDescriptor c(std::move(a));
        EXPECT_EQ(c.get(), second);
        EXPECT_FALSE(a.is_open());  // NOLINT(bugprone-use-after-move)
    }
    // By the end of the scope only c still owned a descriptor, as a and b had been moved from.
    EXPECT_FALSE(descriptor_open(second));
}

TEST(FileDescriptor, CloseReleasesAtOnceAndReportsAFailure) {
    const testing::TempDir dir;
    FileDescriptor fd = FileDescriptor::open(dir.path(), O_RDONLY | O_DIRECTORY);
    // The number is kept because the object gives it up on close, and both checks below need it.
    const int number = fd.get();
    fd.close();
    EXPECT_FALSE(fd.is_open());
    EXPECT_FALSE(descriptor_open(number));

    FileDescriptor stale(number);  // names a descriptor that is no longer open
    try {
        stale.close();
        // Reached only when close() returns normally; the catch block then checks the error code
        // and the text, which EXPECT_THROW alone would not.
        ADD_FAILURE() << "closing a descriptor that is not open must fail";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::bad_file_descriptor);
        EXPECT_NE(std::string(error.what()).find("cannot close file"), std::string::npos);
    }
}

TEST(FileDescriptor, OpenNamesThePathThatCouldNotBeOpened) {
    const testing::TempDir dir;
    try {
        static_cast<void>(FileDescriptor::open(dir.path() / "missing", O_RDONLY));
        ADD_FAILURE() << "opening a missing file must fail";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
        EXPECT_NE(
            std::string(error.what()).find("cannot open " + (dir.path() / "missing").string()),
            std::string::npos)
            << error.what();
    }
}

class BoundedReadTest : public ::testing::Test {
  protected:
    // Writes a file of `size` bytes and reads it back through a fresh descriptor, so that each
    // call starts at the first byte.
    std::string read_back(std::size_t size, std::size_t limit) {
        const auto file = dir_.path() / "input";
        testing::write_file(file, std::string(size, 'a'));
        const FileDescriptor fd = FileDescriptor::open(file, O_RDONLY);
        return read_at_most(fd.get(), limit, "input");
    }

    testing::TempDir dir_;
};

TEST_F(BoundedReadTest, ReadsUpToTheLimitAndRefusesOneByteMore) {
    EXPECT_EQ(read_back(0, 10), "");
    EXPECT_EQ(read_back(200000, 200000).size(), 200000U);
    // One byte over the limit has to throw; returning the first 200000 bytes would hide that the
    // input was cut.
    EXPECT_THROW((void)read_back(200001, 200000), InputTooLarge);
}

TEST_F(BoundedReadTest, RefusesDirectoriesAndFifosWithoutBlocking) {
    EXPECT_THROW((void)read_regular_file(dir_.path(), 100), std::runtime_error);
    const auto fifo = dir_.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for reading normally waits for a writer, and there is none here, so a plain
    // blocking open would hang the test.
    EXPECT_THROW((void)read_regular_file(fifo, 100), std::runtime_error);
}

TEST(ReplaceFileAtomically, KeepsTheUmaskPermissionsOfANewFile) {
    const testing::TempDir dir;
    const auto file = dir.path() / "target";
    // The umask belongs to the whole process. Setting it to 022 makes the expected mode 0666
    // without 022, that is 0644, wherever the test runs, and it is put back before the checks.
    const mode_t previous = ::umask(022);
    replace_file_atomically(file, "contents");
    ::umask(previous);
    EXPECT_EQ(testing::read_file(file), "contents");
    EXPECT_EQ(std::filesystem::status(file).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read | std::filesystem::perms::others_read);
}

class CreateFileAtomically : public ::testing::Test {
  protected:
    [[nodiscard]] std::vector<std::string> names_in_dir() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
            names.push_back(entry.path().filename().string());
        }
        // A directory is listed in no fixed order, so the names are sorted to compare with a fixed
        // list.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Must stay above target_, whose initializer uses it: members are initialized in the order
    // they are declared.
    testing::TempDir dir_;
    std::filesystem::path target_ = dir_.path() / "spool.db";
};

TEST_F(CreateFileAtomically, CreatesTheWholeFileAndNoOtherName) {
    const std::string contents(12288, '\x5a');
    EXPECT_TRUE(create_file_atomically(target_, contents));
    EXPECT_EQ(testing::read_file(target_), contents);
    EXPECT_EQ(names_in_dir(), std::vector<std::string>{"spool.db"});
}

TEST_F(CreateFileAtomically, LeavesWhateverIsAlreadyThereAlone) {
    testing::write_file(target_, "first");
    EXPECT_FALSE(create_file_atomically(target_, "second"));
    EXPECT_EQ(testing::read_file(target_), "first");

    std::filesystem::remove(target_);
    // A dangling link takes the name although exists() says false for it. The call must neither
    // replace the link nor write through it, which would create `nowhere`.
    std::filesystem::create_symlink(dir_.path() / "nowhere", target_);
    EXPECT_FALSE(create_file_atomically(target_, "second"));
    EXPECT_TRUE(std::filesystem::is_symlink(target_));
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "nowhere"));
    EXPECT_EQ(names_in_dir(), std::vector<std::string>{"spool.db"});
}

// A temporary file's name says which process wrote it: `<target>.<pid>.<n>.tmp`.
struct TemporaryCase {
    std::string name;
    bool old = false;  // last changed longer ago than kAbandonedAfter
    // Whether the clean-up is expected to delete the file.
    bool removed;
};

void PrintTo(const TemporaryCase& c, std::ostream* out) { *out << c.name; }

// No process has a pid as high as the kernel's limit; the test's parent is alive.
const std::string kDeadPid = "4194304";
// The test's own pid would not do here, although it is alive: the table expects a file with that
// pid to be removed.
const std::string kLivePid = std::to_string(::getppid());

class RemoveAbandonedTemporaries : public ::testing::TestWithParam<TemporaryCase> {};

// Puts one candidate beside spool.db, runs the clean-up for spool.db, and checks that the
// candidate went or stayed as the row says while spool.db kept its contents.
TEST_P(RemoveAbandonedTemporaries, RemovesThoseOfThatFileWhoseWriterIsGone) {
    const testing::TempDir dir;
    const auto& c = GetParam();
    testing::write_file(dir.path() / "spool.db", "the spool");
    testing::write_file(dir.path() / c.name, "x");
    if (c.old) {
        // One minute beyond the limit puts the age clearly past it.
        std::filesystem::last_write_time(
            dir.path() / c.name, std::filesystem::file_time_type::clock::now() - kAbandonedAfter -
                                     std::chrono::minutes(1));
    }
    remove_abandoned_temporaries_of(dir.path() / "spool.db");
    EXPECT_EQ(std::filesystem::exists(dir.path() / c.name), !c.removed);
    EXPECT_EQ(testing::read_file(dir.path() / "spool.db"), "the spool");
}

// A file with a dead pid, the test's own pid or pid 0 goes even when new, and the number after the
// pid may be as large as 2^64 - 1 or absent. With another live pid the age decides: a new file
// stays and an old one goes. Names that do not fit the pattern, such as those with x or -1 for the
// pid, stay even when old, and so do temporaries of other files, even with a dead pid.
INSTANTIATE_TEST_SUITE_P(
    Table, RemoveAbandonedTemporaries,
    ::testing::Values(
        TemporaryCase{"spool.db." + kDeadPid + ".17.tmp", false, true},
        TemporaryCase{"spool.db." + kDeadPid + ".18446744073709551615.tmp", false, true},
        TemporaryCase{"spool.db." + kDeadPid + ".tmp", false, true},
        TemporaryCase{"spool.db." + std::to_string(::getpid()) + ".17.tmp", false, true},
        TemporaryCase{"spool.db.0.17.tmp", false, true},
        TemporaryCase{"spool.db." + kLivePid + ".17.tmp", false, false},
        TemporaryCase{"spool.db." + kLivePid + ".17.tmp", true, true},
        TemporaryCase{"spool.db.tmp.keep", true, false},
        TemporaryCase{"spool.db.x.17.tmp", true, false},
        TemporaryCase{"spool.db.-1.17.tmp", true, false},
        TemporaryCase{"spool.dbx." + kDeadPid + ".17.tmp", false, false},
        TemporaryCase{"last-seen-version.json." + kDeadPid + ".17.tmp", false, false}),
    [](const auto& param_info) { return "Case" + std::to_string(param_info.index); });

TEST(ExclusiveFileLock, GivesUpWhenAnotherHolderKeepsTheLockPastTheLimit) {
    const testing::TempDir dir;
    const auto lock_file = dir.path() / ".vesk.lock";
    const ExclusiveFileLock held(lock_file);
    const auto start = std::chrono::steady_clock::now();
    // Both holders are in one process, so the lock has to keep them apart there too; a lock owned
    // by the process as a whole would be granted twice.
    EXPECT_THROW(ExclusiveFileLock(lock_file, std::chrono::milliseconds(30)), std::system_error);
    // Only the lower bound is checked, since a busy machine may take much longer than 30 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

// A FIFO or a link at the lock's name is refused at once, and nothing is created.
TEST(ExclusiveFileLock, RefusesALockFileThatIsNoRegularFile) {
    const testing::TempDir dir;
    const auto lock_file = dir.path() / ".vesk.lock";
    ASSERT_EQ(::mkfifo(lock_file.c_str(), 0600), 0);
    EXPECT_THROW(ExclusiveFileLock(lock_file, std::chrono::milliseconds(0)), std::runtime_error);
    // The FIFO must still be there, neither removed nor replaced by a regular file.
    EXPECT_TRUE(std::filesystem::is_fifo(lock_file));
    std::filesystem::remove(lock_file);
    std::filesystem::create_symlink(dir.path() / "elsewhere", lock_file);
    // The link points to nothing, so an open that followed it and was allowed to create files
    // would make `elsewhere`.
    EXPECT_THROW(ExclusiveFileLock(lock_file, std::chrono::milliseconds(0)), std::system_error);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "elsewhere"));
}

TEST(ExclusiveFileLock, IsFreeAgainOnceTheHolderEnds) {
    const testing::TempDir dir;
    const auto lock_file = dir.path() / ".vesk.lock";
    { const ExclusiveFileLock first(lock_file); }
    // A limit of zero leaves no time to wait, so this passes only if the first holder has already
    // let go.
    EXPECT_NO_THROW(ExclusiveFileLock(lock_file, std::chrono::milliseconds(0)));
}

}  // namespace
}  // namespace vesk

/*
 * Exercises the file helpers against a real file system: owning descriptors, bounded reads, atomic
 * replacement and creation, removal of leftover temporaries, and a lock file. Each test works in
 * its own temporary directory, so tests do not see each other's files. Results are checked from
 * outside the helpers, by asking the kernel about descriptor numbers, listing directory names or
 * reading contents back.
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

// F_GETFD changes nothing and fails for a number that is not open, which makes it a plain probe.
bool descriptor_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(FileDescriptor, ClosesItsDescriptorOnceAndOnlyItsOwn) {
    const testing::TempDir dir;
    int first = -1;
    int second = -1;
    {
        // Both are open at the same time, so their numbers differ and the checks below can tell
        // which one was closed.
        FileDescriptor a = FileDescriptor::open(dir.path(), O_RDONLY | O_DIRECTORY);
        FileDescriptor b = FileDescriptor::open(dir.path(), O_RDONLY | O_DIRECTORY);
        first = a.get();
        second = b.get();
        // The flags passed to open() do not ask for close-on-exec, so the wrapper must add it.
        EXPECT_NE(::fcntl(first, F_GETFD) & FD_CLOEXEC, 0);
        a = std::move(b);  // a's own descriptor goes, b's moves over
        EXPECT_FALSE(descriptor_open(first));
        EXPECT_EQ(a.get(), second);
        EXPECT_FALSE(b.is_open());  // NOLINT(bugprone-use-after-move): moved-from is empty
        // Through the reference, source and target are the same object. An assignment that closed
        // its own descriptor before taking over the other would lose it here.
        auto& same = a;
        a = std::move(same);
        EXPECT_TRUE(descriptor_open(second)) << "moving onto itself must keep it open";
        FileDescriptor c(std::move(a));
        EXPECT_EQ(c.get(), second);
        EXPECT_FALSE(a.is_open());  // NOLINT(bugprone-use-after-move)
    }
    // By the end of the block c was the sole owner, so its destructor closed the descriptor.
    EXPECT_FALSE(descriptor_open(second));
}

TEST(FileDescriptor, CloseReleasesAtOnceAndReportsAFailure) {
    const testing::TempDir dir;
    FileDescriptor fd = FileDescriptor::open(dir.path(), O_RDONLY | O_DIRECTORY);
    const int number = fd.get();
    fd.close();
    EXPECT_FALSE(fd.is_open());
    EXPECT_FALSE(descriptor_open(number));

    // Nothing may open a file between the close above and this one: the kernel hands out the
    // lowest free number, so it could give this one out again and the close would succeed.
    FileDescriptor stale(number);  // names a descriptor that is no longer open
    try {
        stale.close();
        ADD_FAILURE() << "closing a descriptor that is not open must fail";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::bad_file_descriptor);
        EXPECT_NE(std::string(error.what()).find("cannot close file"), std::string::npos);
    }
}

// The error must carry both the system's error code and the full path, so that a message tells
// which file was meant.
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
    // Writes a file of `size` bytes and reads it back under `limit`. The descriptor closes on
    // return or when the read throws.
    std::string read_back(std::size_t size, std::size_t limit) {
        const auto file = dir_.path() / "input";
        testing::write_file(file, std::string(size, 'a'));
        const FileDescriptor fd = FileDescriptor::open(file, O_RDONLY);
        return read_at_most(fd.get(), limit, "input");
    }

    testing::TempDir dir_;
};

// The limit is inclusive: 200000 bytes pass under a limit of 200000, and 200001 throw instead of
// being cut short. An empty file gives an empty string.
TEST_F(BoundedReadTest, ReadsUpToTheLimitAndRefusesOneByteMore) {
    EXPECT_EQ(read_back(0, 10), "");
    EXPECT_EQ(read_back(200000, 200000).size(), 200000U);
    EXPECT_THROW((void)read_back(200001, 200000), InputTooLarge);
}

TEST_F(BoundedReadTest, RefusesDirectoriesAndFifosWithoutBlocking) {
    EXPECT_THROW((void)read_regular_file(dir_.path(), 100), std::runtime_error);
    // Opening a FIFO for reading normally waits for a writer. None ever comes here, so a blocking
    // open would hang the test instead of failing it.
    const auto fifo = dir_.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW((void)read_regular_file(fifo, 100), std::runtime_error);
}

TEST(ReplaceFileAtomically, KeepsTheUmaskPermissionsOfANewFile) {
    const testing::TempDir dir;
    const auto file = dir.path() / "target";
    // The umask belongs to the whole process, so the old value is put back afterwards. With 022 a
    // new file ends up as 0644: the owner may write, everyone may read. A temporary file created
    // with private permissions and simply renamed would fail this.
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
        // Directory iteration has no fixed order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }

    testing::TempDir dir_;
    // Built from dir_, so it must stay declared after it.
    std::filesystem::path target_ = dir_.path() / "spool.db";
};

TEST_F(CreateFileAtomically, CreatesTheWholeFileAndNoOtherName) {
    const std::string contents(12288, '\x5a');
    EXPECT_TRUE(create_file_atomically(target_, contents));
    EXPECT_EQ(testing::read_file(target_), contents);
    // The single name shows that no temporary file is left beside the target.
    EXPECT_EQ(names_in_dir(), std::vector<std::string>{"spool.db"});
}

TEST_F(CreateFileAtomically, LeavesWhateverIsAlreadyThereAlone) {
    testing::write_file(target_, "first");
    EXPECT_FALSE(create_file_atomically(target_, "second"));
    EXPECT_EQ(testing::read_file(target_), "first");

    std::filesystem::remove(target_);
    // A dangling link still occupies the name, although exists(), which follows links, would
    // report nothing there. Creation must return false, keep the link and not create the file it
    // points to.
    std::filesystem::create_symlink(dir_.path() / "nowhere", target_);
    EXPECT_FALSE(create_file_atomically(target_, "second"));
    EXPECT_TRUE(std::filesystem::is_symlink(target_));
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "nowhere"));
    EXPECT_EQ(names_in_dir(), std::vector<std::string>{"spool.db"});
}

// Only names made of the file's own name, a dot, further parts and a final `.tmp` may go.
// `spool.db.tmp.keep` has the wrong ending, `spool.dbx.1.tmp` has no dot after `spool.db`, and the
// last one belongs to another file.
TEST(RemoveAbandonedTemporaries, RemovesOnlyTheTemporariesOfThatFile) {
    const testing::TempDir dir;
    for (const char* name : {"spool.db", "spool.db.4242.17.tmp", "spool.db.tmp.keep",
                             "spool.dbx.1.tmp", "last-seen-version.json.4242.17.tmp"}) {
        testing::write_file(dir.path() / name, "x");
    }
    remove_abandoned_temporaries_of(dir.path() / "spool.db");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"last-seen-version.json.4242.17.tmp", "spool.db",
                                              "spool.db.tmp.keep", "spool.dbx.1.tmp"}));
}

TEST(ExclusiveFileLock, GivesUpWhenAnotherHolderKeepsTheLockPastTheLimit) {
    const testing::TempDir dir;
    const auto lock_file = dir.path() / ".vesk.lock";
    // The lock also excludes a second holder in the same process, so no child process is needed.
    const ExclusiveFileLock held(lock_file);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(ExclusiveFileLock(lock_file, std::chrono::milliseconds(30)), std::system_error);
    // Measured on the steady clock, which is not affected by changes to the system time. The
    // attempt must use up its 30 ms before it gives up.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

TEST(ExclusiveFileLock, IsFreeAgainOnceTheHolderEnds) {
    const testing::TempDir dir;
    const auto lock_file = dir.path() / ".vesk.lock";
    { const ExclusiveFileLock first(lock_file); }
    // A limit of zero leaves no time to wait, so this passes only if the lock was released when
    // the block ended.
    EXPECT_NO_THROW(ExclusiveFileLock(lock_file, std::chrono::milliseconds(0)));
}

}  // namespace
}  // namespace vesk

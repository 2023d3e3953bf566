// Which flushes and renames the sentinel's writes make, in order. A power loss can leave
// any state those steps allow, so this order is what the crash table's leftovers rest on:
// after a notice, the new bytes are flushed before the rename, so the name never reaches
// the disk without them. This program replaces the C library's fsync, fdatasync and
// renameat with versions that note each call and then make the system call.
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vc_testkit/file_io.hpp>

#include "support/files.hpp"
#include "support/temp_dir.hpp"
#include "vesk/announcement.hpp"
#include "vesk/atomic_file.hpp"
#include "vesk/semver.hpp"
#include "vesk/sentinel.hpp"

namespace {

std::mutex journal_mutex;
std::optional<std::vector<std::string>> journal;

void note(std::string step) {
    const std::scoped_lock lock(journal_mutex);
    if (journal) {
        journal->push_back(std::move(step));
    }
}

}  // namespace

extern "C" int fsync(int fd) {
    note("fsync " + vc_testkit::descriptor_path(fd));
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

extern "C" int fdatasync(int fd) {
    note("fdatasync " + vc_testkit::descriptor_path(fd));
    return static_cast<int>(::syscall(SYS_fdatasync, fd));
}

extern "C" int renameat(int from_dir, const char* from, int to_dir, const char* to) noexcept {
    const auto at = [](int dir_fd, const char* name) {
        return dir_fd == AT_FDCWD || name[0] == '/'
                   ? std::string(name)
                   : vc_testkit::descriptor_path(dir_fd) + "/" + name;
    };
    note("rename " + at(from_dir, from) + " -> " + at(to_dir, to));
    return static_cast<int>(::syscall(SYS_renameat, from_dir, from, to_dir, to));
}

namespace vesk {
namespace {

namespace fs = std::filesystem;

// The steps `write` takes, with the temporary file's name shown as TEMP.
std::vector<std::string> steps_of(const fs::path& sentinel,
                                  const std::function<void(const fs::path&)>& write) {
    {
        const std::scoped_lock lock(journal_mutex);
        journal.emplace();
    }
    write(sentinel);
    std::vector<std::string> steps;
    {
        const std::scoped_lock lock(journal_mutex);
        steps = *std::move(journal);
        journal.reset();
    }
    // Temporary files are `<target>.<pid>.<random number>.tmp`, beside the sentinel.
    const std::regex temporary(std::regex_replace(sentinel.parent_path().string(),
                                                  std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                               R"(/[^ /]+\.[0-9]+\.[0-9]+\.tmp)");
    for (std::string& step : steps) {
        step = std::regex_replace(step, temporary, "TEMP");
    }
    return steps;
}

struct WriteCase {
    std::string name;
    std::function<void(const FileSentinelStore&, const fs::path&)> write;
    // With SENTINEL and DIR standing for the sentinel's path and its directory.
    std::vector<std::string> steps;
};

void PrintTo(const WriteCase& write_case, std::ostream* out) { *out << write_case.name; }

class SentinelFlushOrder : public ::testing::TestWithParam<WriteCase> {};

TEST_P(SentinelFlushOrder, TakesExactlyItsSteps) {
    const testing::TempDir dir;
    const fs::path sentinel = dir.path() / "last-seen-version.json";
    testing::write_file(sentinel, R"({"version":"1.10.9"})");
    const FileSentinelStore store;

    const auto steps =
        steps_of(sentinel, [&](const fs::path& path) { GetParam().write(store, path); });

    std::vector<std::string> expected;
    for (std::string step : GetParam().steps) {
        for (const auto& [placeholder, value] :
             {std::pair{std::string("SENTINEL"), sentinel.string()},
              std::pair{std::string("DIR"), dir.path().string()}}) {
            if (const auto at = step.find(placeholder); at != std::string::npos) {
                step.replace(at, placeholder.size(), value);
            }
        }
        expected.push_back(step);
    }
    EXPECT_EQ(steps, expected);
}

const SemVer kVersion = *SemVer::parse("1.10.10");

INSTANTIATE_TEST_SUITE_P(
    Table, SentinelFlushOrder,
    ::testing::Values(
        WriteCase{"after a notice: the bytes flushed before the rename, the directory not",
                  [](const FileSentinelStore& store, const fs::path& sentinel) {
                      store.write_after_notice(sentinel, kVersion);
                  },
                  {"fdatasync TEMP", "rename TEMP -> SENTINEL"}},
        WriteCase{"first install and version-remind: everything flushed",
                  [](const FileSentinelStore& store, const fs::path& sentinel) {
                      store.write(sentinel, kVersion);
                  },
                  {"fsync TEMP", "rename TEMP -> SENTINEL", "fsync DIR"}},
        WriteCase{"the sentinel a notice is decided on: the file and its name",
                  [](const FileSentinelStore& store, const fs::path& sentinel) {
                      store.make_durable(sentinel);
                  },
                  {"fsync SENTINEL", "fsync DIR"}},
        // As a turn takes them before it queues a notice: the announcement's bytes, its
        // name, and the directory flush that makes the name durable with the sentinel's.
        WriteCase{"the announcement, then the sentinel a notice is decided on",
                  [](const FileSentinelStore& store, const fs::path& sentinel) {
                      write_announcement(sentinel.parent_path() / ".vesk-announcement",
                                         {"1.10.9->1.10.10", "test-vesk"});
                      store.make_durable(sentinel);
                  },
                  {"fdatasync TEMP", "rename TEMP -> DIR/.vesk-announcement", "fsync SENTINEL",
                   "fsync DIR"}},
        // The sentinel's place stands for a new spool here: the whole file is flushed,
        // linked into place, and its name flushed once it is there.
        WriteCase{"a file published whole: the bytes, then the name it took",
                  [](const FileSentinelStore& /*store*/, const fs::path& file) {
                      fs::remove(file);
                      EXPECT_TRUE(create_file_atomically(file, "spool image"));
                  },
                  {"fsync TEMP", "fsync DIR"}},
        WriteCase{"a file published whole whose name is taken: no name to flush",
                  [](const FileSentinelStore& /*store*/, const fs::path& file) {
                      EXPECT_FALSE(create_file_atomically(file, "spool image"));
                  },
                  {"fsync TEMP"}}),
    [](const auto& param_info) { return "Case" + std::to_string(param_info.index); });

}  // namespace
}  // namespace vesk

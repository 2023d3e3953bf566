// Another program may swap a directory of the product home for a link at any moment,
// while turns run. The tool works each directory through the descriptor it opened, so no
// write, creation or sweep of a turn lands in the directory the link leads to.
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <vc_testkit/sandbox_layout.hpp>

#include "sandbox.hpp"

namespace vc_robustness {
namespace {

namespace fs = std::filesystem;

constexpr int kTurns = 40;

// Every entry of a directory with its bytes: the victim must keep them all.
std::map<std::string, std::string> contents_of(const fs::path& directory) {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::directory_iterator(directory)) {
        found.emplace(entry.path().filename().string(), read_file(entry.path()).value_or(""));
    }
    return found;
}

// A directory outside the product home holding what a sweep or a write would touch: the
// litter of writers long gone, with the names the tool's own temporary files take.
fs::path make_victim(const Sandbox& sandbox) {
    const fs::path victim = sandbox.root() / "victim";
    fs::create_directories(victim);
    for (const std::string name :
         {"0123456789abcdef.4194304.1.tmp", "spool.db.4194304.1.tmp", "notes.txt"}) {
        write_file(victim / name, "kept by another program: " + name);
        const struct timespec long_ago[2] = {{0, 0}, {0, 0}};
        EXPECT_EQ(::utimensat(AT_FDCWD, (victim / name).c_str(), long_ago, 0), 0);
    }
    return victim;
}

struct Race {
    std::string name;
    // The directory of the home that is swapped with a link to the victim, once laid out.
    std::function<fs::path(const Sandbox&)> swapped;
    std::string session;
};

void PrintTo(const Race& race, std::ostream* out) { *out << race.name; }

class DirectorySwappedForALink : public ::testing::TestWithParam<Race> {};

TEST_P(DirectorySwappedForALink, LeavesTheDirectoryTheLinkLeadsToAsItWas) {
    const Sandbox sandbox;
    sandbox.lay_out_mismatch();
    vc_testkit::write_perch(sandbox.perch_dir("test-live"),
                            {"test-live", "test-session-live", ::getpid(), "live"});
    vc_testkit::write_perch(sandbox.perch_dir("test-live-psyche"),
                            {"test-live-psyche", "test-session-psyche", ::getpid(), "psyche"});
    fs::create_directories(sandbox.root() / ".vesk-perch-index");
    const fs::path victim = make_victim(sandbox);
    const auto before = contents_of(victim);
    const fs::path swapped = GetParam().swapped(sandbox);
    const fs::path link = sandbox.root() / "swap";
    fs::create_directory_symlink(victim, link);

    std::atomic<long> exchanges = 0;
    {
        const std::jthread swapper([&](const std::stop_token& stop) {
            while (!stop.stop_requested()) {
                if (::renameat2(AT_FDCWD, swapped.c_str(), AT_FDCWD, link.c_str(),
                                RENAME_EXCHANGE) == 0) {
                    ++exchanges;
                }
            }
        });
        const std::string document = R"({"session_id":")" + GetParam().session + R"("})";
        for (int turn = 0; turn < kTurns; ++turn) {
            // A new version each turn, so every turn writes: spool, sentinel, index, marker.
            write_file(sandbox.sentinel(), sentinel_text("1.10." + std::to_string(turn % 9)));
            const auto outcome = run_vesk({"hook-idle"}, sandbox.environment(), document);
            EXPECT_EQ(outcome.status.exit_code(), 0) << outcome.stderr_bytes;
            EXPECT_EQ(outcome.stdout_bytes, "");
        }
    }
    EXPECT_GT(exchanges.load(), 0);
    EXPECT_EQ(contents_of(victim), before)
        << "a turn wrote, made or removed a file through the link";
}

INSTANTIATE_TEST_SUITE_P(Table, DirectorySwappedForALink,
                         ::testing::Values(Race{"perch_index",
                                                [](const Sandbox& sandbox) {
                                                    return sandbox.root() / ".vesk-perch-index";
                                                },
                                                "test-session"},
                                           Race{"live_perch",
                                                [](const Sandbox& sandbox) {
                                                    return sandbox.perch_dir("test-vesk");
                                                },
                                                "test-session"},
                                           Race{"psyche_perch",
                                                [](const Sandbox& sandbox) {
                                                    // No version change, so the turn goes on to the
                                                    // marker.
                                                    return sandbox.perch_dir("test-live-psyche");
                                                },
                                                "test-session-live"}),
                         [](const auto& row) { return row.param.name; });

}  // namespace
}  // namespace vc_robustness

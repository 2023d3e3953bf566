// Claude Code starts hooks in parallel, so hook-idle races itself and version-remind.
#include <chrono>
#include <exception>
#include <iostream>
#include <latch>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>

#include <gtest/gtest.h>

#include <vc_process/file_descriptor.hpp>
#include <vc_testkit/child_run.hpp>

#include "child_run.hpp"
#include "outcome_checks.hpp"
#include "sandbox.hpp"
#include "spool_file.hpp"

namespace vc_robustness {
namespace {

constexpr std::size_t kRunsAtOnce = 32;
constexpr int kHookRounds = 6;
constexpr int kRemindRounds = 3;

// Starts every child, then lets them all go at the same moment: each hook run blocks
// reading its input until the latch opens and every feeder sends the document.
std::vector<vc_process::Communication> run_at_once(
    const std::vector<std::vector<std::string>>& argvs, const Environment& environment,
    const std::vector<std::string_view>& inputs) {
    std::vector<vc_process::ChildProcess> children;
    children.reserve(argvs.size());
    for (const auto& argv : argvs) {
        children.push_back(start_child(argv, environment));
    }
    std::vector<std::optional<vc_process::Communication>> outcomes(children.size());
    std::vector<std::exception_ptr> failures(children.size());
    std::latch start(static_cast<std::ptrdiff_t>(children.size()) + 1);
    {
        std::vector<std::jthread> feeders;
        try {
            for (std::size_t i = 0; i < children.size(); ++i) {
                feeders.emplace_back([&, i] {
                    start.arrive_and_wait();
                    try {
                        outcomes[i] =
                            vc_testkit::finish_child(children[i], kChildTimeLimit, inputs.at(i));
                    } catch (...) {
                        failures[i] = std::current_exception();
                    }
                });
            }
        } catch (...) {
            // Let the feeders already started go, so joining them cannot hang.
            start.count_down(static_cast<std::ptrdiff_t>(children.size() - feeders.size()) + 1);
            throw;
        }
        start.count_down();
    }
    for (const auto& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
    std::vector<vc_process::Communication> finished;
    for (auto& outcome : outcomes) {
        finished.push_back(std::move(*outcome));
    }
    return finished;
}

std::vector<vc_process::Communication> run_at_once(
    const std::vector<std::vector<std::string>>& argvs, const Environment& environment,
    std::string_view input) {
    return run_at_once(argvs, environment, std::vector<std::string_view>(argvs.size(), input));
}

void expect_quiet_success(const std::vector<vc_process::Communication>& outcomes) {
    for (const auto& outcome : outcomes) {
        EXPECT_EQ(outcome.status.exit_code(), 0) << outcome.stderr_bytes;
        EXPECT_TRUE(is_blank(outcome.stdout_bytes)) << outcome.stdout_bytes;
        EXPECT_EQ(outcome.stderr_bytes.find("database is locked"), std::string::npos)
            << outcome.stderr_bytes;
        EXPECT_EQ(outcome.stderr_bytes.find("cannot lock"), std::string::npos)
            << outcome.stderr_bytes;
    }
}

// Nothing but the files of the layout: no temporary sentinel left behind.
void expect_no_stray_files(const Sandbox& sandbox) {
    const std::set<std::string> expected{
        "last-seen-version.json", "CHANGELOG.md",      "veskery", ".vesk.lock",
        ".vesk-perch-index",      ".vesk-announcement"};
    for (const auto& entry : std::filesystem::directory_iterator(sandbox.root())) {
        EXPECT_TRUE(expected.contains(entry.path().filename().string()))
            << "left behind: " << entry.path();
    }
}

TEST(ConcurrentHookRuns, QueueExactlyOneNoticeAndRecordTheCurrentVersion) {
    std::size_t runs = 0;
    std::size_t notices = 0;
    for (int round = 0; round < kHookRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const Sandbox sandbox;
        sandbox.lay_out_mismatch();
        seed_foreign_row(sandbox.spool());

        const std::vector argvs(kRunsAtOnce, vesk_argv({"hook-idle"}));
        const auto outcomes = run_at_once(argvs, sandbox.environment(), kSessionDocument);

        expect_quiet_success(outcomes);
        const auto rows = version_change_rows(sandbox.spool());
        EXPECT_EQ(rows.size(), 1U);
        EXPECT_TRUE(holds_foreign_row(sandbox.spool()));
        EXPECT_EQ(read_file(sandbox.sentinel()), sentinel_text(kCurrentVersion));
        expect_no_stray_files(sandbox);
        runs += outcomes.size();
        notices += rows.size();
    }
    std::cout << "[figures] concurrent hook-idle runs: " << runs << " in " << kHookRounds
              << " rounds of " << kRunsAtOnce << ", version-change rows produced: " << notices
              << "\n";
    RecordProperty("concurrent_hook_runs", static_cast<int>(runs));
    RecordProperty("version_change_rows", static_cast<int>(notices));
}

TEST(ConcurrentHookRuns, OnAFirstInstallRecordTheCurrentVersionAndQueueNothing) {
    const Sandbox sandbox;
    sandbox.make_perch();
    write_file(sandbox.changelog(), kSixEntryChangelog);

    const std::vector argvs(kRunsAtOnce, vesk_argv({"hook-idle"}));
    expect_quiet_success(run_at_once(argvs, sandbox.environment(), kSessionDocument));

    EXPECT_TRUE(version_change_rows(sandbox.spool()).empty());
    EXPECT_EQ(read_file(sandbox.sentinel()), sentinel_text(kCurrentVersion));
    expect_no_stray_files(sandbox);
}

TEST(ConcurrentVersionReminds, LeaveOneValidSentinelNamingOneOfTheVersions) {
    for (int round = 0; round < kRemindRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const Sandbox sandbox;
        write_file(sandbox.sentinel(), sentinel_text(kOldVersion));
        std::vector<std::vector<std::string>> argvs;
        std::set<std::string> written;
        for (std::size_t i = 0; i < kRunsAtOnce; ++i) {
            const std::string version = "2.0." + std::to_string(i);
            argvs.push_back(vesk_argv({"version-remind", version}));
            written.insert(sentinel_text(version));
        }

        const auto outcomes = run_at_once(argvs, sandbox.environment(), std::string_view{});

        for (const auto& outcome : outcomes) {
            EXPECT_EQ(outcome.status.exit_code(), 0) << outcome.stderr_bytes;
        }
        const auto sentinel = read_file(sandbox.sentinel());
        ASSERT_TRUE(sentinel.has_value());
        EXPECT_TRUE(written.contains(*sentinel)) << *sentinel;
        expect_no_stray_files(sandbox);
    }
}

// A version-remind racing hook runs must not be lost between a hook's reading of the
// sentinel and its rewrite: the end state is one that some serial order of the runs gives.
TEST(HookRunsRacingAVersionRemind, EndInAStateSomeSerialOrderGives) {
    constexpr int kRounds = 30;
    constexpr std::size_t kHooks = 8;
    const std::string remembered = "2.0.0";
    const std::set<std::string> serial_outcomes{
        // every hook before the remind
        sentinel_text(remembered) + " after notices from 1.10.9",
        // the remind first
        sentinel_text(kCurrentVersion) + " after notices from 2.0.0",
        // the remind between hooks
        sentinel_text(kCurrentVersion) + " after notices from 1.10.9,2.0.0",
    };
    std::map<std::string, int> seen;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const Sandbox sandbox;
        sandbox.lay_out_mismatch();
        std::vector argvs(kHooks, vesk_argv({"hook-idle"}));
        std::vector<std::string_view> inputs(kHooks, kSessionDocument);
        // The remind starts running as soon as it is spawned, the hooks only when released,
        // so its place among the spawns varies which of them it meets.
        const auto place =
            static_cast<std::ptrdiff_t>(static_cast<std::size_t>(round) % (kHooks + 1));
        argvs.insert(argvs.begin() + place, vesk_argv({"version-remind", remembered}));
        inputs.insert(inputs.begin() + place, std::string_view{});

        expect_quiet_success(run_at_once(argvs, sandbox.environment(), inputs));

        std::string olds;
        for (const auto& row : version_change_rows(sandbox.spool())) {
            olds += (olds.empty() ? "" : ",") + notice_field(row.body, "old").value_or("?");
        }
        const std::string state =
            read_file(sandbox.sentinel()).value_or("<unreadable>") + " after notices from " + olds;
        EXPECT_TRUE(serial_outcomes.contains(state)) << "no serial order ends in " << state;
        ++seen[state];
    }
    for (const auto& [state, rounds] : seen) {
        std::cout << "[figures] hook-idle x" << kHooks << " racing version-remind: " << rounds
                  << " rounds ended in " << state << "\n";
    }
}

// A run that meets a held lock exits 0 with blank stdout within bounded time,
// names the lock it waited for in its notes and leaves the old version recorded.
void expect_run_gives_up_quietly(const Sandbox& sandbox, std::string_view held) {
    const auto started = std::chrono::steady_clock::now();
    const auto outcome = run_vesk({"hook-idle"}, sandbox.environment(), kSessionDocument);
    const auto waited = std::chrono::steady_clock::now() - started;

    EXPECT_EQ(outcome.status.exit_code(), 0);
    EXPECT_TRUE(is_blank(outcome.stdout_bytes));
    EXPECT_LT(waited, std::chrono::seconds(15));
    EXPECT_NE(outcome.stderr_bytes.find(held), std::string::npos) << outcome.stderr_bytes;
    EXPECT_TRUE(are_hook_notes(outcome.stderr_bytes));
    EXPECT_EQ(read_file(sandbox.sentinel()), sentinel_text(kOldVersion));
}

// Once the lock is free, the next turn queues the one notice and records the version.
void expect_next_turn_catches_up(const Sandbox& sandbox) {
    const auto outcome = run_vesk({"hook-idle"}, sandbox.environment(), kSessionDocument);
    EXPECT_EQ(outcome.status.exit_code(), 0) << outcome.stderr_bytes;
    EXPECT_EQ(version_change_rows(sandbox.spool()).size(), 1U);
    EXPECT_EQ(read_file(sandbox.sentinel()), sentinel_text(kCurrentVersion));
}

// Another process that keeps the tool's lock (a run stopped in a debugger, a hung
// disk) must not hang the host: the run gives up in bounded time and the next turn
// catches up.
TEST(StuckNeighbour, HoldingTheToolLockMakesARunGiveUpAndTheNextTurnCatchUp) {
    const Sandbox sandbox;
    sandbox.lay_out_mismatch();
    {
        const vc_process::FileDescriptor lock(
            ::open(sandbox.lock_file().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        ASSERT_TRUE(lock.is_open());
        ASSERT_EQ(::flock(lock.get(), LOCK_EX), 0);

        expect_run_gives_up_quietly(sandbox, ".vesk.lock");
        EXPECT_TRUE(version_change_rows(sandbox.spool()).empty());
    }
    expect_next_turn_catches_up(sandbox);
}

TEST(StuckNeighbour, HoldingTheSpoolWriteLockKeepsTheOldVersionForTheNextTurn) {
    const Sandbox sandbox;
    sandbox.lay_out_mismatch();
    seed_foreign_row(sandbox.spool());
    {
        const SpoolWriteLock busy(sandbox.spool());

        expect_run_gives_up_quietly(sandbox, "spool.db");
    }
    EXPECT_TRUE(version_change_rows(sandbox.spool()).empty());
    expect_next_turn_catches_up(sandbox);
    EXPECT_TRUE(holds_foreign_row(sandbox.spool()));
}

}  // namespace
}  // namespace vc_robustness

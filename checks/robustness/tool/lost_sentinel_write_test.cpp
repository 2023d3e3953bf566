// After a notice is queued, the sentinel is rewritten by a temporary file whose bytes are
// flushed before the rename, and the rename itself is not flushed: the spool's transition
// key makes the next turn idempotent if that rename is lost. Each leftover below is one
// state a power loss can leave of that write, made by hand after a finished mismatch
// turn. An empty or partial sentinel is not among them: the flushed bytes rule it out
// (checks/unit/vesk/flush_order_test.cpp holds the write to that order), and it would lose the
// notice of an upgrade made before the next turn.
//
// Each leftover is followed by turns of the same version, or by an upgrade and then turns
// of that version: no notice may be queued twice, none lost, and the newest version must
// be recorded.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>

#include <gtest/gtest.h>

#include "outcome_checks.hpp"
#include "sandbox.hpp"
#include "spool_file.hpp"

namespace vc_robustness {
namespace {

namespace fs = std::filesystem;

// The release after the current one, and the changelog that lists it too.
constexpr std::string_view kUpgradedVersion = "1.10.11";
constexpr std::string_view kUpgradedEntry =
    "## [1.10.11] - 2026-05-17\n"
    "\n"
    "- Entry for 1.10.11.\n"
    "\n";

// The sentinel as the turn read it, kept under another name: the same file (inode and
// time stamp), as a rename that never reached the disk would leave it.
fs::path saved_sentinel(const Sandbox& sandbox) { return sandbox.root() / "saved-sentinel"; }

// Left by the turn that wrote the sentinel; after the power loss no process has its pid
// (none has one as high as the kernel's limit).
fs::path stray_temporary(const Sandbox& sandbox) {
    return sandbox.root() / "last-seen-version.json.4194304.7.tmp";
}

struct Leftover {
    std::string name;
    // The version the sentinel names after the power loss.
    std::string_view recorded_version;
    std::function<void(const Sandbox&)> make;
};

void PrintTo(const Leftover& leftover, std::ostream* out) { *out << leftover.name; }

const Leftover kLeftovers[] = {
    {"the rename never reached the disk: the sentinel as read is back", kOldVersion,
     [](const Sandbox& sandbox) { fs::rename(saved_sentinel(sandbox), sandbox.sentinel()); }},
    {"the sentinel as read is back, beside a temporary file whose bytes did not reach the disk",
     kOldVersion,
     [](const Sandbox& sandbox) {
         fs::rename(saved_sentinel(sandbox), sandbox.sentinel());
         write_file(stray_temporary(sandbox), "");
     }},
    {"the sentinel as read is back, beside the whole temporary file", kOldVersion,
     [](const Sandbox& sandbox) {
         fs::rename(saved_sentinel(sandbox), sandbox.sentinel());
         write_file(stray_temporary(sandbox), sentinel_text(kCurrentVersion));
     }},
    {"the write is whole", kCurrentVersion, [](const Sandbox&) {}},
};

enum class NextTurns { same_version, upgraded_again };

class PowerLossAfterTheNotice : public ::testing::TestWithParam<std::tuple<Leftover, NextTurns>> {};

TEST_P(PowerLossAfterTheNotice, NoNoticeIsLostOrQueuedTwiceAndTheNewestVersionIsRecorded) {
    const auto& [leftover, next_turns] = GetParam();
    const Sandbox sandbox;
    sandbox.lay_out_mismatch();
    seed_foreign_row(sandbox.spool());
    fs::create_hard_link(sandbox.sentinel(), saved_sentinel(sandbox));

    const auto turn = run_vesk({"hook-idle"}, sandbox.environment(), kSessionDocument);
    ASSERT_EQ(turn.status.exit_code(), 0) << turn.stderr_bytes;
    ASSERT_EQ(read_file(sandbox.sentinel()), sentinel_text(kCurrentVersion));
    ASSERT_EQ(version_change_rows(sandbox.spool()).size(), 1U);

    leftover.make(sandbox);
    ASSERT_EQ(read_file(sandbox.sentinel()), sentinel_text(leftover.recorded_version));

    Environment environment = sandbox.environment();
    std::string_view newest_version = kCurrentVersion;
    std::size_t expected_notices = 1;
    if (next_turns == NextTurns::upgraded_again) {
        write_file(sandbox.changelog(),
                   "# Changelog\n\n" + std::string(kUpgradedEntry) +
                       std::string(kSixEntryChangelog.substr(kSixEntryChangelog.find("## "))));
        environment["KVR_OVERRIDE_PKG_VERSION"] = kUpgradedVersion;
        newest_version = kUpgradedVersion;
        expected_notices = 2;
    }

    for (int next = 0; next < 2; ++next) {
        SCOPED_TRACE("next turn " + std::to_string(next + 1));
        const auto after = run_vesk({"hook-idle"}, environment, kSessionDocument);
        EXPECT_EQ(after.status.exit_code(), 0) << after.stderr_bytes;
        EXPECT_TRUE(is_blank(after.stdout_bytes));
        EXPECT_TRUE(are_hook_notes(after.stderr_bytes));
        EXPECT_EQ(read_file(sandbox.sentinel()), sentinel_text(newest_version));
        const auto rows = version_change_rows(sandbox.spool());
        ASSERT_EQ(rows.size(), expected_notices) << "a notice was queued again, or lost";
        for (const auto& row : rows) {
            EXPECT_TRUE(is_clean_notice(row.body));
        }
        if (next_turns == NextTurns::upgraded_again) {
            // Announced from the version the sentinel named, even when that change was
            // announced already: one notice the more, never one lost.
            EXPECT_EQ(notice_field(rows.back().body, "old"), leftover.recorded_version);
            EXPECT_EQ(notice_field(rows.back().body, "new"), kUpgradedVersion);
        }
        EXPECT_TRUE(holds_foreign_row(sandbox.spool()));
    }
    for (const auto& entry : fs::directory_iterator(sandbox.root())) {
        EXPECT_FALSE(entry.path().filename().string().starts_with("last-seen-version.json."))
            << "left behind: " << entry.path();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PowerLossAfterTheNotice,
    ::testing::Combine(::testing::ValuesIn(kLeftovers),
                       ::testing::Values(NextTurns::same_version, NextTurns::upgraded_again)),
    [](const auto& param_info) { return "Case" + std::to_string(param_info.index); });

}  // namespace
}  // namespace vc_robustness

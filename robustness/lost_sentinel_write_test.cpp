// After a notice is queued, the sentinel is rewritten without flushes to disk: the spool's
// transition key makes the next turn idempotent whatever a power loss leaves of that write.
// Each case below is one such leftover, made by hand after a finished mismatch turn; the
// next turns must queue no second notice, lose none, and record the current version.
#include <filesystem>
#include <functional>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "outcome_checks.hpp"
#include "sandbox.hpp"
#include "spool_file.hpp"

namespace vc_robustness {
namespace {

namespace fs = std::filesystem;

// The sentinel as the turn read it, kept under another name: the same file (inode and
// time stamp), as a rename that never reached the disk would leave it.
fs::path saved_sentinel(const Sandbox& sandbox) { return sandbox.root() / "saved-sentinel"; }

struct Leftover {
    std::string name;
    std::function<void(const Sandbox&)> make;
};

void PrintTo(const Leftover& leftover, std::ostream* out) { *out << leftover.name; }

class PowerLossAfterTheNotice : public ::testing::TestWithParam<Leftover> {};

TEST_P(PowerLossAfterTheNotice, TheNextTurnsQueueNothingMoreAndRecordTheCurrentVersion) {
    const Sandbox sandbox;
    sandbox.lay_out_mismatch();
    seed_foreign_row(sandbox.spool());
    fs::create_hard_link(sandbox.sentinel(), saved_sentinel(sandbox));

    const auto turn = run_vesk({"hook-idle"}, sandbox.environment(), kSessionDocument);
    ASSERT_EQ(turn.status.exit_code(), 0) << turn.stderr_bytes;
    ASSERT_EQ(read_file(sandbox.sentinel()), sentinel_text(kCurrentVersion));
    ASSERT_EQ(version_change_rows(sandbox.spool()).size(), 1U);

    GetParam().make(sandbox);

    for (int next = 0; next < 2; ++next) {
        SCOPED_TRACE("next turn " + std::to_string(next + 1));
        const auto after = run_vesk({"hook-idle"}, sandbox.environment(), kSessionDocument);
        EXPECT_EQ(after.status.exit_code(), 0) << after.stderr_bytes;
        EXPECT_TRUE(is_blank(after.stdout_bytes));
        EXPECT_TRUE(are_hook_notes(after.stderr_bytes));
        EXPECT_EQ(read_file(sandbox.sentinel()), sentinel_text(kCurrentVersion));
        const auto rows = version_change_rows(sandbox.spool());
        ASSERT_EQ(rows.size(), 1U) << "a notice was queued again, or lost";
        EXPECT_TRUE(is_clean_notice(rows.front().body));
        EXPECT_TRUE(holds_foreign_row(sandbox.spool()));
    }
    for (const auto& entry : fs::directory_iterator(sandbox.root())) {
        EXPECT_FALSE(entry.path().filename().string().starts_with("last-seen-version.json."))
            << "left behind: " << entry.path();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PowerLossAfterTheNotice,
    ::testing::Values(Leftover{"the write never reached the disk: the sentinel as read is back",
                               [](const Sandbox& sandbox) {
                                   fs::rename(saved_sentinel(sandbox), sandbox.sentinel());
                               }},
                      Leftover{
                          "the new name reached the disk, its bytes did not: an empty sentinel",
                          [](const Sandbox& sandbox) { write_file(sandbox.sentinel(), ""); }},
                      Leftover{"half of the bytes reached the disk",
                               [](const Sandbox& sandbox) {
                                   const std::string text = sentinel_text(kCurrentVersion);
                                   write_file(sandbox.sentinel(), text.substr(0, text.size() / 2));
                               }},
                      Leftover{"the sentinel as read is back, beside an empty temporary file",
                               [](const Sandbox& sandbox) {
                                   fs::rename(saved_sentinel(sandbox), sandbox.sentinel());
                                   write_file(
                                       sandbox.root() / ("last-seen-version.json." +
                                                         std::to_string(::getpid()) + ".7.tmp"),
                                       "");
                               }},
                      Leftover{"the write is whole", [](const Sandbox&) {}}),
    [](const auto& param_info) { return "Case" + std::to_string(param_info.index); });

}  // namespace
}  // namespace vc_robustness

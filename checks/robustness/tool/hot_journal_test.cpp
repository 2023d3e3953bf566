// A writer that crashed in the middle of a spool transaction leaves a hot journal. SQLite
// plays it back over the spool it belongs to; beside a spool since removed it belongs to
// nothing, and the spool the hook makes there must not take it for its own.
#include <algorithm>
#include <ostream>

#include <gtest/gtest.h>

#include "child_run.hpp"
#include "outcome_checks.hpp"
#include "sandbox.hpp"
#include "spool_file.hpp"

namespace vc_robustness {
namespace {

namespace fs = std::filesystem;

struct Crash {
    std::string name;
    bool spool_remains;  // the half-written spool is still there, beside its journal
};

std::ostream& operator<<(std::ostream& out, const Crash& crash) { return out << crash.name; }

class SpoolAfterACrash : public ::testing::TestWithParam<Crash> {};

TEST_P(SpoolAfterACrash, KeepsEveryCommittedRowAndQueuesTheNoticeOnce) {
    const Crash& crash = GetParam();
    const Sandbox sandbox;
    sandbox.lay_out_mismatch();
    leave_interrupted_transaction(sandbox.root() / "crashed-spool.db", sandbox.spool(),
                                  crash.spool_remains);
    ASSERT_TRUE(fs::exists(sandbox.spool().string() + "-journal"));

    for (int turn = 0; turn < 2; ++turn) {
        SCOPED_TRACE("turn " + std::to_string(turn + 1));
        const auto outcome = run_vesk({"hook-idle"}, sandbox.environment(), kSessionDocument);
        EXPECT_FALSE(outcome.timed_out);
        EXPECT_EQ(outcome.status.exit_code(), 0) << outcome.stderr_bytes;
        EXPECT_TRUE(is_blank(outcome.stdout_bytes));
        EXPECT_EQ(read_file(sandbox.sentinel()), sentinel_text(kCurrentVersion));

        ASSERT_EQ(integrity_check(sandbox.spool()), "ok");
        EXPECT_FALSE(fs::exists(sandbox.spool().string() + "-journal"));
        const auto rows = read_spool_rows(sandbox.spool());
        ASSERT_TRUE(rows);
        const auto notices = version_change_rows(sandbox.spool());
        ASSERT_EQ(notices.size(), 1U) << "the notice was lost or queued twice";
        EXPECT_TRUE(is_clean_notice(notices.front().body));
        EXPECT_FALSE(std::any_of(rows->begin(), rows->end(), [](const SpoolRow& row) {
            return row.body == kOverwrittenBody;
        })) << "a change never committed is in the spool";
        const auto fillers = std::count_if(rows->begin(), rows->end(), [](const SpoolRow& row) {
            return row.from_id == "filler";
        });
        if (crash.spool_remains) {
            EXPECT_TRUE(holds_foreign_row(sandbox.spool())) << "a committed row is gone";
            EXPECT_EQ(fillers, static_cast<std::ptrdiff_t>(kFillerRows));
            EXPECT_EQ(rows->size(), kFillerRows + 2);
        } else {
            EXPECT_EQ(rows->size(), 1U) << "rows of the removed spool came back";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SpoolAfterACrash,
                         ::testing::Values(Crash{"journal_of_a_spool_since_removed", false},
                                           Crash{"journal_beside_its_half_written_spool", true}),
                         [](const ::testing::TestParamInfo<Crash>& param_info) {
                             return param_info.param.name;
                         });

}  // namespace
}  // namespace vc_robustness

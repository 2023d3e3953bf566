// The host kills the hook when the session ends, at any moment. Whatever moment the
// SIGKILL hits, the files stay sound, and the next turn yields the notice exactly once.
#include <algorithm>
#include <array>
#include <chrono>
#include <deque>
#include <iostream>
#include <random>
#include <thread>
#include <vector>

#include <signal.h>

#include <gtest/gtest.h>

#include <vc_testkit/child_run.hpp>

#include "child_run.hpp"
#include "outcome_checks.hpp"
#include "sandbox.hpp"
#include "spool_file.hpp"

namespace vc_robustness {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// The hook test stops at whichever comes first: this many tries, kTimeBudget, or the first
// failure.
constexpr int kHookTries = 400;
constexpr int kRemindTries = 150;
constexpr auto kTimeBudget = std::chrono::seconds(25);
// Bounds the spinning for one try. The kill is sent even when this runs out, so a file that never
// shows up costs 20 ms and not the try.
constexpr milliseconds kWatchLimit{20};
constexpr std::string_view kOtherPerchId = "other-vesk";

// When the kill is sent: after a random delay, or as soon as the run has one of the
// files of its critical section open.
enum class KillTrigger { random_delay, lock_opened, spool_opened, sentinel_temp_opened };
// Tries take these in turn, so random_delay gets two in five: of 400 tries, 160 use it and 80 go
// to each of the others. The length 5 shares no factor with the period of 4 in the test's other
// choices, so 20 tries in a row meet every combination.
constexpr std::array kTriggers{KillTrigger::random_delay, KillTrigger::random_delay,
                               KillTrigger::lock_opened, KillTrigger::spool_opened,
                               KillTrigger::sentinel_temp_opened};

// The switch has no default, so the "?" is reached only by a value outside the enumerators.
std::string_view trigger_name(KillTrigger trigger) {
    switch (trigger) {
        case KillTrigger::random_delay:
            return "random delay";
        case KillTrigger::lock_opened:
            return "lock file open";
        case KillTrigger::spool_opened:
            return "spool open";
        case KillTrigger::sentinel_temp_opened:
            return "temporary sentinel open";
    }
    return "?";
}

// Gives a part of a path, not a whole name. "/spool.db" therefore also matches a journal beside
// the spool, while the dot that ends the sentinel's entry keeps the sentinel itself from matching
// and leaves only names that go on after it. random_delay has no file to watch, and the test
// sleeps for it instead of asking here.
std::string_view watched_name(KillTrigger trigger) {
    switch (trigger) {
        case KillTrigger::lock_opened:
            return "/.vesk.lock";
        case KillTrigger::spool_opened:
            return "/spool.db";
        case KillTrigger::sentinel_temp_opened:
            return "/last-seen-version.json.";
        case KillTrigger::random_delay:
            break;
    }
    return {};
}

// Spins until the child holds a file whose path contains `part`; false when it did not
// within the limit (it may have finished, or never open such a file).
bool wait_until_child_opens(pid_t pid, std::string_view part) {
    // Linux shows each open descriptor of a process here as a symbolic link to its file, so the
    // child can be watched without its help.
    const std::filesystem::path fd_dir = "/proc/" + std::to_string(pid) + "/fd";
    const auto deadline = Clock::now() + kWatchLimit;
    while (Clock::now() < deadline) {
        std::error_code error;
        // The child may exit during the listing, so the non-throwing overloads are used. A failed
        // increment sets the error, which ends the loop and is handled below it.
        for (std::filesystem::directory_iterator entry(fd_dir, error), end; !error && entry != end;
             entry.increment(error)) {
            // A descriptor may be closed between being listed and being read. Its error is kept
            // apart from the listing's, so that only this entry is skipped and the scan goes on.
            std::error_code link_error;
            const auto target = std::filesystem::read_symlink(entry->path(), link_error);
            if (!link_error && target.native().find(part) != std::string::npos) {
                return true;
            }
        }
        // Without a readable listing there is nothing left to watch, so the wait ends now and not
        // at the deadline.
        if (error) {
            return false;
        }
    }
    return false;
}

// Looks only at the root's direct entries, where the sentinel's temporary files appear. The
// trailing dot keeps the sentinel itself out of the count.
std::size_t count_temporary_sentinels(const Sandbox& sandbox) {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(sandbox.root())) {
        if (entry.path().filename().string().starts_with("last-seen-version.json.")) {
            ++count;
        }
    }
    return count;
}

// Temporary files anywhere in the sandbox: the spool's, the perch index's, the sentinel's.
std::vector<std::filesystem::path> temporary_files(const Sandbox& sandbox) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(sandbox.root())) {
        // extension() is the part from the last dot on, so a name such as "spool.db.4194304.1.tmp"
        // counts.
        if (entry.path().extension() == ".tmp") {
            found.push_back(entry.path());
        }
    }
    return found;
}

// How long an undisturbed hook run takes here and now, from the recent runs: the random
// kill delays span it, so they follow the machine's load.
class RunTimes {
  public:
    void add(microseconds time) {
        recent_.push_back(time);
        if (recent_.size() > kKept) {
            recent_.pop_front();
        }
    }
    // Works on a sorted copy, because recent_ must stay in order of arrival for add to drop the
    // oldest. With an even count it takes the upper of the middle two: of 4 times, the third
    // smallest. The 10 ms stand until the first run has been timed.
    [[nodiscard]] microseconds median() const {
        std::vector<microseconds> sorted(recent_.begin(), recent_.end());
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? milliseconds(10) : sorted[sorted.size() / 2];
    }

  private:
    static constexpr std::size_t kKept = 15;
    std::deque<microseconds> recent_;
};

struct TriggerFigures {
    int tried = 0;
    int landed = 0;
};

struct KillFigures {
    int tries = 0;
    int landed = 0;  // the kill ended the run; otherwise it had finished already
    // Indexed by the value of KillTrigger, so its size must match the number of enumerators. A new
    // trigger needs a new slot, or the at() in the test throws.
    std::array<TriggerFigures, 4> by_trigger{};
    // This and the next two counters split the tries by the state found after the kill: each try
    // that passes the checks raises exactly one of them.
    int before_notice = 0;    // old sentinel, no notice
    int between_steps = 0;    // notice queued, old version still recorded
    int after_recording = 0;  // notice queued, new version recorded
    int hot_journals = 0;     // a spool transaction was cut short
    int temporary_sentinels_left = 0;

    // The slot index is cast back to its trigger, which relies on the enumerators counting up from
    // zero.
    void print(std::ostream& out, std::uint32_t seed, microseconds median) const {
        out << "[figures] SIGKILL of hook-idle: " << tries << " tries (seed " << seed
            << ", undisturbed run lately " << median.count() << " us), " << landed
            << " landed mid-run, " << tries - landed << " found the run finished\n";
        for (std::size_t i = 0; i < by_trigger.size(); ++i) {
            out << "[figures]   trigger '" << trigger_name(static_cast<KillTrigger>(i))
                << "': " << by_trigger[i].tried << " tried, " << by_trigger[i].landed
                << " landed\n";
        }
        out << "[figures]   state after the kill: " << before_notice << " before the notice, "
            << between_steps << " notice queued but version not recorded, " << after_recording
            << " both done; " << hot_journals << " hot spool journals rolled back; "
            << temporary_sentinels_left
            << " kills left a temporary sentinel behind (gone after the next run)\n";
    }
};

// Each try gets a fresh sandbox, kills one hook run, inspects what it left, then lets a second run
// finish the work. The inspection has to come before the second run, which changes the same files.
TEST(KilledHookRun, LeavesSoundFilesAndTheNextRunQueuesExactlyOneNotice) {
    // The seed alone does not bring back a run's delays, since their range also follows the
    // measured run times.
    const std::uint32_t seed = std::random_device{}();
    std::mt19937 random(seed);
    RunTimes run_times;
    const std::string old_sentinel = sentinel_text(kOldVersion);
    const std::string new_sentinel = sentinel_text(kCurrentVersion);

    KillFigures figures;
    const auto stop_at = Clock::now() + kTimeBudget;
    for (int attempt = 0; attempt < kHookTries && Clock::now() < stop_at && !HasFailure();
         ++attempt) {
        const KillTrigger trigger =
            kTriggers.at(static_cast<std::size_t>(attempt) % kTriggers.size());
        // The range reaches one and a half times the median, so kills fall over the whole run and
        // somewhat past its end: a median of 10000 us gives delays from 0 to 15000 us.
        const auto delay = microseconds(
            std::uniform_int_distribution<long>(0, run_times.median().count() * 3 / 2)(random));
        // Together with next_in_other_session this repeats every four tries: 0 and 2 start with a
        // spool, 1 and 3 without, and 2 and 3 continue in the other session.
        const bool spool_existed = attempt % 2 == 0;
        SCOPED_TRACE("try " + std::to_string(attempt) + ", trigger " +
                     std::string(trigger_name(trigger)) + ", delay " +
                     std::to_string(delay.count()) + " us, spool existed " +
                     std::to_string(spool_existed));
        // Every other pair of tries the next turn is another session's, with a perch of
        // its own: the change is still announced once in the home, not once per perch.
        const bool next_in_other_session = attempt % 4 >= 2;
        SCOPED_TRACE(next_in_other_session ? "next turn of another session" : "next turn same");
        const Sandbox sandbox;
        sandbox.lay_out_mismatch();
        sandbox.make_perch(kOtherPerchId, "other-session");
        if (spool_existed) {
            seed_foreign_row(sandbox.spool());
        }

        vc_process::ChildProcess child =
            start_child(vesk_argv({"hook-idle"}), sandbox.environment());
        // The input is complete before the delay or the watch begins, so the kill meets a run at
        // work and not one still waiting to read.
        close_input_after(child, kSessionDocument);
        if (trigger == KillTrigger::random_delay) {
            std::this_thread::sleep_for(delay);
        } else {
            // The result does not matter: on a timeout the kill is sent all the same, and the exit
            // status tells whether it landed.
            static_cast<void>(wait_until_child_opens(child.pid(), watched_name(trigger)));
        }
        child.send_signal(SIGKILL);
        const auto killed = vc_testkit::finish_child(child, kChildTimeLimit);

        auto& by_trigger = figures.by_trigger.at(static_cast<std::size_t>(trigger));
        ++figures.tries;
        ++by_trigger.tried;
        // The signal may come after the run's own end. Only the status tells the two apart, and a
        // run that finished first must have succeeded.
        if (killed.status.signal() == SIGKILL) {
            ++figures.landed;
            ++by_trigger.landed;
        } else {
            EXPECT_EQ(killed.status.exit_code(), 0) << killed.stderr_bytes;
        }

        // A missing or unreadable sentinel fails here too, as an empty optional equals neither
        // text.
        const auto sentinel = read_file(sandbox.sentinel());
        ASSERT_TRUE(sentinel == old_sentinel || sentinel == new_sentinel)
            << "torn sentinel: " << sentinel.value_or("<unreadable>");
        // SQLite rolls back a hot journal and removes it when the database is next read, so it has
        // to be looked for before integrity_check.
        if (std::filesystem::exists(sandbox.spool().string() + "-journal")) {
            ++figures.hot_journals;
        }
        // Without a seeded spool, an early kill can leave none at all, which is a valid state.
        if (std::filesystem::exists(sandbox.spool())) {
            ASSERT_EQ(integrity_check(sandbox.spool()), "ok");
        }
        const auto notices = version_change_rows(sandbox.spool()).size();
        ASSERT_LE(notices, 1U);
        // The notice must be queued before the version is recorded. The reverse order could lose
        // it: a kill in between would leave the new version recorded, and later runs would see no
        // change to announce. The old sentinel with one notice is allowed, and the next run must
        // then not add a second.
        if (sentinel == new_sentinel) {
            ASSERT_EQ(notices, 1U) << "the new version was recorded without its notice";
            ++figures.after_recording;
        } else if (notices == 1) {
            ++figures.between_steps;
        } else {
            ++figures.before_notice;
        }
        if (count_temporary_sentinels(sandbox) > 0) {
            ++figures.temporary_sentinels_left;
        }

        const auto next_started = Clock::now();
        const auto next = run_vesk(
            {"hook-idle"}, sandbox.environment(),
            next_in_other_session ? R"({"session_id":"other-session"})" : kSessionDocument);
        // These runs are not killed, so their times, process start included, set the delays of
        // later tries.
        run_times.add(std::chrono::duration_cast<microseconds>(Clock::now() - next_started));
        EXPECT_EQ(next.status.exit_code(), 0) << next.stderr_bytes;
        EXPECT_TRUE(is_blank(next.stdout_bytes));
        EXPECT_EQ(read_file(sandbox.sentinel()), new_sentinel);
        EXPECT_EQ(temporary_files(sandbox), std::vector<std::filesystem::path>{})
            << "the killed run's temporary files are still there";
        // The killed run may have queued its notice in the first perch while the next turn belongs
        // to the other, so only both spools together show a duplicate.
        auto rows = version_change_rows(sandbox.spool());
        const auto other_rows = version_change_rows(sandbox.spool(kOtherPerchId));
        rows.insert(rows.end(), other_rows.begin(), other_rows.end());
        // This has to be an ASSERT, since front() below needs a row.
        ASSERT_EQ(rows.size(), 1U) << "one change, announced in " << rows.size() << " perches";
        EXPECT_TRUE(is_clean_notice(rows.front().body));
        if (spool_existed) {
            EXPECT_TRUE(holds_foreign_row(sandbox.spool()));
        }
    }
    // Reached after a failed EXPECT, which only ends the loop, but not after a failed ASSERT,
    // which leaves the test at once.
    figures.print(std::cout, seed, run_times.median());
    if (!HasFailure()) {
        std::cout << "[figures]   after every kill: sentinel the old or the new text, spool "
                     "integrity ok, "
                     "exactly one notice after the next run\n";
    }
    RecordProperty("kills_tried", figures.tries);
    RecordProperty("kills_landed", figures.landed);
    // Kills that only ever hit finished runs would prove nothing.
    EXPECT_GE(figures.landed * 4, figures.tries) << "too few kills landed mid-run";
}

// Replacing the sentinel must be all or nothing: a kill may leave the old or the new text, never a
// mix or no file. Only the number of tries and the first failure bound this loop.
TEST(KilledVersionRemind, LeavesTheOldOrTheNewSentinelWholeAndTheNextRemindWorks) {
    const std::uint32_t seed = std::random_device{}();
    std::mt19937 random(seed);
    RunTimes run_times;
    const std::string old_sentinel = sentinel_text(kOldVersion);
    const std::string new_sentinel = sentinel_text("2.0.0");

    int landed = 0;
    int tries = 0;
    for (; tries < kRemindTries && !HasFailure(); ++tries) {
        const auto delay = microseconds(
            std::uniform_int_distribution<long>(0, run_times.median().count() * 3 / 2)(random));
        SCOPED_TRACE("try " + std::to_string(tries) + ", delay " + std::to_string(delay.count()) +
                     " us");
        const Sandbox sandbox;
        write_file(sandbox.sentinel(), old_sentinel);

        vc_process::ChildProcess child =
            start_child(vesk_argv({"version-remind", "2.0.0"}), sandbox.environment());
        close_input_after(child, {});
        std::this_thread::sleep_for(delay);
        child.send_signal(SIGKILL);
        if (vc_testkit::finish_child(child, kChildTimeLimit).status.signal() == SIGKILL) {
            ++landed;
        }

        const auto sentinel = read_file(sandbox.sentinel());
        ASSERT_TRUE(sentinel == old_sentinel || sentinel == new_sentinel)
            << "torn sentinel: " << sentinel.value_or("<unreadable>");

        const auto next_started = Clock::now();
        // Records a third version, so the check below cannot pass on text that the killed run
        // wrote.
        const auto next = run_vesk({"version-remind", "2.0.1"}, sandbox.environment(), {});
        run_times.add(std::chrono::duration_cast<microseconds>(Clock::now() - next_started));
        EXPECT_EQ(next.status.exit_code(), 0) << next.stderr_bytes;
        EXPECT_EQ(read_file(sandbox.sentinel()), sentinel_text("2.0.1"));
        // Whatever temporary file the killed run left must be gone after one later remind, so
        // litter cannot pile up.
        EXPECT_EQ(count_temporary_sentinels(sandbox), 0U);
    }
    std::cout << "[figures] SIGKILL of version-remind: " << tries << " tries (seed " << seed
              << "), " << landed
              << " landed mid-run; every sentinel was the old or the new text, the next remind "
                 "recorded its version\n";
    // At least a quarter of the kills must have met a live run: 150 tries need 38, as 37 * 4 is
    // only 148.
    EXPECT_GE(landed * 4, tries) << "too few kills landed mid-run";
}

}  // namespace
}  // namespace vc_robustness

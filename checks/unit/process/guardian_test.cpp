// A child started through its guardian: the wait reports the child's own
// end, and once it returns nothing the child started is left, wherever it
// went.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include <signal.h>

#include <gtest/gtest.h>

#include <vc_process/child_process.hpp>
#include <vc_process/communicate.hpp>

#include "probes.hpp"

namespace vc_process::testing {
namespace {

using std::chrono::steady_clock;

// Changes only these two fields, so the probe's executable, arguments and pipes stay as they were
// built.
Command guarded(Command command) {
    command.guardian = GUARDIAN_PATH;
    command.own_process_group = true;
    return command;
}

// Signal 0 sends nothing and only looks the pid up. Other errors, such as EPERM, mean the process
// exists, and so does success for one that has ended but was not yet reaped.
bool is_gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// Each row expects either an exit code or a signal; the empty one requires that the status reports
// none. Without signal_sent the child ends on its own.
struct StatusCase {
    const char* name;
    std::vector<std::string> arguments;
    std::optional<int> signal_sent;
    std::optional<int> exit_code;
    std::optional<int> signal;
};

// GoogleTest finds this by argument type and prints the row's name in place of the raw bytes of
// the struct.
void PrintTo(const StatusCase& row, std::ostream* out) { *out << row.name; }

class GuardedStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(GuardedStatus, IsTheChildsOwn) {
    const StatusCase& row = GetParam();
    ChildProcess child = ChildProcess::spawn(guarded(child_probe(row.arguments)));
    child.input().reset();
    if (row.signal_sent) {
        child.send_signal(*row.signal_sent);
    }
    const WaitStatus status = child.wait();
    // An end by signal must not arrive as an exit code in the shell's manner: for the abort row
    // 134, which is 128 + 6, would fail here.
    EXPECT_EQ(status.exit_code(), row.exit_code);
    EXPECT_EQ(status.signal(), row.signal);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GuardedStatus,
    ::testing::Values(StatusCase{"zero", {"exit", "0"}, std::nullopt, 0, std::nullopt},
                      StatusCase{"seven", {"exit", "7"}, std::nullopt, 7, std::nullopt},
                      StatusCase{"two_five_five", {"exit", "255"}, std::nullopt, 255, std::nullopt},
                      StatusCase{"abort", {"abort"}, std::nullopt, std::nullopt, SIGABRT},
                      StatusCase{"terminated", {"hang"}, SIGTERM, std::nullopt, SIGTERM},
                      StatusCase{"killed", {"hang"}, SIGKILL, std::nullopt, SIGKILL}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// What the child leaves, and whether the run outlives the deadline for it.
struct LeftoverCase {
    const char* name;
    const char* mode;
    bool timed_out;
    // Tells two timeouts apart: the child itself still running, or already ended while something
    // else held its pipes. In the row without a timeout it stays false, although that child ended
    // early too.
    bool ended_before_deadline;
    std::optional<int> exit_code;
};

void PrintTo(const LeftoverCase& row, std::ostream* out) { *out << row.name; }

class GuardedLeftovers : public ::testing::TestWithParam<LeftoverCase> {};

TEST_P(GuardedLeftovers, AreGoneOnceTheWaitReturns) {
    const LeftoverCase& row = GetParam();
    ChildProcess child = ChildProcess::spawn(guarded(process_probe({row.mode})));
    // The grandchild sleeps for 30 seconds, so if it is gone after half a second it was ended and
    // did not finish by itself.
    const Communication run =
        communicate(child, {}, steady_clock::now() + std::chrono::milliseconds(500));
    EXPECT_EQ(run.timed_out, row.timed_out);
    EXPECT_EQ(run.ended_before_deadline, row.ended_before_deadline);
    EXPECT_EQ(run.status.exit_code(), row.exit_code);
    ASSERT_TRUE(run.stdout_bytes.ends_with("\n")) << "the grandchild's pid: " << run.stdout_bytes;
    // stoi stops at the newline, and the assertion before it makes sure that the whole line
    // arrived.
    const pid_t grandchild = std::stoi(run.stdout_bytes);
    // Asked once and without a grace period, since the grandchild must be gone by the time
    // communicate returns.
    EXPECT_TRUE(is_gone(grandchild)) << "grandchild " << grandchild;
}

// A waiting child is killed at the deadline and so has no exit code. The orphan and detached
// grandchildren hold the pipes open past the child's exit with 0, while the daemon one holds none,
// so that run ends in time.
INSTANTIATE_TEST_SUITE_P(
    Cases, GuardedLeftovers,
    ::testing::Values(
        LeftoverCase{"waited_for_by_the_child", "grandchild", true, false, std::nullopt},
        LeftoverCase{"holding_the_pipes", "orphan", true, true, 0},
        LeftoverCase{"in_its_own_session_holding_the_pipes", "detached", true, true, 0},
        LeftoverCase{"in_its_own_session_without_the_pipes", "daemon", false, false, 0}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// A kill once the child has ended on its own changes nothing of its end.
TEST(GuardedChild, KilledAfterItEndedReportsItsOwnEnd) {
    ChildProcess child = ChildProcess::spawn(guarded(process_probe({"daemon"})));
    // The daemon's grandchild has its streams on /dev/null, so end of file comes with the child's
    // exit and not after the grandchild's 30 seconds.
    const std::string pid = child.output().read_to_end();
    ASSERT_TRUE(pid.ends_with("\n")) << pid;
    child.kill();
    EXPECT_EQ(child.wait().exit_code(), 0);
    EXPECT_TRUE(is_gone(std::stoi(pid)));
}

TEST(GuardedChild, ThatCannotStartNamesTheCause) {
    try {
        static_cast<void>(
            ChildProcess::spawn(guarded(Command{.executable = "/nonexistent/program"})));
        FAIL() << "a missing executable must not start";
    } catch (const std::system_error& error) {
        // The message has to name the program that was asked for, not the guardian that stands
        // between.
        EXPECT_STREQ(error.what(), "cannot start /nonexistent/program: No such file or directory");
    }
}

}  // namespace
}  // namespace vc_process::testing

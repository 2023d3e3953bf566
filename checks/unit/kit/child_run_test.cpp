/*
 * Runs small system utilities through the child-process helpers and checks what they report.
 * Commands from piped() go to run_child or finish_child, which collect output, while those from
 * silent() go to run_measured, which reports wall time and peak memory. Both ways must kill a
 * child that passes its time limit. The last test needs no child, as it builds wait statuses by
 * hand.
 */
#include "vc_testkit/child_run.hpp"

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vc_testkit {
namespace {

using namespace std::chrono_literals;
using vc_process::ChildStream;
using vc_process::Command;

// Far beyond a run of a shell utility.
constexpr std::chrono::milliseconds kGenerous = 30s;

Command piped(std::string executable, std::vector<std::string> arguments) {
    return Command{.executable = std::move(executable),
                   .arguments = std::move(arguments),
                   .environment = exact_environment({}),
                   .input = ChildStream::pipe(),
                   .output = ChildStream::pipe(),
                   .errors = ChildStream::pipe()};
}

TEST(ChildRun, TheEnvironmentIsExactlyTheGivenVariables) {
    Command command = piped("/usr/bin/env", {});
    // The variables are given as B, A and come out as A, B, so the order is part of the
    // expectation. A value may be empty or contain an equals sign.
    command.environment = exact_environment({{"B", "2=two"}, {"A", ""}});
    const ChildRun run = run_child(command, kGenerous);
    EXPECT_EQ(run.communication.status.exit_code(), 0);
    EXPECT_EQ(run.communication.stdout_bytes, "A=\nB=2=two\n");
}

TEST(ChildRun, FeedsTheInputAndKeepsTheFirstBytesOfEachOutput) {
    // Six bytes go through cat and four are kept, so two count as dropped; the child still runs to
    // its end.
    const ChildRun run = run_child(piped("/bin/cat", {}), kGenerous, "abcdef", 4);
    EXPECT_EQ(run.communication.stdout_bytes, "abcd");
    EXPECT_EQ(run.communication.stdout_dropped, 2U);
    EXPECT_FALSE(run.communication.timed_out);
    EXPECT_GT(run.elapsed, 0ns);
}

TEST(ChildRun, AChildPastItsTimeLimitIsKilled) {
    const ChildRun run = run_child(piped("/bin/sleep", {"10"}), 50ms);
    EXPECT_TRUE(run.communication.timed_out);
    EXPECT_EQ(run.communication.status.signal(), SIGKILL);
    // The sleep would take 10 s by itself, so a shorter run shows that the helper did not wait for
    // it to end.
    EXPECT_LT(run.elapsed, 10s);
}

TEST(ChildRun, FinishingAStartedChildCountsItsLimitFromNow) {
    vc_process::ChildProcess child = vc_process::ChildProcess::spawn(piped("/bin/sleep", {"10"}));
    const vc_process::Communication finished = finish_child(child, 50ms);
    EXPECT_TRUE(finished.timed_out);
}

Command silent(std::string executable, std::vector<std::string> arguments) {
    // The streams are files and not pipes, so the child can neither block on a full pipe nor wait
    // for input.
    return Command{.executable = std::move(executable),
                   .arguments = std::move(arguments),
                   .environment = exact_environment({}),
                   .input = ChildStream::file("/dev/null"),
                   .output = ChildStream::file("/dev/null"),
                   .errors = ChildStream::file("/dev/null")};
}

TEST(MeasuredRun, GivesTheStatusTheWallTimeAndThePeakMemory) {
    const MeasuredRun run = run_measured(silent("/bin/false", {}), kGenerous);
    EXPECT_EQ(run.status.exit_code(), 1);
    EXPECT_FALSE(run.timed_out);
    EXPECT_GT(run.wall_time, 0ns);
    EXPECT_GT(run.peak_rss_kib, 0);
}

TEST(MeasuredRun, AChildPastItsTimeLimitIsKilled) {
    const MeasuredRun run = run_measured(silent("/bin/sleep", {"10"}), 50ms);
    EXPECT_TRUE(run.timed_out);
    EXPECT_EQ(run.status.signal(), SIGKILL);
    EXPECT_LT(run.wall_time, 10s);
}

TEST(ChildRun, StatusesReadAsAShellReportsThem) {
    // A wait status holds the exit code in its second byte and the ending signal in its low bits,
    // so 3 << 8 is an exit with 3 and a bare SIGSEGV is a death by that signal.
    const vc_process::WaitStatus exited(3 << 8);
    const vc_process::WaitStatus killed(SIGSEGV);
    EXPECT_EQ(status_text(exited), "exit status 3");
    EXPECT_EQ(status_text(killed), "killed by signal 11");
    EXPECT_EQ(shell_status(exited), 3);
    EXPECT_EQ(shell_status(killed), 128 + SIGSEGV);
}

}  // namespace
}  // namespace vc_testkit

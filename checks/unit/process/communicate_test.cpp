/*
 * Spawns real child processes, runs each through communicate and checks the bytes, drop counts,
 * exit status and timeout flag that come back. A probe helper builds the Command, a test may close
 * streams or ask for a process group, and communicate then gets the child, the input and an
 * absolute steady_clock deadline. Deadlines of 30 seconds only keep a stuck run from hanging the
 * suite; those of 200 and 500 milliseconds are meant to pass while something still runs.
 */
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include <vc_process/child_process.hpp>
#include <vc_process/communicate.hpp>
#include <vc_testkit/process_table.hpp>

#include "probes.hpp"

namespace vc_process::testing {
namespace {

using std::chrono::steady_clock;

constexpr std::size_t kMiB = 1 << 20;

Communication communicate_with(const Command& command, std::string_view input = {}) {
    ChildProcess child = ChildProcess::spawn(command);
    return communicate(child, input, steady_clock::now() + std::chrono::seconds(30));
}

TEST(Communicate, FeedsTheInputWhileBothOutputsFill) {
    // Input and outputs are all far larger than a pipe holds, so writing the whole input before
    // reading, or draining one output before the other, would leave parent and child waiting for
    // each other.
    const std::string input(3 * kMiB, 'i');
    const Communication run =
        communicate_with(child_probe({"flood", std::to_string(2 * kMiB)}), input);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.status.exit_code(), 0);
    EXPECT_EQ(run.stdout_bytes, std::string(2 * kMiB, 'x') + input);
    EXPECT_EQ(run.stderr_bytes, std::string(2 * kMiB, 'x'));
}

TEST(Communicate, EmptyInputIsEndOfInputAtOnce) {
    const Communication run = communicate_with(child_probe({"echo-stdin"}));
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.status.exit_code(), 0);
    EXPECT_EQ(run.stdout_bytes, "");
}

TEST(Communicate, ChildThatClosesItsInputEarlyIsNoFailure) {
    const Communication run =
        communicate_with(child_probe({"close-stdin"}), std::string(4 * kMiB, 'i'));
    // The child need not take all 4 MiB, so a write that finds the pipe closed must neither throw
    // nor hide the child's own exit code.
    EXPECT_EQ(run.status.exit_code(), 0);
    EXPECT_EQ(run.stdout_bytes, "closed");
}

TEST(Communicate, StreamsThatAreNoPipesAreLeftAlone) {
    Command command = process_probe({"streams"});
    command.output = ChildStream::closed();
    const Communication run = communicate_with(command, "unread input");
    // The probe sets bit 1 << fd for each open stream: input gives 1, errors give 4, and the
    // closed output leaves out 2, so the code is 5.
    EXPECT_EQ(run.status.exit_code(), 1 | 4);
    EXPECT_EQ(run.stderr_bytes, "");
}

class PastTheDeadline : public ::testing::TestWithParam<bool> {};

// With its outputs open the child holds up the draining, with them closed the
// wait; either way the deadline ends it.
TEST_P(PastTheDeadline, ChildIsKilled) {
    Command command = process_probe({"sleep", "10000"});
    if (!GetParam()) {
        command.output = command.errors = ChildStream::closed();
    }
    ChildProcess child = ChildProcess::spawn(command);
    const auto started = steady_clock::now();
    const Communication run = communicate(child, "input", started + std::chrono::milliseconds(200));
    EXPECT_TRUE(run.timed_out);
    EXPECT_EQ(run.status.signal(), SIGKILL);
    // The probe would sleep for 10 seconds, so ending within 5 shows that the deadline stopped it
    // and not its own end.
    EXPECT_LT(steady_clock::now() - started, std::chrono::seconds(5));
}

INSTANTIATE_TEST_SUITE_P(Cases, PastTheDeadline, ::testing::Bool(), [](const auto& case_info) {
    return case_info.param ? "outputs_open" : "outputs_closed";
});

// A grandchild is not this process's child, so no wait here can report its end; it has to be
// looked up by pid.
bool ends_soon(const std::string& pid) {
    return vc_testkit::process_ends_within(pid, std::chrono::seconds(5));
}

TEST(Communicate, DeadlineEndsTheWholeGroupOfAGroupLeaderAndKeepsWhatItWrote) {
    Command command = process_probe({"grandchild"});
    // The grandchild is started without a group of its own, so it shares the child's group and a
    // kill of that group reaches both.
    command.own_process_group = true;
    ChildProcess child = ChildProcess::spawn(command);
    const Communication run =
        communicate(child, {}, steady_clock::now() + std::chrono::milliseconds(500));
    EXPECT_TRUE(run.timed_out);
    EXPECT_EQ(run.status.signal(), SIGKILL);
    ASSERT_TRUE(run.stdout_bytes.ends_with("\n")) << "the grandchild's pid: " << run.stdout_bytes;
    // Cuts the newline off, "1234\n" becoming "1234". The assertion before it also rules out empty
    // output, for which size() - 1 would wrap around.
    EXPECT_TRUE(ends_soon(run.stdout_bytes.substr(0, run.stdout_bytes.size() - 1)));
}

TEST(Communicate, DeadlineEndsAGrandchildThatKeepsThePipesAfterTheLeaderExited) {
    Command command = process_probe({"orphan"});
    command.own_process_group = true;
    ChildProcess child = ChildProcess::spawn(command);
    const Communication run =
        communicate(child, {}, steady_clock::now() + std::chrono::milliseconds(500));
    EXPECT_TRUE(run.timed_out);
    // The leader had exited with 0 before the deadline, so the timeout must not replace its status
    // with a kill.
    EXPECT_EQ(run.status.exit_code(), 0);
    ASSERT_TRUE(run.stdout_bytes.ends_with("\n")) << "the grandchild's pid: " << run.stdout_bytes;
    EXPECT_TRUE(ends_soon(run.stdout_bytes.substr(0, run.stdout_bytes.size() - 1)));
}

TEST(Communicate, OutputPastTheLimitIsDrainedAndCountedButNotKept) {
    ChildProcess child = ChildProcess::spawn(child_probe({"flood", std::to_string(2 * kMiB)}));
    const Communication run =
        communicate(child, "tail", steady_clock::now() + std::chrono::seconds(30), kMiB);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.status.exit_code(), 0);
    EXPECT_EQ(run.stdout_bytes, std::string(kMiB, 'x'));
    // The child writes 2 MiB and then echoes the 4 bytes of "tail"; 1 MiB is kept, which leaves 1
    // MiB + 4 dropped. The limit counts for each stream by itself, so stderr loses exactly 1 MiB.
    EXPECT_EQ(run.stdout_dropped, kMiB + 4);
    EXPECT_EQ(run.stderr_bytes, std::string(kMiB, 'x'));
    EXPECT_EQ(run.stderr_dropped, kMiB);
}

}  // namespace
}  // namespace vc_process::testing

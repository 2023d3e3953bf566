// The real suite, signalled mid-run: against a tool that never finishes, each
// test is caught holding its sandbox and its tool child.

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <vc_common/temporary_directory.hpp>
#include <vc_testkit/file_io.hpp>

#include "process_table.hpp"
#include "program_run.hpp"
#include "report_checks.hpp"

namespace vc_robustness {
namespace {

namespace fs = std::filesystem;
using std::chrono::steady_clock;

// Counts direct entries by name prefix, so other temporary files do not disturb the number.
std::size_t sandboxes_in(const fs::path& directory) {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(directory)) {
        count += entry.path().filename().string().starts_with("vc-sandbox-") ? 1u : 0u;
    }
    return count;
}

// The suite run in a private TMPDIR against `tool`, every process it starts
// marked.
class SuiteRun {
  public:
    // emplace keeps an entry that already exists, so a variable given in `env` wins over the
    // defaults set here. The marker travels in the environment, which child processes normally
    // inherit, so the run's processes can still be found after the suite itself is gone.
    SuiteRun(std::vector<std::string> arguments, EnvChanges env = {},
             std::string tool = VC_STAND_IN_TOOL_PATH)
        : marker_(unique_run_marker()) {
        env.emplace("TMPDIR", temporary_.path().string());
        env.emplace("VESK_BIN", std::move(tool));
        env.emplace(kRunMarkerVariable, marker_);
        env.emplace("VCTEST_UNSTABLE", "1");
        // With a group of its own, the suite's pid is also its group id: a signal to -pid reaches
        // the whole job but not this test program.
        child_.emplace(start_program({.executable = VC_SUITE_PATH,
                                      .arguments = std::move(arguments),
                                      .env = std::move(env),
                                      .own_process_group = true}));
    }

    vc_process::ChildProcess& child() { return *child_; }
    const std::string& marker() const { return marker_; }
    std::size_t sandboxes() const { return sandboxes_in(temporary_.path()); }

    // Waits until `count` sandboxes exist at once: that many tests are inside
    // their tool run.
    bool wait_for_sandboxes(std::size_t count) const {
        // Looks every 20 ms for up to 30 seconds. A timeout is returned as false for the caller to
        // assert on, since a signal sent too early would test nothing.
        const auto give_up = steady_clock::now() + std::chrono::seconds(30);
        while (steady_clock::now() < give_up) {
            if (sandboxes() >= count) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

  private:
    // Declared before `child_`, so it is destroyed after it: the directory is still there while
    // the child is being disposed of.
    vc_common::TemporaryDirectory temporary_{"vc-tmpdir"};
    std::string marker_;
    std::optional<vc_process::ChildProcess> child_;
};

struct InterruptCase {
    // Also becomes the test's name suffix, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    std::vector<std::string> arguments;
    std::size_t running;  // tests caught in their tool run
    int signal;
    bool to_group;  // as a terminal's Ctrl-C reaches the whole job
};

// GoogleTest finds this overload by argument type and prints the name instead of the raw bytes of
// the row.
void PrintTo(const InterruptCase& row, std::ostream* out) { *out << row.name; }

class InterruptedSuite : public ::testing::TestWithParam<InterruptCase> {};

TEST_P(InterruptedSuite, EndsCleanlyWithAReport) {
    const InterruptCase& row = GetParam();
    SuiteRun suite(row.arguments);
    ASSERT_TRUE(suite.wait_for_sandboxes(row.running));
    ::kill(row.to_group ? -suite.child().pid() : suite.child().pid(), row.signal);
    const ProgramOutcome run = finish_program(suite.child(), std::chrono::seconds(30));

    ASSERT_FALSE(run.timed_out) << "the run did not end\nstdout:\n" << run.out;
    // The suite must exit by itself with the shell's convention, 130 for SIGINT, 143 for SIGTERM
    // and 129 for SIGHUP; dying of the signal does not satisfy this.
    EXPECT_EQ(run.exit_code, 128 + row.signal) << "stdout:\n"
                                               << run.out << "\nstderr:\n"
                                               << run.err;
    EXPECT_NE(run.out.find("block_reason_matches_reference_invariants"), std::string::npos)
        << "the test cut short is named\n"
        << run.out;
    // The leading line feed makes the match begin at the start of a line, not inside a test's
    // output.
    EXPECT_NE(run.out.rfind("\ntest result: FAILED. "), std::string::npos) << run.out;
    EXPECT_TRUE(run.out.ends_with("s\n\n")) << "the summary ends the report\n" << run.out;
    // Counted before `suite` goes, because its own temporary directory would take any leftovers
    // along.
    EXPECT_EQ(suite.sandboxes(), 0u);
    // Killed processes may take a moment to disappear, hence the five seconds.
    EXPECT_EQ(survivors_after(suite.marker(), std::chrono::seconds(5)), std::vector<pid_t>{});
}

// Fifteen threads and a wait for fifteen sandboxes: the signal arrives when every slot is busy.
// The in-process rows wait for one sandbox only.
const std::vector<std::string> per_test_15 = {"--process-per-test", "--test-threads", "15"};

// The Ctrl-C rows signal the whole group. The others signal the suite's process alone, so ending
// the tool children is left to the suite.
INSTANTIATE_TEST_SUITE_P(
    Cases, InterruptedSuite,
    ::testing::Values(InterruptCase{"ctrl_c_in_process", {}, 1, SIGINT, true},
                      InterruptCase{"ctrl_c_per_test", per_test_15, 15, SIGINT, true},
                      InterruptCase{"term_in_process", {}, 1, SIGTERM, false},
                      InterruptCase{"term_per_test", per_test_15, 15, SIGTERM, false},
                      InterruptCase{"hangup_in_process", {}, 1, SIGHUP, false},
                      InterruptCase{"hangup_per_test", per_test_15, 15, SIGHUP, false}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

struct DocumentCase {
    const char* name;
    std::vector<std::string> arguments;
    // Picks the check: one XML document, or one JSON object per line.
    bool junit;
};

void PrintTo(const DocumentCase& row, std::ostream* out) { *out << row.name; }

class InterruptedReport : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(InterruptedReport, IsStillOneCompleteDocument) {
    SuiteRun suite(GetParam().arguments);
    ASSERT_TRUE(suite.wait_for_sandboxes(1));
    ::kill(suite.child().pid(), SIGINT);
    const ProgramOutcome run = finish_program(suite.child(), std::chrono::seconds(30));
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 128 + SIGINT);
    if (GetParam().junit) {
        EXPECT_EQ(xml_problems(run.out), "");
    } else {
        EXPECT_EQ(json_line_problems(run.out), "");
        // Compares text, not parsed JSON, so the spacing and the order of the keys matter.
        EXPECT_NE(run.out.find("{ \"type\": \"suite\", \"event\": \"failed\""), std::string::npos)
            << run.out;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, InterruptedReport,
    ::testing::Values(DocumentCase{"json", {"-Z", "unstable-options", "--format", "json"}, false},
                      DocumentCase{"junit", {"-Z", "unstable-options", "--format", "junit"}, true},
                      DocumentCase{
                          "junit_per_test",
                          {"--process-per-test", "-Z", "unstable-options", "--format", "junit"},
                          true}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(InterruptedSuite, ASecondCtrlCEndsTheRunAtOnce) {
    // A test that hangs in its own body cannot be unwound, so the first
    // Ctrl-C waits for it a while; the second does not.
    const std::string marker = unique_run_marker();
    vc_process::ChildProcess hostile =
        start_program({.executable = VC_HOSTILE_SUITE_PATH,
                       .arguments = {"--exact", "hangs"},
                       .env = {{std::string(kRunMarkerVariable), marker}},
                       .own_process_group = true});
    // There is no sandbox to wait for here, so a fixed pause gives the test time to start hanging.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ::kill(-hostile.pid(), SIGINT);
    // Two pending SIGINTs merge into one, so the second is sent only after the first has had time
    // to be delivered.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::kill(-hostile.pid(), SIGINT);
    // The limit must stay shorter than the wait that follows a first Ctrl-C, or the test would
    // pass without the second.
    const ProgramOutcome run = finish_program(hostile, std::chrono::seconds(1));
    EXPECT_FALSE(run.timed_out) << "a second Ctrl-C ends the run at once";
    EXPECT_EQ(run.exit_code, 128 + SIGINT);
    EXPECT_EQ(survivors_after(marker, std::chrono::seconds(5)), std::vector<pid_t>{});
}

// SIGKILL cannot be caught, so the suite gets no chance to clean up and its children have to end
// by other means. Leftover sandboxes are therefore not checked.
TEST(KilledSuite, TakesItsChildrenWithIt) {
    SuiteRun suite(per_test_15);
    ASSERT_TRUE(suite.wait_for_sandboxes(15));
    ::kill(suite.child().pid(), SIGKILL);
    (void)finish_program(suite.child(), std::chrono::seconds(30));
    EXPECT_EQ(survivors_after(suite.marker(), std::chrono::seconds(5)), std::vector<pid_t>{});
}

// `version_changelog | head -1`: the reader goes away after the first line.
TEST(ClosedReader, EndsWithTheIoErrorAndNoSandboxLeft) {
    // Uses the real tool, because the suite has to get on with its tests and print into the closed
    // pipe.
    SuiteRun suite({}, {}, VC_VESK_PATH);
    pollfd output{suite.child().output().get(), POLLIN, 0};
    char byte = 0;
    // Reads single bytes so that nothing after the first line feed is consumed. The loop also ends
    // on end of file, on an error or after 30 seconds of silence.
    while (::poll(&output, 1, 30'000) == 1 && ::read(output.fd, &byte, 1) == 1 && byte != '\n') {}
    // Closes the reading end, so the suite's next write to its standard output fails.
    suite.child().output().reset();
    const ProgramOutcome run = finish_program(suite.child(), std::chrono::seconds(60));
    ASSERT_FALSE(run.timed_out);
    // An exit code is required, so a suite killed by SIGPIPE fails here and the message shows the
    // signal.
    EXPECT_EQ(run.exit_code, 101) << "signal: " << run.signal.value_or(0);
    EXPECT_TRUE(run.err.starts_with("error: io error when listing tests: ")) << run.err;
    EXPECT_EQ(suite.sandboxes(), 0u);
}

// Times count from when a test holds the environment lock: against a tool
// that takes 300 ms, no test's time grows with the tests that ran before it.
TEST(SuiteTiming, ExcludesTheWaitForTheEnvironmentLock) {
    // If sixteen tests each held the lock for one 300 ms run, the last would wait 4.5 seconds,
    // well over the 2 seconds allowed below.
    SuiteRun suite(
        {"--test-threads", "16", "-Z", "unstable-options", "--format", "json", "--report-time"},
        {{"VC_STAND_IN_MILLISECONDS", "300"}});
    const ProgramOutcome run = finish_program(suite.child(), std::chrono::seconds(120));
    ASSERT_FALSE(run.timed_out);
    std::size_t timed = 0;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        // With exceptions off, a line that is not JSON gives a discarded value, which fails the
        // is_object test and is skipped.
        const auto event = nlohmann::json::parse(line, nullptr, false);
        if (event.is_object() && event.value("type", "") == "test" && event.contains("exec_time")) {
            // Two runs of the tool at most; each wait for the lock would add 300 ms.
            EXPECT_LT(event["exec_time"].get<double>(), 2.0) << line;
            ++timed;
        }
    }
    // Without this count, a report holding no times at all would pass.
    EXPECT_EQ(timed, 16u) << run.out;
}

}  // namespace
}  // namespace vc_robustness

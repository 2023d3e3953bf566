// What only a child process per test can do: a crash or an early exit fails
// that test alone, output is captured at the descriptor level, the
// protocol stays out of the test's way, and a child refuses to run a test
// it was not properly asked for.

#include "execution/process_launcher.hpp"

#include <chrono>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vc_process/child_process.hpp>
#include <vc_process/pipe.hpp>

#include "child_registry.hpp"
#include "execution/child_protocol.hpp"
#include "execution/schedule.hpp"
#include "recording_reporter.hpp"

namespace vctest {
namespace {

using namespace std::chrono_literals;
using namespace vctest::testing;

// One run of child tests through a real ProcessLauncher. Settings are changed before `execute`,
// and results are read from the reporter afterwards.
struct ProcessRun {
    RecordingReporter reporter;
    ExecutionSettings settings;

    RunTally execute(std::vector<const TestDescriptor*> tests) {
        std::vector<SelectedTest> selected;
        for (const TestDescriptor* test : tests) {
            // The flag is the ignored mark; false makes execute_tests start the test.
            selected.push_back(SelectedTest{test, false});
        }
        ProcessLauncher launcher("unit", true);
        return execute_tests(selected, settings, launcher, reporter);
    }
    // Finds a result by the descriptor's address. With several threads the results come in
    // finishing order, so an index would not tell whose result it is. A test without a result
    // throws, which fails the calling test.
    const TestResult& result_of(const TestDescriptor& test) const {
        for (const TestResult& result : reporter.results) {
            if (result.test == &test) {
                return result;
            }
        }
        throw std::logic_error("no result for " + std::string(test.name));
    }
};

struct EndCase {
    const TestDescriptor* test;
    std::string message;
    std::string output;
};

TEST(ProcessLauncher, ACrashOrEarlyExitFailsThatTestAloneAndTheRunGoesOn) {
    const std::vector<EndCase> cases{
        {&child_segfaults, "test process ended by signal 11 (SIGSEGV)", "before the crash\n"},
        {&child_aborts, "test process ended by signal 6 (SIGABRT)", ""},
        {&child_exits_with_status_3, "test process exited with status 3", ""},
        {&child_exits_before_reporting, "test process exited without reporting a result", ""},
    };
    ProcessRun run;
    // Two children run at a time, so one test's crash can overlap with another test's run.
    run.settings.threads = 2;
    std::vector<const TestDescriptor*> tests;
    for (const EndCase& end : cases) {
        tests.push_back(end.test);
    }
    // Selected last, so its result shows that the run got past the four broken tests.
    tests.push_back(&child_passes);
    const RunTally tally = run.execute(tests);

    for (const EndCase& end : cases) {
        const TestResult& result = run.result_of(*end.test);
        EXPECT_EQ(result.outcome, TestOutcome::failed_with_message) << end.test->name;
        EXPECT_EQ(result.message, end.message) << end.test->name;
        EXPECT_EQ(result.captured_output, end.output) << end.test->name;
        // These children died or left before sending a time. `value()` throws if none was filled
        // in, so this also checks that there is one.
        EXPECT_GT(result.exec_time.value(), 0ns)
            << end.test->name << ": timed on the runner's clock";
    }
    EXPECT_EQ(run.result_of(child_passes).outcome, TestOutcome::ok);
    EXPECT_EQ(tally.failed, cases.size());
    EXPECT_EQ(tally.passed, 1u);
}

TEST(ProcessLauncher, CapturesEveryLayerOfOutputInTheOrderWritten) {
    ProcessRun run;
    // The leading numbers give the order of writing across C++ streams, stdio and bare
    // descriptors. The last piece has no newline and must come back without one added.
    run.execute({&child_writes_through_every_layer});
    EXPECT_EQ(run.reporter.results.at(0).captured_output,
              "1 cout\n2 stdio\n3 cerr\n4 fd 1\n5 stdio stderr\n6 fd 2\n7 cout");
}

TEST(ProcessLauncher, TheTestSeesNeitherTheVariablesNorTheResultDescriptor) {
    ProcessRun run;
    // The test body judges what it can see from inside the child, so its outcome is the whole
    // answer here; the captured output is shown if it fails.
    run.execute({&child_checks_protocol_is_hidden});
    const TestResult& result = run.reporter.results.at(0);
    EXPECT_EQ(result.outcome, TestOutcome::ok) << result.captured_output;
}

TEST(ProcessLauncher, AProcessTheTestLeftBehindDoesNotHoldUpTheRun) {
    ProcessRun run;
    const auto start = std::chrono::steady_clock::now();
    run.execute({&child_leaves_a_process_holding_its_output});
    // The process left behind keeps the output open, so reading to its end would take the full 5
    // s. Staying under 4 s shows that the run went on once the test itself had ended.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s) << "the left-behind sleep lasts 5 s";
    const TestResult& result = run.reporter.results.at(0);
    EXPECT_EQ(result.outcome, TestOutcome::ok);
    EXPECT_EQ(result.captured_output, "left sleep running\n");
}

// Starts this executable as a child with the given protocol variables,
// descriptor 3 open on a pipe or closed; returns its exit status and stderr.
struct DirectRun {
    // The raw wait status, not the exit code: take it apart with WIFEXITED and WEXITSTATUS.
    int exit_status;
    std::string error_output;
    // What arrived on the result pipe; empty if the child was not given the descriptor or wrote
    // nothing to it.
    std::string record;
};

DirectRun run_child_directly(std::vector<std::string> variables, bool result_fd_open) {
    // Whatever started this process may have left its own descriptor 3 open
    // for inheritance; that one must not reach the child.
    if (const int flags = fcntl(kChildResultFd, F_GETFD); flags >= 0) {
        // F_SETFD replaces all descriptor flags, so the old ones are read first and kept.
        // Close-on-exec takes effect in the child; this process keeps its descriptor.
        fcntl(kChildResultFd, F_SETFD, flags | FD_CLOEXEC);
    }
    vc_process::Pipe result_pipe = vc_process::Pipe::create();
    // The link leads to the running test binary itself, so the child has the same tests
    // registered, wherever the binary was started from.
    vc_process::Command command{.executable = "/proc/self/exe", .program_name = "unit"};
    command.environment = std::move(variables);
    command.errors = vc_process::ChildStream::pipe();
    if (result_fd_open) {
        command.passed_descriptors.push_back({result_pipe.write_end.get(), kChildResultFd});
    }
    vc_process::ChildProcess child = vc_process::ChildProcess::spawn(command);
    // This copy of the write end has to go before the reading starts: while it is open, the read
    // end sees no end of file and read_to_end would block for good.
    result_pipe.write_end.reset();
    DirectRun run{};
    // Reads to the end: both pipes close when the child ends.
    run.error_output = child.errors().read_to_end();
    run.record = result_pipe.read_end.read_to_end();
    // Waiting comes after the reading, because a child stuck on a full pipe would not exit.
    run.exit_status = child.wait().raw();
    return run;
}

// One way of asking a child for a test. `exit_code` is the decoded code, unlike DirectRun's
// `exit_status`.
struct DirectCase {
    std::string name;
    std::vector<std::string> variables;
    bool result_fd_open;
    int exit_code;
    std::string error_output;
};

// Each of the three refusals must exit with 101, write its one error line and leave no valid
// record, so that a refusal cannot pass for a result.
TEST(ChildTest, RunsOnlyATestItWasProperlyAskedFor) {
    const std::vector<DirectCase> cases{
        {"no result descriptor",
         {"VCTEST_PROCESS_TEST_NAME=child_passes", "VCTEST_PROCESS_TEST_THREAD=2"},
         false,
         101,
         "error: VCTEST_PROCESS_TEST_NAME is set, but descriptor 3 is not open: the variable is "
         "for the runner's "
         "own test processes\n"},
        {"no thread number",
         {"VCTEST_PROCESS_TEST_NAME=child_passes"},
         true,
         101,
         "error: VCTEST_PROCESS_TEST_THREAD is ``, should be a thread number\n"},
        {"unknown test",
         {"VCTEST_PROCESS_TEST_NAME=no_such_test", "VCTEST_PROCESS_TEST_THREAD=2"},
         true,
         101,
         "error: no test named `no_such_test` in this executable\n"},
        {"asked properly",
         {"VCTEST_PROCESS_TEST_NAME=child_passes", "VCTEST_PROCESS_TEST_THREAD=2"},
         true,
         0,
         ""},
    };
    for (const DirectCase& direct : cases) {
        const DirectRun run = run_child_directly(direct.variables, direct.result_fd_open);
        // WEXITSTATUS has a meaning only after a normal exit, hence the assertion before it.
        ASSERT_TRUE(WIFEXITED(run.exit_status)) << direct.name;
        EXPECT_EQ(WEXITSTATUS(run.exit_status), direct.exit_code) << direct.name;
        EXPECT_EQ(run.error_output, direct.error_output) << direct.name;
        const auto report = decode_child_report(run.record);
        // A decodable record must arrive exactly when the exit code is 0. In the first case the
        // pipe stays empty, as the child never got its write end.
        EXPECT_EQ(report.has_value(), direct.exit_code == 0) << direct.name << ": " << run.record;
    }
}

}  // namespace
}  // namespace vctest

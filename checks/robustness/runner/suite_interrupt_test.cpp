// The real suite, signalled mid-run: against a tool that never finishes, each
// test is caught holding its sandbox and its tool child.

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <vc_common/temporary_directory.hpp>
#include <vc_process/command.hpp>
#include <vc_process/pipe.hpp>
#include <vc_testkit/file_io.hpp>

#include "process_table.hpp"
#include "program_run.hpp"
#include "report_checks.hpp"

namespace vc_robustness {
namespace {

namespace fs = std::filesystem;
using std::chrono::steady_clock;

// sigabbrev_np gives the name without its prefix, "INT" for SIGINT, and a null pointer for a
// number that is no signal, which std::string cannot be built from. The callers here pass SIGINT,
// SIGTERM or SIGHUP.
std::string signal_name(int signal) { return "SIG" + std::string(::sigabbrev_np(signal)); }

// Counts matches that do not overlap, as the search resumes behind each one: "aa" is found twice
// in "aaaa". `part` must not be empty, or the search would stay at one position forever.
std::size_t occurrences(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos;
         at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// The number after `key` in the first match, e.g. `running 16 tests`.
std::optional<std::size_t> number_after(const std::string& text, const std::string& key) {
    const std::size_t at = text.find(key);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    // stoul stops at the first character that is no digit. A key that is found but has no number
    // behind it makes it throw, so nullopt means only that the key is absent.
    return std::stoul(text.substr(at + key.size()));
}

// Looks at the directory's own entries, not below them, so a matching name nested deeper does not
// count.
std::size_t entries_in(const fs::path& directory, std::string_view prefix) {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(directory)) {
        count += entry.path().filename().string().starts_with(prefix) ? 1u : 0u;
    }
    return count;
}

std::size_t sandboxes_in(const fs::path& directory) { return entries_in(directory, "vc-sandbox-"); }

// The suite run in a private TMPDIR against `tool`, every process it starts
// marked.
class SuiteRun {
  public:
    // The suite is already running when the constructor returns. It leads its own process group,
    // so a test can signal the whole group through the negated pid without hitting the test
    // program itself.
    SuiteRun(std::vector<std::string> arguments, EnvChanges env = {},
             std::string tool = VC_STAND_IN_TOOL_PATH)
        : marker_(unique_run_marker()) {
        env.emplace("TMPDIR", temporary_.path().string());
        env.emplace("VESK_BIN", std::move(tool));
        // The marker travels in the environment, which children inherit through fork and exec, so
        // it still identifies a process that has left the suite's group or session.
        env.emplace(kRunMarkerVariable, marker_);
        env.emplace("VCTEST_UNSTABLE", "1");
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
    bool wait_for_sandboxes(std::size_t count) const { return wait_for("vc-sandbox-", count); }

    // Waits until `count` entries of the private TMPDIR start with `prefix`.
    bool wait_for(std::string_view prefix, std::size_t count) const {
        // Polls every 20 ms and gives up after 30 s with false. The steady clock keeps the limit
        // right if the system time is changed meanwhile.
        const auto give_up = steady_clock::now() + std::chrono::seconds(30);
        while (steady_clock::now() < give_up) {
            // At least, not exactly: several entries can appear between two polls, and an exact
            // match could be missed for good.
            if (entries_in(temporary_.path(), prefix) >= count) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

  private:
    // Declared first and so destroyed last: the directory exists before the suite starts and
    // outlasts the child_ member that refers to the suite.
    vc_common::TemporaryDirectory temporary_{"vc-tmpdir"};
    std::string marker_;
    // Optional because the child can start only after the constructor body has completed the
    // environment.
    std::optional<vc_process::ChildProcess> child_;
};

// One way to interrupt the suite. `running` is both the number of sandboxes to wait for before the
// signal and the least number of tests the report must call cut short.
struct InterruptCase {
    const char* name;
    std::vector<std::string> arguments;
    std::size_t running;  // tests caught in their tool run
    int signal;
    bool to_group;  // as a terminal's Ctrl-C reaches the whole job
};

void PrintTo(const InterruptCase& row, std::ostream* out) { *out << row.name; }

class InterruptedSuite : public ::testing::TestWithParam<InterruptCase> {};

TEST_P(InterruptedSuite, EndsCleanlyWithAReport) {
    const InterruptCase& row = GetParam();
    SuiteRun suite(row.arguments);
    ASSERT_TRUE(suite.wait_for_sandboxes(row.running));
    ::kill(row.to_group ? -suite.child().pid() : suite.child().pid(), row.signal);
    const ProgramOutcome run = finish_program(suite.child(), std::chrono::seconds(30));

    ASSERT_FALSE(run.timed_out) << "the run did not end\nstdout:\n" << run.out;
    // An outcome without a signal is an empty optional, which equals no signal number, so a suite
    // that catches the signal and then exits normally fails here.
    EXPECT_EQ(run.signal, row.signal) << "the parent sees death by the signal\nstdout:\n"
                                      << run.out << "\nstderr:\n"
                                      << run.err;
    // This test must be among those caught even in the rows that wait for a single sandbox.
    EXPECT_NE(run.out.find("test block_reason_matches_reference_invariants ... interrupted\n"),
              std::string::npos)
        << "the test cut short is named as such\n"
        << run.out;
    // The newline matters: the summary has "FAILED." with a full stop and must not match, while a
    // line that ends in the bare word would.
    EXPECT_EQ(run.out.find("FAILED\n"), std::string::npos) << "no test is called failed\n"
                                                           << run.out;
    EXPECT_EQ(run.out.find("failures:"), std::string::npos) << run.out;
    const std::string interrupt_line = "\nrun interrupted by " + signal_name(row.signal) + ": ";
    // The counts have to agree with each other. With `running 16 tests`, 15 cut short and 1 never
    // started add up to 16, and " ... interrupted" must then end exactly 15 lines.
    const std::optional<std::size_t> cut_short = number_after(run.out, interrupt_line);
    ASSERT_TRUE(cut_short) << run.out;
    const std::optional<std::size_t> never_started = number_after(run.out, " cut short, ");
    const std::optional<std::size_t> selected = number_after(run.out, "running ");
    ASSERT_TRUE(never_started && selected) << run.out;
    EXPECT_GE(*cut_short, row.running) << run.out;
    EXPECT_EQ(occurrences(run.out, " ... interrupted\n"), *cut_short) << run.out;
    EXPECT_EQ(*cut_short + *never_started, *selected) << run.out;
    EXPECT_NE(run.out.rfind("\ntest result: FAILED. 0 passed; 0 failed; "), std::string::npos)
        << run.out;
    EXPECT_TRUE(run.out.ends_with("s\n\n")) << "the summary ends the report\n" << run.out;
    // Checked after finish_program has waited for the suite, so its own cleanup is over by now.
    EXPECT_EQ(suite.sandboxes(), 0u);
    // Compared with an empty vector instead of tested for emptiness, so that a failure prints the
    // pids left over.
    EXPECT_EQ(survivors_after(suite.marker(), std::chrono::seconds(5)), std::vector<pid_t>{});
}

// Fifteen threads, each test in a process of its own, let fifteen tool runs overlap. The rows that
// wait for 15 need that many; with fewer threads the wait would run into its limit.
const std::vector<std::string> per_test_15 = {"--process-per-test", "--test-threads", "15"};

// Within one process the tests take turns on the environment lock (see SuiteTiming below), so
// those rows wait for one sandbox only. The SIGTERM and SIGHUP rows signal the suite's pid alone,
// so its children get nothing from the test directly and the suite has to see to their end.
INSTANTIATE_TEST_SUITE_P(
    Cases, InterruptedSuite,
    ::testing::Values(InterruptCase{"ctrl_c_in_process", {}, 1, SIGINT, true},
                      InterruptCase{"ctrl_c_per_test", per_test_15, 15, SIGINT, true},
                      InterruptCase{"term_in_process", {}, 1, SIGTERM, false},
                      InterruptCase{"term_per_test", per_test_15, 15, SIGTERM, false},
                      InterruptCase{"hangup_in_process", {}, 1, SIGHUP, false},
                      InterruptCase{"hangup_per_test", per_test_15, 15, SIGHUP, false}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// One report format; `junit` picks the XML checks, otherwise the output is read as one JSON value
// per line.
struct DocumentCase {
    const char* name;
    std::vector<std::string> arguments;
    bool junit;
};

void PrintTo(const DocumentCase& row, std::ostream* out) { *out << row.name; }

class InterruptedReport : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(InterruptedReport, IsStillOneCompleteDocument) {
    SuiteRun suite(GetParam().arguments);
    // One test inside its tool run is enough here: the report has been begun but cannot be
    // finished, so its proper ending has to be written after the signal.
    ASSERT_TRUE(suite.wait_for_sandboxes(1));
    ::kill(suite.child().pid(), SIGINT);
    const ProgramOutcome run = finish_program(suite.child(), std::chrono::seconds(30));
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.signal, SIGINT);
    if (GetParam().junit) {
        // All of standard output goes to the checker, so stray text around the document fails as
        // much as a missing end tag. The later checks search plain text and mean little unless
        // this holds.
        ASSERT_EQ(xml_problems(run.out), "");
        // Every selected test is a case, those cut short and those never
        // started skipped, none passed or failed.
        const std::optional<std::size_t> tests = number_after(run.out, " tests=\"");
        // The first match is taken, so the totals come from the first element that carries these
        // attributes. The leading space and the quote keep the key from matching inside a longer
        // attribute name.
        const std::optional<std::size_t> skipped = number_after(run.out, " skipped=\"");
        ASSERT_TRUE(tests && skipped) << run.out;
        EXPECT_EQ(occurrences(run.out, "<testcase "), *tests) << run.out;
        // The two messages tell a test that was caught from one that never ran. Together they must
        // cover the selection: 1 interrupted and 15 not started for 16 tests.
        EXPECT_EQ(occurrences(run.out, "<skipped message=\"interrupted by SIGINT\"/>") +
                      occurrences(run.out,
                                  "<skipped message=\"not started: the run was interrupted by "
                                  "SIGINT\"/>"),
                  *tests)
            << run.out;
        EXPECT_EQ(*skipped, *tests) << run.out;
        // A missing attribute gives nullopt, which differs from 0, so the total must be present as
        // well as zero.
        EXPECT_EQ(number_after(run.out, " failures=\""), 0u) << run.out;
        EXPECT_EQ(occurrences(run.out, "<failure "), 0u) << run.out;
    } else {
        ASSERT_EQ(json_line_problems(run.out), "");
        // A search in the raw text, so it depends on the reporter's exact spacing and key order,
        // not just on the JSON values.
        const std::size_t end = run.out.find("{ \"type\": \"suite\", \"event\": \"failed\"");
        ASSERT_NE(end, std::string::npos) << run.out;
        const std::string summary = run.out.substr(end);
        // With the colon behind it, "interrupted" is the total in the summary; as the value of
        // "event" it marks a single test. The check below compares the total with the number of
        // such marks.
        const auto interrupted = number_after(summary, "\"interrupted\": ");
        const auto not_started = number_after(summary, "\"not_started\": ");
        // Read from the whole output, not from the summary, because the suite's opening event
        // carries test_count.
        const auto selected = number_after(run.out, "\"test_count\": ");
        ASSERT_TRUE(interrupted && not_started && selected) << run.out;
        EXPECT_EQ(occurrences(run.out, "\"event\": \"interrupted\""), *interrupted) << run.out;
        EXPECT_EQ(*interrupted + *not_started, *selected) << run.out;
        EXPECT_NE(summary.find("\"signal\": \"SIGINT\""), std::string::npos) << run.out;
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

// A plain TEST that shares only its suite name with the fixture above: it takes no row and is
// listed without the Cases/ prefix.
TEST(InterruptedSuite, ASecondCtrlCEndsTheRunAtOnce) {
    // A test that hangs in its own body cannot be unwound, so the first
    // Ctrl-C waits for it a while; the second does not.
    const std::string marker = unique_run_marker();
    vc_process::ChildProcess hostile =
        start_program({.executable = VC_HOSTILE_SUITE_PATH,
                       .arguments = {"--exact", "hangs"},
                       .env = {{std::string(kRunMarkerVariable), marker}},
                       .own_process_group = true});
    // This run has no private directory in which a sandbox could be watched for, so a fixed pause
    // gives the test time to reach its body.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ::kill(-hostile.pid(), SIGINT);
    // The pause keeps the two signals apart: a second SIGINT sent while the first is still pending
    // would merge with it and be delivered once.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::kill(-hostile.pid(), SIGINT);
    // The one-second limit is the check itself. If the second signal were ignored, the suite would
    // still be in its wait for the hung test and the outcome would be timed_out.
    const ProgramOutcome run = finish_program(hostile, std::chrono::seconds(1));
    EXPECT_FALSE(run.timed_out) << "a second Ctrl-C ends the run at once";
    EXPECT_EQ(run.signal, SIGINT);
    EXPECT_EQ(survivors_after(marker, std::chrono::seconds(5)), std::vector<pid_t>{});
}

struct HungBodyCase {
    const char* name;
    std::vector<std::string> arguments;
    int signal;
};

void PrintTo(const HungBodyCase& row, std::ostream* out) { *out << row.name; }

class HungBody : public ::testing::TestWithParam<HungBodyCase> {};

// A body that never ends cannot unwind: the runner reports it cut short and
// removes the sandbox it registered.
TEST_P(HungBody, IsReportedInterruptedAndItsSandboxRemoved) {
    const HungBodyCase& row = GetParam();
    const vc_common::TemporaryDirectory temporary("vc-tmpdir");
    const std::string marker = unique_run_marker();
    std::vector<std::string> arguments = row.arguments;
    // Added to every row, so exactly one test is selected. The report can therefore be matched
    // word for word: 1 test cut short, 0 never started.
    arguments.insert(arguments.end(), {"--exact", "hangs_in_a_sandbox"});
    // Started by hand because SuiteRun launches VC_SUITE_PATH only; the marker, private TMPDIR and
    // process group are set up in the same way.
    vc_process::ChildProcess hostile = start_program(
        {.executable = VC_HOSTILE_SUITE_PATH,
         .arguments = arguments,
         .env = {{std::string(kRunMarkerVariable), marker}, {"TMPDIR", temporary.path().string()}},
         .own_process_group = true});
    // The same polling as SuiteRun::wait_for. The loop does not tell why it ended; the assertion
    // after it fails both when time ran out and when more than one sandbox appeared.
    const auto give_up = steady_clock::now() + std::chrono::seconds(30);
    while (sandboxes_in(temporary.path()) == 0 && steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(sandboxes_in(temporary.path()), 1u);
    ::kill(hostile.pid(), row.signal);
    const ProgramOutcome run = finish_program(hostile, std::chrono::seconds(30));
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.signal, row.signal) << run.out << run.err;
    EXPECT_NE(run.out.find("test hangs_in_a_sandbox ... interrupted\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\nrun interrupted by " + signal_name(row.signal) +
                           ": 1 test cut short, 0 never started\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(sandboxes_in(temporary.path()), 0u);
    EXPECT_EQ(survivors_after(marker, std::chrono::seconds(5)), std::vector<pid_t>{});
}

// Each signal is tried with the hung body in the runner's own process and in a process per test,
// since the runner has to deal with a different process in each mode.
INSTANTIATE_TEST_SUITE_P(
    Cases, HungBody,
    ::testing::Values(HungBodyCase{"ctrl_c_in_process", {}, SIGINT},
                      HungBodyCase{"ctrl_c_per_test", {"--process-per-test"}, SIGINT},
                      HungBodyCase{"term_in_process", {}, SIGTERM},
                      HungBodyCase{"term_per_test", {"--process-per-test"}, SIGTERM},
                      HungBodyCase{"hangup_in_process", {}, SIGHUP},
                      HungBodyCase{"hangup_per_test", {"--process-per-test"}, SIGHUP}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// A sandbox kept on request outlives the interrupt, and the run says where:
// the test cut short shows nothing of its own.
TEST(InterruptedSuite, NamesTheSandboxesItWasAskedToKeep) {
    SuiteRun suite({}, {{"VCTEST_KEEP_SANDBOX", "1"}});
    ASSERT_TRUE(suite.wait_for_sandboxes(1));
    ::kill(suite.child().pid(), SIGINT);
    const ProgramOutcome run = finish_program(suite.child(), std::chrono::seconds(30));
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.signal, SIGINT);
    // The path is what stands between this quote and the next: "sandbox kept: '/tmp/a'" yields
    // /tmp/a. A TMPDIR with a quote in its name would cut it short.
    const std::string lead = "sandbox kept: '";
    const std::size_t at = run.err.find(lead);
    ASSERT_NE(at, std::string::npos) << run.err;
    const std::size_t start = at + lead.size();
    const fs::path kept = run.err.substr(start, run.err.find('\'', start) - start);
    EXPECT_TRUE(fs::is_directory(kept)) << kept;
    EXPECT_NE(run.err.find("rerun vesk run 1: sh '"), std::string::npos) << run.err;
    // Equality works both ways: a sandbox left behind without a word fails, and so does a notice
    // for one that is gone.
    EXPECT_EQ(suite.sandboxes(), occurrences(run.err, lead)) << "every kept one is named";
}

struct KillCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* tool_child;  // VC_STAND_IN_CHILD, or none
    std::size_t running;     // tool runs (or children of the tool) to wait for
};

void PrintTo(const KillCase& row, std::ostream* out) { *out << row.name; }

class KilledSuite : public ::testing::TestWithParam<KillCase> {};

// Not one process the run started lives on, not even a child of the tool
// that left its session.
TEST_P(KilledSuite, TakesEveryProcessItStartedWithIt) {
    // SIGKILL cannot be caught, so the suite gets no chance to clean up and its processes must end
    // without its help. Sandboxes are not checked for the same reason.
    const KillCase& row = GetParam();
    EnvChanges env;
    if (row.tool_child != nullptr) {
        env.emplace("VC_STAND_IN_CHILD", row.tool_child);
    }
    SuiteRun suite(row.arguments, env);
    // With a tool child a sandbox alone proves too little, as the tool may not have forked yet.
    // The child creates its file after the call to setsid, so a detached one is past that step
    // when the kill is sent.
    ASSERT_TRUE(row.tool_child != nullptr ? suite.wait_for("stand-in-child-", row.running)
                                          : suite.wait_for_sandboxes(row.running));
    ::kill(suite.child().pid(), SIGKILL);
    (void)finish_program(suite.child(), std::chrono::seconds(30));
    EXPECT_EQ(survivors_after(suite.marker(), std::chrono::seconds(5)), std::vector<pid_t>{});
}

// A background child stays in the tool's group; a detached one has a session and group of its own,
// so a signal to the tool's group does not reach it.
INSTANTIATE_TEST_SUITE_P(
    Cases, KilledSuite,
    ::testing::Values(KillCase{"per_test", per_test_15, nullptr, 15},
                      KillCase{"tool_child_in_process", {}, "background", 1},
                      KillCase{"detached_tool_child_in_process", {}, "detached", 1},
                      KillCase{"tool_child_per_test", per_test_15, "background", 15},
                      KillCase{"detached_tool_child_per_test", per_test_15, "detached", 15}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// The tool ends, but its child in a session of its own holds the output:
// at the limit the holder is killed too, and the message says so.
TEST(ToolTimeout, EndsTheDetachedChildThatHoldsTheOutput) {
    // The tool forks its child, sleeps 0 ms and exits 0. The child still holds the write ends of
    // the output it inherited, so a reader sees no end of file until the child dies; the limit of
    // 1 s has to settle it.
    SuiteRun suite({"--exact", "single_step_mismatch_emits_block"},
                   {{"VC_STAND_IN_CHILD", "detached"},
                    {"VC_STAND_IN_MILLISECONDS", "0"},
                    {"VCTEST_TOOL_TIMEOUT", "1"}});
    const ProgramOutcome run = finish_program(suite.child(), std::chrono::seconds(30));
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_NE(run.out.find("` ended with ExitStatus(ExitStatus(0)), but a process it started "
                           "still held its output open after 1 s (VCTEST_TOOL_TIMEOUT) and was "
                           "killed, with everything else the tool started; "),
              std::string::npos)
        << run.out;
    EXPECT_EQ(survivors_after(suite.marker(), std::chrono::seconds(5)), std::vector<pid_t>{});
}

// `version_changelog | head -1`: the reader goes away after the first line.
TEST(ClosedReader, EndsWithTheIoErrorAndNoSandboxLeft) {
    SuiteRun suite({}, {}, VC_VESK_PATH);
    pollfd output{suite.child().output().get(), POLLIN, 0};
    char byte = 0;
    // Reads single bytes so as to stop right behind the first newline, as a reader of one line
    // would. The poll gives up after 30 s of silence, so a suite that prints nothing cannot hang
    // the test.
    while (::poll(&output, 1, 30'000) == 1 && ::read(output.fd, &byte, 1) == 1 && byte != '\n') {}
    // With the only reader gone, further writes by the suite fail with a broken pipe.
    suite.child().output().reset();
    const ProgramOutcome run = finish_program(suite.child(), std::chrono::seconds(60));
    ASSERT_FALSE(run.timed_out);
    // An exit code is wanted, not death by SIGPIPE; the message prints the signal, or 0 when there
    // was none.
    EXPECT_EQ(run.exit_code, 101) << "signal: " << run.signal.value_or(0);
    EXPECT_TRUE(run.err.starts_with("error: io error when listing tests: ")) << run.err;
    EXPECT_EQ(suite.sandboxes(), 0u);
}

// `version_changelog --list | true`: the reader is gone before the listing
// is written, and SIGPIPE is at its default, as a shell leaves it.
TEST(ClosedReader, EndsTheListingWithTheIoError) {
    vc_process::Pipe listing = vc_process::Pipe::create();
    // Closed before the spawn, so the very first write already finds no reader and the result does
    // not depend on timing.
    listing.read_end.reset();
    // Spawned directly because start_program would give the suite a fresh pipe for its output, one
    // that has a reader.
    vc_process::ChildProcess suite = vc_process::ChildProcess::spawn(vc_process::Command{
        .executable = VC_SUITE_PATH,
        .arguments = {"--list"},
        .environment = {"PATH=/usr/bin:/bin"},
        .input = vc_process::ChildStream::closed(),
        .output = vc_process::ChildStream::from(listing.write_end.get()),
        .errors = vc_process::ChildStream::pipe(),
    });
    // The write end has to stay open until spawn has handed it to the child; this process has no
    // use for it afterwards.
    listing.write_end.reset();
    const ProgramOutcome run = finish_program(suite, std::chrono::seconds(30));
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 101) << "signal: " << run.signal.value_or(0);
    EXPECT_EQ(run.err, "error: io error when listing tests: Broken pipe\n");
}

// Times count from when a test holds the environment lock: against a tool
// that takes 300 ms, no test's time grows with the tests that ran before it.
TEST(SuiteTiming, ExcludesTheWaitForTheEnvironmentLock) {
    // Sixteen threads make the tests queue for the lock. If the wait counted, the last of 16 tests
    // that each run the tool once would show about 16 x 0.3 = 4.8 s, well above the 2 s allowed
    // below.
    SuiteRun suite(
        {"--test-threads", "16", "-Z", "unstable-options", "--format", "json", "--report-time"},
        {{"VC_STAND_IN_MILLISECONDS", "300"}});
    const ProgramOutcome run = finish_program(suite.child(), std::chrono::seconds(120));
    ASSERT_FALSE(run.timed_out);
    std::size_t timed = 0;
    std::size_t started = 0;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        // Exceptions are off: a line that is no JSON gives a discarded value, which is not an
        // object, and both checks below pass over it.
        const auto event = nlohmann::json::parse(line, nullptr, false);
        if (event.is_object() && event.value("type", "") == "suite" &&
            event.value("event", "") == "started") {
            started = event.value("test_count", std::size_t{0});
        }
        if (event.is_object() && event.value("type", "") == "test" && event.contains("exec_time")) {
            // Two runs of the tool at most; each wait for the lock would add 300 ms.
            EXPECT_LT(event["exec_time"].get<double>(), 2.0) << line;
            ++timed;
        }
    }
    // Without this, a run that reported nothing at all would pass, since 0 timed tests equal 0
    // started ones.
    EXPECT_GT(started, 0u) << run.out;
    // Each selected test must have reported a time, so one that lacks exec_time cannot slip past
    // the bound unnoticed.
    EXPECT_EQ(timed, started) << run.out;
}

}  // namespace
}  // namespace vc_robustness

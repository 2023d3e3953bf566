// Each row runs the hostile suite once and checks one promise of the runner.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <vc_testkit/sanitizers.hpp>

#include "process_table.hpp"
#include "program_run.hpp"
#include "report_checks.hpp"

namespace vc_robustness {
namespace {

// What standard output must be as a whole: nothing in particular, one JUnit XML document, or one
// JSON value on each line.
enum class Document { none, junit, json_lines };

// One run of the hostile suite and what must come of it. The rows fill the members by position, so
// a new member belongs at the end with a default, or every row has to change.
struct HostileCase {
    // Becomes the end of the test's name through the generator at the bottom, so it must be unique
    // and hold only letters, digits and underscores.
    const char* name;
    std::vector<std::string> arguments;
    EnvChanges env;
    // The exact exit code. The rows expect 101 when a test or the runner fails; the suite's own
    // main returns 2 when it cannot set the descriptor limit, so that failure cannot pass for an
    // expected one.
    int status;
    // Each text is searched for on its own, so their order in the output is not checked. In the
    // report rows \xEF\xBF\xBD is U+FFFD, the replacement character: the suite writes U+FFFE and
    // U+FFFF, and the row wants one U+FFFD for each.
    std::vector<std::string> stdout_holds;
    // Empty means that standard error is not looked at, not that it must be empty.
    std::string stderr_holds;
    // Rows that check no report can end before this member. The descriptor row has to spell out
    // none, because the flag after it is given by position.
    Document document = Document::none;
    // The run leaves no descriptor free at times.
    bool exhausts_descriptors = false;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// HostileCase. Without it a failure would show the row as raw bytes.
void PrintTo(const HostileCase& row, std::ostream* out) { *out << row.name; }

class HostileSuite : public ::testing::TestWithParam<HostileCase> {};

// Starts the suite with a fresh marker in its environment, waits for the end, then compares exit
// code, output and report, and last looks for processes that still carry the marker. After the
// check for a timeout, the checks are expectations, so one run reports everything that is wrong.
TEST_P(HostileSuite, KeepsItsPromise) {
    const HostileCase& row = GetParam();
    // Must come before the run: with the limit of 24 descriptors the sanitizer itself could fail,
    // and the row would blame the runner for it.
    if (row.exhausts_descriptors && vc_testkit::kBuiltWithAddressSanitizer) {
        GTEST_SKIP() << "the sanitizer runtime cannot work without a free descriptor";
    }
    const std::string marker = unique_run_marker();
    // A copy, because the row is const and the marker differs for each run.
    EnvChanges env = row.env;
    // The suite, its test processes and whatever they fork inherit this, which is how the last
    // check can find even a child whose parent has gone.
    env.emplace(kRunMarkerVariable, marker);
    // Set for every row, whether or not it passes -Z, so the rows need not repeat it in their own
    // environment.
    env.emplace("VCTEST_UNSTABLE", "1");
    const ProgramOutcome run =
        run_program({.executable = VC_HOSTILE_SUITE_PATH, .arguments = row.arguments, .env = env});

    // Ends the test here, as the exit code and output of a run that was cut off say nothing about
    // the promises below.
    ASSERT_FALSE(run.timed_out) << "the run did not end\nstdout:\n" << run.out;
    EXPECT_EQ(run.exit_code, row.status) << "stdout:\n" << run.out << "\nstderr:\n" << run.err;
    for (const std::string& expected : row.stdout_holds) {
        EXPECT_NE(run.out.find(expected), std::string::npos)
            << "expected in stdout: " << expected << "\nstdout:\n"
            << run.out;
    }
    if (!row.stderr_holds.empty()) {
        EXPECT_NE(run.err.find(row.stderr_holds), std::string::npos) << "stderr:\n" << run.err;
    }
    if (row.document == Document::junit) {
        // The helper returns a description of what is wrong, so comparing with an empty string
        // puts that description into the failure message.
        EXPECT_EQ(xml_problems(run.out), "");
    } else if (row.document == Document::json_lines) {
        EXPECT_EQ(json_line_problems(run.out), "");
    }
    // Processes may need a moment to go after the run has ended, so they get up to 5 seconds. The
    // child of forks_lingering_child sleeps for 3600 seconds and would still be there unless
    // something ended it.
    EXPECT_EQ(survivors_after(marker, std::chrono::seconds(5)), std::vector<pid_t>{});
}

// Gives each test a process of its own. The rows that run aborts, segfaults or hangs all use it,
// and so can expect the other tests of the same run to finish and be counted.
const std::vector<std::string> per_test = {"--process-per-test"};

// Joins argument lists, so a row can write per_test + junit + its own arguments. Taking left by
// value leaves the shared lists unchanged. A braced list cannot be an operand of +, which is why
// the rows spell out the vector type.
std::vector<std::string> operator+(std::vector<std::string> left,
                                   const std::vector<std::string>& right) {
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

// The format is behind the unstable options, so the -Z pair has to go along with it; the same
// holds for json below.
const std::vector<std::string> junit = {"-Z", "unstable-options", "--format", "junit"};
const std::vector<std::string> json = {"-Z", "unstable-options", "--format", "json"};
// The middle of a message, with its blanks: "test exits_zero" + this + "exit()". Only the
// in-process rows use it. There the exiting test takes the runner's process with it, so they ask
// for "test exits_zero ... " without a verdict on standard output and for the reason on standard
// error. In a process of its own the same test is simply reported as FAILED.
const std::string exit_line = " ended the process by calling ";

// The totals follow from the suite's registry and change with it. In the descriptor row, skipping
// hangs also drops hangs_in_a_sandbox, since names match by part without --exact; with
// forks_lingering_child that makes 3 of 12 filtered out. Of the other 9, passes and
// writes_noncharacters pass and 7 fail. The thread counts sit at the edges of integer types:
// 4294967296 is 2^32, one more than 32 bits hold, and 18446744073709551615 is 2^64 - 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileSuite,
    ::testing::Values(
        // A test cannot end the run as a success.
        HostileCase{"exit_in_process",
                    {"--test-threads", "1", "--exact", "exits_zero", "passes"},
                    {},
                    101,
                    {"test exits_zero ... "},
                    "test exits_zero" + exit_line + "exit()"},
        HostileCase{"quick_exit_in_process",
                    {"--test-threads", "1", "--exact", "quick_exits_zero", "passes"},
                    {},
                    101,
                    {"test quick_exits_zero ... "},
                    "test quick_exits_zero" + exit_line + "quick_exit()"},
        HostileCase{"exit_per_test",
                    per_test + std::vector<std::string>{"--exact", "exits_zero", "passes"},
                    {},
                    101,
                    {"test exits_zero ... FAILED", "test passes ... ok"},
                    ""},
        HostileCase{"abort_and_segfault_per_test",
                    per_test + std::vector<std::string>{"--exact", "aborts", "segfaults", "passes"},
                    {},
                    101,
                    {"test aborts ... FAILED", "test segfaults ... FAILED", "test passes ... ok",
                     "test result: FAILED. 1 passed; 2 failed"},
                    ""},
        // A child left behind neither holds up the run nor outlives it.
        HostileCase{"lingering_child_per_test",
                    per_test + std::vector<std::string>{"--exact", "forks_lingering_child"},
                    {},
                    0,
                    {"test forks_lingering_child ... ok"},
                    ""},
        // A test process has a time limit; the run goes on without it.
        HostileCase{"hang_per_test_time_limit",
                    per_test + std::vector<std::string>{"--test-timeout", "1", "--exact", "hangs",
                                                        "passes"},
                    {},
                    101,
                    {"test hangs ... FAILED", "test passes ... ok",
                     "test process killed after 1 s (--test-timeout)"},
                    ""},
        // Reports stay valid whatever a test writes.
        HostileCase{
            "junit_noncharacters_in_process",
            junit + std::vector<std::string>{"--show-output", "--exact", "writes_noncharacters"},
            {},
            0,
            {"nonchars \xEF\xBF\xBD \xEF\xBF\xBD"},
            "",
            Document::junit},
        HostileCase{
            "junit_noncharacters_per_test",
            per_test + junit +
                std::vector<std::string>{"--show-output", "--exact", "writes_noncharacters"},
            {},
            0,
            {"nonchars \xEF\xBF\xBD \xEF\xBF\xBD"},
            "",
            Document::junit},
        HostileCase{"junit_invalid_utf8_failure_in_process",
                    junit + std::vector<std::string>{"--exact", "fails_with_invalid_utf8",
                                                     "expects_other_failure"},
                    {},
                    101,
                    {"a stray byte \xEF\xBF\xBD,", "unexpected \xEF\xBF\xBD byte"},
                    "",
                    Document::junit},
        HostileCase{"junit_invalid_utf8_failure_per_test",
                    per_test + junit +
                        std::vector<std::string>{"--exact", "fails_with_invalid_utf8",
                                                 "expects_other_failure"},
                    {},
                    101,
                    {"a stray byte \xEF\xBF\xBD,", "unexpected \xEF\xBF\xBD byte"},
                    "",
                    Document::junit},
        HostileCase{
            "json_invalid_utf8_failure_in_process",
            json + std::vector<std::string>{"--exact", "fails_with_invalid_utf8",
                                            "expects_other_failure", "writes_noncharacters"},
            {},
            101,
            {"a stray byte \xEF\xBF\xBD,", "unexpected \xEF\xBF\xBD byte"},
            "",
            Document::json_lines},
        HostileCase{"json_invalid_utf8_failure_per_test",
                    per_test + json +
                        std::vector<std::string>{"--exact", "fails_with_invalid_utf8",
                                                 "expects_other_failure", "writes_noncharacters"},
                    {},
                    101,
                    {"a stray byte \xEF\xBF\xBD,", "unexpected \xEF\xBF\xBD byte"},
                    "",
                    Document::json_lines},
        HostileCase{"much_output_in_process",
                    {"--exact", "writes_lots_then_fails", "passes"},
                    {},
                    101,
                    {"failed after 8 MiB of output", "test result: FAILED. 1 passed; 1 failed"},
                    ""},
        HostileCase{
            "much_output_per_test",
            per_test + std::vector<std::string>{"--exact", "writes_lots_then_fails", "passes"},
            {},
            101,
            {"failed after 8 MiB of output", "test result: FAILED. 1 passed; 1 failed"},
            ""},
        HostileCase{"log_that_cannot_be_written",
                    {"--logfile", "/dev/full", "--exact", "passes"},
                    {},
                    101,
                    {},
                    "error: cannot write log file '/dev/full': No space left on device"},
        HostileCase{"short_flag_given_a_value",
                    {"--list", "-q=1"},
                    {},
                    101,
                    {},
                    "error: Option 'q' does not take an argument\n"},
        // Limits: any valid thread count, any accepted threshold.
        HostileCase{"thread_count_past_32_bits",
                    {"--test-threads", "4294967296", "--exact", "passes"},
                    {},
                    0,
                    {"running 1 test\n", "test passes ... ok"},
                    ""},
        HostileCase{"largest_thread_count",
                    {"--test-threads", "18446744073709551615", "--exact", "passes"},
                    {},
                    0,
                    {"running 1 test\n", "test passes ... ok"},
                    ""},
        HostileCase{"largest_thread_count_from_environment",
                    {"--exact", "passes"},
                    {{"VCTEST_THREADS", "18446744073709551615"}},
                    0,
                    {"running 1 test\n", "test passes ... ok"},
                    ""},
        HostileCase{
            "ten_million_threads_per_test",
            per_test + std::vector<std::string>{"--test-threads", "10000000", "--exact", "passes"},
            {},
            0,
            {"running 1 test\n", "test passes ... ok"},
            ""},
        HostileCase{"huge_critical_threshold",
                    {"-Z", "unstable-options", "--ensure-time", "--exact", "passes"},
                    {{"VCTEST_TIME_INTEGRATION", "1000,10000000000000"}},
                    0,
                    {"test passes ... ok"},
                    ""},
        // Out of descriptors, tests wait for others to end; every result counts.
        HostileCase{"descriptor_exhaustion_per_test",
                    per_test + std::vector<std::string>{"--test-threads", "8", "--skip", "hangs",
                                                        "--skip", "forks_lingering_child"},
                    {{"VC_HOSTILE_OPEN_FILES", "24"}},
                    101,
                    {"test passes ... ok", "test writes_noncharacters ... ok",
                     "test result: FAILED. 2 passed; 7 failed; 0 ignored; 0 measured; 3 filtered "
                     "out"},
                    "",
                    Document::none,
                    true}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
}  // namespace vc_robustness

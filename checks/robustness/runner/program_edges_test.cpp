// What the installed programs say at their edges: help that writes nothing
// and survives a closed reader, a failed test that tells how to keep its
// sandbox, a vesk that cannot be run.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <vc_common/temporary_directory.hpp>
#include <vc_process/child_process.hpp>
#include <vc_process/pipe.hpp>
#include <vc_testkit/file_io.hpp>

#include "program_run.hpp"

namespace vc_robustness {
namespace {

namespace fs = std::filesystem;

// @DIR@ in a value or an expected text stands for the row's scratch
// directory: the program's working directory and its TMPDIR.
struct EdgeCase {
    // Used as the end of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    const char* program;
    std::vector<std::string> arguments;
    EnvChanges env;
    // Whether the read end of the program's standard output is closed before the program starts.
    // Such rows leave in_out empty, since nobody can read that output.
    bool reader_gone;
    int exit_code;
    // Found once in the standard output, or the standard error.
    std::string in_out;
    // Empty means not checked, for this and for in_out.
    std::string in_err;
};

void PrintTo(const EdgeCase& row, std::ostream* out) { *out << row.name; }

std::string with_dir(std::string text, const fs::path& dir) {
    // Searches from the start again after each replacement, which ends only because the
    // directory's own path does not hold the placeholder. The 5 is the length of @DIR@.
    for (std::size_t at = text.find("@DIR@"); at != std::string::npos; at = text.find("@DIR@")) {
        text.replace(at, 5, dir.native());
    }
    return text;
}

// Counts without overlaps. The part must not be empty: it would be found at the same place
// forever, so the callers test for that first.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

class ProgramEdge : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(ProgramEdge, SaysWhatHappened) {
    const EdgeCase& row = GetParam();
    const vc_common::TemporaryDirectory scratch("vc-edge");
    // Written for every row, though only one names it: a file that exists but cannot be executed,
    // for the Permission denied case. It is also the one entry the last check expects to find.
    vc_testkit::write_file(scratch.path() / "not-executable", "#!/bin/sh\n");
    std::vector<std::string> arguments;
    for (const std::string& argument : row.arguments) {
        arguments.push_back(with_dir(argument, scratch.path()));
    }
    // Built from nothing rather than from this process's environment, so variables such as
    // VESK_BIN are in the list only when a row sets them.
    std::vector<std::string> environment{"PATH=/usr/bin:/bin", "TMPDIR=" + scratch.path().native()};
    for (const auto& [name, value] : row.env) {
        // A variable without a value is passed as an empty one, not left out.
        environment.push_back(name + "=" + with_dir(value.value_or(""), scratch.path()));
    }
    vc_process::Pipe output = vc_process::Pipe::create();
    if (row.reader_gone) {
        // Has to happen before the program starts. Closed later, the pipe could already have taken
        // the short help text into its buffer, and the write would succeed instead of failing with
        // a broken pipe.
        output.read_end.reset();
    }
    // Standard output goes either to the pipe without a reader or to a new one that finish_program
    // can read. The first is passed as a bare descriptor, so output must keep its write end open
    // until spawn returns.
    vc_process::ChildProcess child = vc_process::ChildProcess::spawn(vc_process::Command{
        .executable = row.program,
        .arguments = arguments,
        .environment = environment,
        .input = vc_process::ChildStream::closed(),
        .output = row.reader_gone ? vc_process::ChildStream::from(output.write_end.get())
                                  : vc_process::ChildStream::pipe(),
        .errors = vc_process::ChildStream::pipe(),
        .working_directory = scratch.path(),
    });
    // The program has its own copy by now; this one is no longer needed.
    output.write_end.reset();
    const ProgramOutcome run = finish_program(child, std::chrono::seconds(60));

    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, row.exit_code) << run.out << run.err;
    if (!row.in_out.empty()) {
        // Exactly once: a message that is missing fails the row, and so does one that is printed
        // twice.
        EXPECT_EQ(occurrences(run.out, with_dir(row.in_out, scratch.path())), 1u) << run.out;
    }
    if (!row.in_err.empty()) {
        EXPECT_EQ(occurrences(run.err, with_dir(row.in_err, scratch.path())), 1u) << run.err;
    }
    // No file written where it ran (its working directory, and TMPDIR, which
    // holds the suite's sandboxes while it runs).
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(scratch.path())) {
        left.push_back(entry.path().filename());
    }
    // The order in which a directory is read is unspecified, which does not matter while a single
    // name is expected.
    EXPECT_EQ(left, std::vector<std::string>{"not-executable"});
}

// Both VESK_BIN rows fail the same test in different ways: /bin/false starts and reports failure,
// while not-executable cannot be started at all. The long expected texts are matched as one piece,
// line breaks included, so they also fix the order of the lines and that nothing comes between
// them. A wrong argument gives exit code 2, a failed write or test 101.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramEdge,
    ::testing::Values(
        EdgeCase{"regenerate_help_writes_nothing",
                 VC_REGENERATE_PATH,
                 {"--help"},
                 {},
                 false,
                 0,
                 "usage: version_changelog_regenerate_reference <output path>\n",
                 ""},
        EdgeCase{"regenerate_refuses_an_option",
                 VC_REGENERATE_PATH,
                 {"--output"},
                 {},
                 false,
                 2,
                 "",
                 "usage: version_changelog_regenerate_reference <output path>\n"},
        EdgeCase{"regenerate_help_to_a_gone_reader",
                 VC_REGENERATE_PATH,
                 {"--help"},
                 {},
                 true,
                 101,
                 "",
                 "cannot write the help: Broken pipe\n"},
        EdgeCase{"suite_help_to_a_gone_reader",
                 VC_SUITE_PATH,
                 {"--help"},
                 {},
                 true,
                 101,
                 "",
                 "error: io error when listing tests: Broken pipe\n"},
        EdgeCase{"suite_list_to_a_gone_reader",
                 VC_SUITE_PATH,
                 {"--list"},
                 {},
                 true,
                 101,
                 "",
                 "error: io error when listing tests: Broken pipe\n"},
        EdgeCase{"failed_test_names_the_keep_variable",
                 VC_SUITE_PATH,
                 {"--exact", "sentinel_equal_no_emit"},
                 {{"VESK_BIN", "/bin/false"}},
                 false,
                 101,
                 "\nset VCTEST_KEEP_SANDBOX=1 to keep the sandbox and get a script that repeats "
                 "each vesk run\n",
                 ""},
        EdgeCase{"vesk_that_cannot_run_names_path_and_variable",
                 VC_SUITE_PATH,
                 {"--exact", "sentinel_equal_no_emit"},
                 {{"VESK_BIN", "@DIR@/not-executable"}},
                 false,
                 101,
                 "vesk cannot be run: VESK_BIN names '@DIR@/not-executable': Permission denied\n"
                 "note: run with `VCTEST_BACKTRACE=1` environment variable to display a "
                 "backtrace\n---- vesk run ----\ncommand: '@DIR@/not-executable' 'hook-idle'\n",
                 ""}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
}  // namespace vc_robustness

// The real suite against a tool that floods its standard error and fails:
// the report a person reads stays small, and so does the suite's memory.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <vc_common/temporary_directory.hpp>
#include <vc_testkit/sanitizers.hpp>

#include "program_run.hpp"

namespace vc_robustness {
namespace {

constexpr std::size_t kFloodBytes = std::size_t{8} << 20;
constexpr std::size_t kFailed = 15;

std::size_t occurrences(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos;
         at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

struct FloodCase {
    const char* name;
    std::vector<std::string> arguments;
};

void PrintTo(const FloodCase& row, std::ostream* out) { *out << row.name; }

class FloodedSuite : public ::testing::TestWithParam<FloodCase> {};

TEST_P(FloodedSuite, ReportsHeadAndTailWithinBoundedMemory) {
    const vc_common::TemporaryDirectory temporary("vc-tmpdir");
    const ProgramOutcome run =
        run_program({.executable = VC_SUITE_PATH,
                     .arguments = GetParam().arguments,
                     .env = {{"TMPDIR", temporary.path().string()},
                             {"VESK_BIN", VC_STAND_IN_TOOL_PATH},
                             {"VC_STAND_IN_STDERR_BYTES", std::to_string(kFloodBytes)}}});
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 101);
    // A failing tool with something on stderr is what
    // version_remind_missing_arg_exits_nonzero asks for.
    EXPECT_NE(run.out.find("\ntest result: FAILED. 1 passed; 15 failed;"), std::string::npos)
        << run.out.substr(0, 4096);
    // Every failed test shows the stream in its tool-run block, and again
    // where a check message quotes it; each time as head and tail.
    EXPECT_EQ(occurrences(run.out, "stderr (" + std::to_string(kFloodBytes) +
                                       " bytes; VCTEST_KEEP_SANDBOX=1 keeps it whole):\n"),
              kFailed);
    EXPECT_GE(occurrences(run.out, " bytes left out ...]\n"), kFailed);
    EXPECT_LT(run.out.size(), kFailed * (std::size_t{16} << 10)) << "a few KiB per test";

    rusage usage{};
    ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &usage), 0);
    if (!vc_testkit::kBuiltWithAddressSanitizer) {
        // Kibibytes: the largest process of the run, the suite or a test process.
        EXPECT_LT(usage.ru_maxrss, 256L << 10);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, FloodedSuite,
    ::testing::Values(FloodCase{"many_threads", {"--test-threads", "16"}},
                      FloodCase{"one_thread", {"--test-threads", "1"}},
                      FloodCase{"per_test_process", {"--process-per-test", "--test-threads", "4"}}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// Where the stream is kept whole: beside the kept sandbox, or in the build
// engine's directory for undeclared outputs.
struct KeptCase {
    const char* name;
    const char* variable;
};

void PrintTo(const KeptCase& row, std::ostream* out) { *out << row.name; }

class FloodKeptWhole : public ::testing::TestWithParam<KeptCase> {};

TEST_P(FloodKeptWhole, InTheFileTheBlockNames) {
    const vc_common::TemporaryDirectory temporary("vc-tmpdir");
    EnvChanges env{{"TMPDIR", temporary.path().string()},
                   {"VESK_BIN", VC_STAND_IN_TOOL_PATH},
                   {"VC_STAND_IN_STDERR_BYTES", std::to_string(kFloodBytes)}};
    env.emplace(GetParam().variable, std::string(GetParam().variable) == "VCTEST_KEEP_SANDBOX"
                                         ? std::string("1")
                                         : temporary.path().string());
    const ProgramOutcome run = run_program({.executable = VC_SUITE_PATH,
                                            .arguments = {"--exact", "sentinel_equal_no_emit"},
                                            .env = std::move(env)});
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 101);
    const std::string lead = "stderr (" + std::to_string(kFloodBytes) + " bytes; whole in '";
    const std::size_t at = run.out.find(lead);
    ASSERT_NE(at, std::string::npos) << run.out.substr(0, 4096);
    const std::size_t path_start = at + lead.size();
    const std::filesystem::path whole =
        run.out.substr(path_start, run.out.find('\'', path_start) - path_start);
    EXPECT_TRUE(whole.native().starts_with(temporary.path().native() + "/")) << whole;
    std::error_code error;
    EXPECT_EQ(std::filesystem::file_size(whole, error), kFloodBytes) << whole;
}

INSTANTIATE_TEST_SUITE_P(
    Places, FloodKeptWhole,
    ::testing::Values(KeptCase{"beside_the_kept_sandbox", "VCTEST_KEEP_SANDBOX"},
                      KeptCase{"in_undeclared_outputs", "TEST_UNDECLARED_OUTPUTS_DIR"}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
}  // namespace vc_robustness

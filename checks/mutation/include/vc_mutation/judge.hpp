#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include "vc_mutation/child_run.hpp"
#include "vc_mutation/mutant.hpp"
#include "vc_mutation/mutation_workspace.hpp"

namespace vc_mutation {

enum class Verdict { killed_by_suite, killed_by_tests, survived, stillborn, equivalent };

// killed-by-suite, killed-by-tests, survived, stillborn, equivalent.
[[nodiscard]] std::string_view verdict_name(Verdict verdict);

struct Judgement {
    Verdict verdict;
    std::string killing_test;  // the first failing test, when one is known
    std::string detail;        // how the killing run ended, the build error, or why equivalent
};

// The setup or the unmutated tree failed: nothing can be judged.
class SetupFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct JudgeSettings {
    std::filesystem::path cmake;
    std::filesystem::path ctest;
    unsigned jobs;  // build and ctest parallelism
};

// The first test a report of the suite (`test <name> ... FAILED`) names as failed.
[[nodiscard]] std::string first_failed_suite_test(std::string_view report);
// The first test a ctest report (its stdout and stderr) names as not passed (failed, timed
// out, crashed, not run), or "listing the tests of <program>" when a program's test list
// could not be read.
[[nodiscard]] std::string first_failed_ctest_test(std::string_view report);

// Builds and judges mutants in a workspace: by the suite, <build>/bin/version_changelog
// (which judges the vesk beside it), and, when the suite lets a mutant live, by all the
// project's tests through ctest. The checks of this driver (ctest's mutation.*) judge the
// driver, not the tool, and are left out.
class Judge {
  public:
    Judge(const MutationWorkspace& workspace, const ChildRunner& runner, JudgeSettings settings);

    // Configures the copy (Ninja when on PATH, Debug, no benchmarks, fault variants or
    // fuzzers, GoogleTest's tests listed when ctest runs) and builds everything, the
    // output on stderr. Throws SetupFailure.
    void prepare();
    // Runs the suite and all tests on the unmutated tree, timing them for the limits of
    // the mutants' runs. Throws SetupFailure naming the failing test.
    void check_baseline();
    // Writes the mutant into the copy, rebuilds, runs the suite and then all tests; the
    // file is put back before it returns or throws. After a mutant that does not build,
    // the unmutated copy is rebuilt: when that fails too, the machine is at fault and
    // SetupFailure is thrown.
    [[nodiscard]] Judgement judge(const Mutant& mutant);

  private:
    // The suite's and then all tests' verdict on the mutant just built.
    [[nodiscard]] Judgement judge_built() const;
    [[nodiscard]] ChildRun build(std::chrono::milliseconds time_limit, bool capture) const;
    [[nodiscard]] ChildRun run_suite() const;
    [[nodiscard]] ChildRun run_tests() const;

    const MutationWorkspace& workspace_;
    const ChildRunner& runner_;
    JudgeSettings settings_;
    std::chrono::milliseconds build_limit_{std::chrono::minutes(5)};
    std::chrono::milliseconds suite_limit_{std::chrono::minutes(1)};
    std::chrono::milliseconds tests_limit_{std::chrono::minutes(10)};
    std::map<std::string, std::string, std::less<>> originals_;
};

}  // namespace vc_mutation

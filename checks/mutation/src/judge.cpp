/*
 * Decides the fate of a mutant by building a copy of the project with it, then running the suite
 * program and, if that passes, ctest. prepare configures and builds the unmutated copy,
 * check_baseline runs both test stages on it, and judge then takes one mutant per call. That order
 * matters because the first two steps set the time limits of the later ones. A failure of the
 * unmutated copy throws SetupFailure, while one put down to the mutant becomes a Judgement.
 */
#include "vc_mutation/judge.hpp"

#include <algorithm>
#include <iostream>
#include <vector>

#include <vc_testkit/file_io.hpp>

#include "vc_mutation/text_lines.hpp"

namespace vc_mutation {
namespace {

using std::chrono::milliseconds;
using std::chrono::minutes;

// What a failed build said first about why, with paths relative to the copy's root as
// in the checkout, else how it ended. Ninja's progress lines ("[3/9] <command>") and the
// command after the line naming a failed step ("FAILED: <output>") are not errors.
std::string build_error(const ChildRun& run, const std::filesystem::path& source_root) {
    constexpr std::size_t kShown = 300;
    const std::string prefix = source_root.string() + "/";
    bool command = false;
    for (const std::string_view line : lines_of(run.communication.stdout_bytes)) {
        // `echo` reads the flag left by the previous line before the next statement updates it, so
        // both the "FAILED: " line and the command after it are passed over.
        const bool echo = command || line.starts_with('[') || line.starts_with("FAILED: ");
        command = line.starts_with("FAILED: ");
        if (!echo && line.find("error:") != std::string_view::npos) {
            std::string shown(trimmed(line));
            // Searching again from the start after an erase strips further paths on the same line
            // too: with the root /copy, "/copy/src/a.cpp:3" becomes "src/a.cpp:3".
            for (auto at = shown.find(prefix); at != std::string::npos; at = shown.find(prefix)) {
                shown.erase(at, prefix.size());
            }
            // Cut after the prefixes are gone, so that the copy's root does not use up the 300
            // bytes.
            return shown.substr(0, kShown);
        }
    }
    return "build " + run.failure();
}

milliseconds at_least(milliseconds floor, std::chrono::steady_clock::duration elapsed,
                      int multiple) {
    // The product is formed in the clock's own unit and then truncated to milliseconds. With a
    // floor of 5 minutes and a multiple of 3, 40 seconds give 5 minutes and 200 seconds give 10.
    return std::max(floor, std::chrono::duration_cast<milliseconds>(elapsed * multiple));
}

}  // namespace

std::string_view verdict_name(Verdict verdict) {
    switch (verdict) {
        case Verdict::killed_by_suite:
            return "killed-by-suite";
        case Verdict::killed_by_tests:
            return "killed-by-tests";
        case Verdict::survived:
            return "survived";
        case Verdict::stillborn:
            return "stillborn";
        case Verdict::equivalent:
            return "equivalent";
    }
    // Reached by a value that is none of the enumerators, which a cast can produce.
    return "unknown";
}

std::string first_failed_suite_test(std::string_view report) {
    constexpr std::string_view kStart = "test ";
    constexpr std::string_view kFailed = " ... FAILED";
    for (std::string_view line : lines_of(report)) {
        line = trimmed(line);
        // The size test keeps prefix and suffix from overlapping and the name from being empty, so
        // the length below cannot wrap. "test a::b ... FAILED" gives "a::b".
        if (line.starts_with(kStart) && line.ends_with(kFailed) &&
            line.size() > kStart.size() + kFailed.size()) {
            return std::string(
                line.substr(kStart.size(), line.size() - kStart.size() - kFailed.size()));
        }
    }
    return {};
}

std::string first_failed_ctest_test(std::string_view report) {
    // A result line: " 3/891 Test   #3: vesk.Name ..........***Failed    0.02 sec".
    for (const std::string_view line : lines_of(report)) {
        // npos is handed on when a part is missing, so the test of `colon` covers the three
        // searches.
        const auto test = line.find(" Test ");
        const auto number = test == std::string_view::npos ? test : line.find('#', test);
        const auto colon = number == std::string_view::npos ? number : line.find(": ", number);
        if (colon == std::string_view::npos) {
            continue;
        }
        const std::string_view rest = line.substr(colon + 2);
        // In the sample line above the name is "vesk.Name", and `result` holds the dots,
        // "***Failed" and the time.
        const std::string_view name = rest.substr(0, rest.find(' '));
        const std::string_view result = rest.substr(name.size());
        // A test counts as failed unless its result says Passed or Skipped, which takes in endings
        // such as a timeout or a crash.
        if (!name.empty() && result.find("Passed") == std::string_view::npos &&
            result.find("Skipped") == std::string_view::npos) {
            return std::string(name);
        }
    }
    // A test program that fails to list its tests stops ctest before any test runs.
    constexpr std::string_view kListingFailed = "Error running test executable.";
    constexpr std::string_view kPath = "Path: '";
    // The path is looked for from the message onwards, so an earlier "Path: '" in the report
    // cannot be taken. A path ending in bin/unit_tests gives "listing the tests of unit_tests".
    if (const auto failed = report.find(kListingFailed); failed != std::string_view::npos) {
        const auto path = report.find(kPath, failed);
        const auto end =
            path == std::string_view::npos ? path : report.find('\'', path + kPath.size());
        if (end != std::string_view::npos) {
            const std::filesystem::path program(
                report.substr(path + kPath.size(), end - path - kPath.size()));
            return "listing the tests of " + program.filename().string();
        }
    }
    // The summary: "The following tests FAILED:" then "\t  3 - vesk.Name (Failed)".
    bool in_summary = false;
    // " - " counts after the heading alone, since earlier test output may contain it too.
    for (const std::string_view line : lines_of(report)) {
        if (line.starts_with("The following tests FAILED:")) {
            in_summary = true;
        } else if (in_summary) {
            const auto dash = line.find(" - ");
            if (dash != std::string_view::npos) {
                const std::string_view rest = line.substr(dash + 3);
                return std::string(rest.substr(0, rest.find(' ')));
            }
        }
    }
    return {};
}

Judge::Judge(const MutationWorkspace& workspace, const ChildRunner& runner, JudgeSettings settings)
    : workspace_(workspace), runner_(runner), settings_(std::move(settings)) {}

// `capture` is true where build_error has to read the output afterwards.
ChildRun Judge::build(milliseconds time_limit, bool capture) const {
    return runner_.run(ChildRequest{
        .executable = settings_.cmake,
        .arguments = {"--build", workspace_.build().string(), "--parallel",
                      std::to_string(settings_.jobs)},
        .working_directory = workspace_.root(),
        .time_limit = time_limit,
        .capture = capture,
    });
}

// check_baseline makes its call before it derives suite_limit_, so that run goes by the member's
// starting value.
ChildRun Judge::run_suite() const {
    return runner_.run(ChildRequest{
        .executable = workspace_.build() / "bin" / "version_changelog",
        .arguments = {"--color", "never"},
        // The suite reads its reference notice from tests/fixtures under the project root.
        .working_directory = workspace_.source(),
        .time_limit = suite_limit_,
    });
}

// One failing test is enough to kill a mutant, so ctest stops there. The regex leaves out tests
// whose names begin with "mutation.", and --no-tests=error turns an empty selection into a
// failure; otherwise a mutant would survive without having been tested.
ChildRun Judge::run_tests() const {
    return runner_.run(ChildRequest{
        .executable = settings_.ctest,
        .arguments = {"--test-dir", workspace_.build().string(), "--parallel",
                      std::to_string(settings_.jobs), "--stop-on-failure", "--timeout", "120",
                      "--exclude-regex", "^mutation\\.", "--no-tests=error"},
        .working_directory = workspace_.build(),
        .time_limit = tests_limit_,
    });
}

void Judge::prepare() {
    // Without ninja on the path the copy uses Unix Makefiles. Later builds go through `cmake
    // --build`, which works with either generator.
    const bool ninja = find_on_path("ninja").has_value();
    std::cerr << "vc_mutation_driver: configuring the copy in " << workspace_.build().string()
              << " (" << (ninja ? "Ninja" : "Unix Makefiles") << ", Debug)" << std::endl;
    const ChildRun configure = runner_.run(ChildRequest{
        .executable = settings_.cmake,
        .arguments = {"-S", workspace_.source().string(), "-B", workspace_.build().string(), "-G",
                      ninja ? "Ninja" : "Unix Makefiles", "-DCMAKE_BUILD_TYPE=Debug",
                      "-DVC_BUILD_BENCHMARKS=OFF", "-DVC_BUILD_FAULT_VARIANTS=OFF",
                      "-DVC_BUILD_FUZZERS=OFF",
                      // GoogleTest lists a program's tests after it is linked by default, so
                      // a mutant that breaks the listing (a throw in a test table) would fail
                      // the build and count as stillborn; listed when ctest runs, it fails
                      // the tests, as it should.
                      "-DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST"},
        .working_directory = workspace_.root(),
        .time_limit = minutes(10),
        .capture = false,
    });
    if (!configure.succeeded()) {
        throw SetupFailure("cannot configure the copy in " + workspace_.build().string() + ": " +
                           "cmake " + configure.failure());
    }
    std::cerr << "vc_mutation_driver: building the unmutated copy" << std::endl;
    // Nothing has been measured yet, so the full build gets an hour. Three times what it took, but
    // no less than five minutes, then bounds the builds in judge.
    const ChildRun built = build(minutes(60), false);
    if (!built.succeeded()) {
        throw SetupFailure("cannot build the unmutated copy in " + workspace_.build().string() +
                           ": build " + built.failure());
    }
    // A mutant's rebuild compiles one or two files and links what uses them.
    build_limit_ = at_least(minutes(5), built.elapsed, 3);
}

// A failing test says something about a mutant just when it passes without it, so both stages must
// succeed here before judge is called.
void Judge::check_baseline() {
    std::cerr << "vc_mutation_driver: judging the unmutated copy" << std::endl;
    const ChildRun suite = run_suite();
    if (!suite.succeeded()) {
        const std::string test = first_failed_suite_test(suite.communication.stdout_bytes);
        throw SetupFailure("baseline fails: the suite fails on the unmutated sources (" +
                           (test.empty() ? "" : "first failing test: " + test + ", ") +
                           suite.failure() + ")");
    }
    // A suite of 2 seconds gets the floor of one minute and one of 5 seconds gets 100 seconds,
    // which bounds a mutant that loops without end.
    suite_limit_ = at_least(minutes(1), suite.elapsed, 20);
    // A provisional limit for the baseline run; the measured time replaces it below, where 3
    // minutes become 15.
    tests_limit_ = minutes(30);
    const ChildRun tests = run_tests();
    if (!tests.succeeded()) {
        // The newline keeps the last line of stdout and the first of stderr from running together,
        // which would hide a result line from the parser.
        const std::string test = first_failed_ctest_test(tests.communication.stdout_bytes + "\n" +
                                                         tests.communication.stderr_bytes);
        throw SetupFailure("baseline fails: the tests fail on the unmutated sources (" +
                           (test.empty() ? "" : "first failing test: " + test + ", ") + "ctest " +
                           tests.failure() + ")");
    }
    tests_limit_ = at_least(minutes(10), tests.elapsed, 5);
    std::cerr << "vc_mutation_driver: baseline passes: suite "
              << std::chrono::duration_cast<milliseconds>(suite.elapsed).count()
              << " ms, all tests "
              << std::chrono::duration_cast<milliseconds>(tests.elapsed).count() << " ms"
              << std::endl;
}

Judgement Judge::judge(const Mutant& mutant) {
    const std::filesystem::path file = workspace_.source() / mutant.path;
    // The text is read once per path, before the first mutation of that file, and kept, so the
    // offsets of later mutants apply to the same bytes.
    auto original = originals_.find(mutant.path);
    if (original == originals_.end()) {
        original = originals_.emplace(mutant.path, vc_testkit::read_existing_file(file)).first;
    }
    std::string build_failure;
    {
        // The inner scope ends the life of `mutated` before the rebuild below, which has to see
        // the original source.
        const MutatedFile mutated(file, original->second, apply_mutant(mutant, original->second));
        const ChildRun built = build(build_limit_, true);
        if (built.succeeded()) {
            // The result is computed before `mutated` is destroyed, so suite and tests run with
            // the mutation still in place.
            return judge_built();
        }
        build_failure = build_error(built, workspace_.source());
    }
    // Only a mutant the unmutated copy outlives is stillborn: a build that fails for the
    // machine's sake (a full disk) must stop the run, not count as the mutant's.
    const ChildRun rebuilt = build(build_limit_, true);
    if (!rebuilt.succeeded()) {
        throw SetupFailure("the unmutated copy no longer builds (after the mutant " + mutant.key +
                           "): " + build_error(rebuilt, workspace_.source()));
    }
    return Judgement{Verdict::stillborn, {}, std::move(build_failure)};
}

// The suite goes first, and its failure spares the ctest run. The test name stays empty when the
// output names no failed test, as after a crash; the last field still says how the run ended.
Judgement Judge::judge_built() const {
    const ChildRun suite = run_suite();
    if (!suite.succeeded()) {
        return Judgement{Verdict::killed_by_suite,
                         first_failed_suite_test(suite.communication.stdout_bytes),
                         "suite " + suite.failure()};
    }
    const ChildRun tests = run_tests();
    if (!tests.succeeded()) {
        return Judgement{Verdict::killed_by_tests,
                         first_failed_ctest_test(tests.communication.stdout_bytes + "\n" +
                                                 tests.communication.stderr_bytes),
                         "ctest " + tests.failure()};
    }
    return Judgement{Verdict::survived, {}, {}};
}

}  // namespace vc_mutation

// Mutation testing of the tool's sources: one-change mutants of vesk/src/*.cpp, each
// built on its own in a scratch copy of the tree and judged by the suite alone, then by
// all the project's tests. Build output and a progress line per mutant go to stderr;
// the scores and the survivors to stdout.
//
// Exit status: 0 when it ran, 1 when the all-tests score is below --min-score, 2 for a
// bad option or a failed setup or baseline, 128 + the signal after SIGINT or SIGTERM.
#include <charconv>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include <vc_testkit/command_line.hpp>
#include <vc_testkit/cores.hpp>
#include <vc_testkit/file_io.hpp>

#include "vc_mutation/child_run.hpp"
#include "vc_mutation/equivalent_list.hpp"
#include "vc_mutation/interruption.hpp"
#include "vc_mutation/judge.hpp"
#include "vc_mutation/mutant_generator.hpp"
#include "vc_mutation/mutation_report.hpp"
#include "vc_mutation/mutation_workspace.hpp"
#include "vc_mutation/sample.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vc_mutation;

constexpr std::string_view kProgram = "vc_mutation_driver";

struct Options {
    std::uint64_t seed = kDefaultSeed;
    std::size_t sample = kDefaultSampleSize;
    std::string source = VC_SOURCE_DIR;
    std::string work_dir;
    bool keep_work_dir = false;
    std::string equivalents;
    unsigned jobs = vc_testkit::usable_cores();
    bool list = false;
    // Stays empty unless the option is given, which keeps "no threshold" apart from a threshold of
    // 0.
    std::optional<double> min_score;
    std::string report;
};

// CLI11 takes an empty string from a validator as success and any other text as the error to show.
CLI::Validator percentage() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            double value = 0;
            const char* end = text.data() + text.size();
            const auto [stop, error] = std::from_chars(text.data(), end, value);
            // The whole text must be one number: "80%" fails because parsing stops before the end.
            // Writing !(value >= 0) instead of value < 0 also turns away "nan", for which every
            // comparison is false.
            if (text.empty() || error != std::errc() || stop != end || !(value >= 0) ||
                value > 100) {
                return "expected a percentage from 0 to 100, got '" + text + "'";
            }
            return {};
        },
        "PERCENT");
}

// A path, not the next option taken for one (`--report --list`).
CLI::Validator path_value() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            // A file whose name really starts with a dash can still be given as ./-name.
            if (text.empty() || text.starts_with('-')) {
                return "expected a path, got '" + text + "'";
            }
            return {};
        },
        "PATH");
}

// CLI11 keeps references to the fields, so options must outlive the parsing. capture_default_str
// reads the fields as they are now, which is why the defaults have to be set before this call.
void add_options(CLI::App& app, Options& options) {
    constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
    app.add_option("--seed", options.seed, "seed of the sample's shuffle")
        ->check(vc_testkit::whole_number(0, kMost))
        ->capture_default_str();
    app.add_option("--sample", options.sample, "how many mutants to judge")
        ->check(vc_testkit::whole_number(1, std::numeric_limits<std::size_t>::max()))
        ->capture_default_str();
    app.add_option("--source", options.source, "the source tree to mutate (it is only read)")
        ->check(CLI::ExistingDirectory)
        ->capture_default_str();
    app.add_option("--work-dir", options.work_dir,
                   "where the copy is built: an absent or empty directory (default: a new one "
                   "under $TMPDIR)")
        ->check(path_value());
    app.add_flag("--keep-work-dir", options.keep_work_dir, "leave the work directory in place");
    app.add_option("--equivalents", options.equivalents,
                   "the list of equivalent mutants (default: checks/mutation/equivalent.txt of the "
                   "source tree)")
        ->check(CLI::ExistingFile);
    app.add_option("--jobs", options.jobs, "build and ctest parallelism")
        ->check(vc_testkit::whole_number(1, 1024))
        ->capture_default_str();
    app.add_flag("--list", options.list, "print the sampled mutants and exit without building");
    app.add_option("--min-score", options.min_score,
                   "exit 1 when the all-tests score is below this percentage")
        ->check(percentage());
    app.add_option("--report", options.report, "write the result as JSON to this file")
        ->check(path_value());
}

// A list named on the command line must load, and a failure there ends the run. The default list
// is optional: when it is absent, or its existence cannot be determined, an empty list is used and
// no mutant counts as equivalent.
EquivalentList load_equivalents(const Options& options) {
    if (!options.equivalents.empty()) {
        return EquivalentList::load(options.equivalents);
    }
    const fs::path checked_in = fs::path(options.source) / "checks" / "mutation" / "equivalent.txt";
    std::error_code error;
    return fs::exists(checked_in, error) ? EquivalentList::load(checked_in) : EquivalentList{};
}

std::vector<MutantResult> judge_sample(const std::vector<Mutant>& sample,
                                       const EquivalentList& equivalents, Judge& judge) {
    std::vector<MutantResult> results;
    for (const Mutant& mutant : sample) {
        // One result is added per mutant, so the size plus one is the current position: with two
        // results of 200 done this prints [3/200]. The flush shows the place before a build that
        // may take minutes.
        std::cerr << "[" << results.size() + 1 << "/" << sample.size() << "] "
                  << mutant_place(mutant) << " ... " << std::flush;
        const EquivalentEntry* equivalent = equivalents.find(mutant.key);
        // A listed mutant gets its verdict from the list alone and is never built or run.
        Judgement judgement = equivalent != nullptr
                                  ? Judgement{Verdict::equivalent, {}, equivalent->reason}
                                  : judge.judge(mutant);
        std::cerr << verdict_text(judgement) << std::endl;
        results.push_back(MutantResult{mutant, std::move(judgement)});
    }
    return results;
}

int run(const Options& options) {
    const EquivalentList equivalents = load_equivalents(options);
    const std::vector<Mutant> candidates = tree_candidates(options.source);
    if (candidates.empty()) {
        throw SetupFailure("no mutant can be made of " +
                           (fs::path(options.source) / kMutatedFolder).string() + "/*.cpp");
    }
    // Checked against all candidates, not the sample; otherwise each entry the sample happened to
    // leave out would be called stale. A stale entry only causes a warning.
    for (const EquivalentEntry& stale : equivalents.stale_entries(candidates)) {
        std::cerr << kProgram << ": stale equivalent entry on line " << stale.line
                  << ", no mutant of the sources has its key: " << stale.key << '\n';
    }
    const std::vector<Mutant> sample = sample_mutants(candidates, options.seed, options.sample);
    // Returns before a workspace exists, so listing copies and builds nothing.
    if (options.list) {
        print_listing(std::cout, sample, equivalents, candidates.size(), options.seed);
        return 0;
    }

    // Declared outside the block below so the results outlive the workspace, which is gone, unless
    // kept, by the time the report is printed.
    std::vector<MutantResult> results;
    {
        // Workspace, runner and judge must be declared in this order: the judge holds references
        // to the other two, and destruction runs in reverse, so the directory is removed last.
        const MutationWorkspace workspace(
            options.source,
            options.work_dir.empty() ? std::nullopt : std::optional<fs::path>(options.work_dir),
            options.keep_work_dir);
        std::cerr << kProgram << ": work directory " << workspace.root().string()
                  << (workspace.kept() ? " (kept)" : "") << std::endl;
        const ChildRunner runner(scrubbed_environment(workspace.home(), workspace.temporary()));
        Judge judge(
            workspace, runner,
            JudgeSettings{
                .cmake = VC_CMAKE_COMMAND, .ctest = VC_CTEST_COMMAND, .jobs = options.jobs});
        // The order matters: the baseline needs the finished build, and its timings set the time
        // limits for the mutants' runs.
        judge.prepare();
        judge.check_baseline();
        results = judge_sample(sample, equivalents, judge);
    }

    print_report(std::cout, results);
    if (!options.report.empty()) {
        vc_testkit::write_file(
            options.report,
            report_json(results, RunFacts{.seed = options.seed, .candidates = candidates.size()})
                    .dump(2) +
                "\n");
    }
    // There is no score when no mutant was judged, for example when all were stillborn or
    // equivalent, and then the threshold cannot fail. The comparison is strict: a score of 80
    // passes --min-score 80, while 79.5 returns 1.
    const auto score = tally_of(results).all_tests_score();
    if (options.min_score && score && *score < *options.min_score) {
        std::cerr << kProgram << ": the all-tests score " << *score << "% is below --min-score "
                  << *options.min_score << "%\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Mutation testing of vesk/src/*.cpp against the suite and all tests",
                 std::string(kProgram)};
    Options options;
    add_options(app, options);
    // A value here means the program ends now with that status; an empty optional means go on.
    if (const std::optional<int> status = vc_testkit::parse_command_line(app, argc, argv)) {
        return *status;
    }

    // Lives outside the try block so the signals stay caught while the stack unwinds and the
    // handlers below run.
    const InterruptionHandlers handlers;
    try {
        const int status = run(options);
        // A signal can arrive after the last check that throws, such as during the report. It
        // still decides the status: SIGINT, 2, gives 130 and SIGTERM, 15, gives 143.
        return received_signal() != 0 ? 128 + received_signal() : status;
    } catch (const Interrupted& interrupted) {
        std::cerr << kProgram << ": " << interrupted.what() << '\n';
        return 128 + interrupted.signal();
    } catch (const std::exception& error) {
        // With a signal noted, another error may be only a consequence of the killed child, so the
        // signal sets the status and the error's text is not printed.
        if (received_signal() != 0) {
            return 128 + received_signal();
        }
        std::cerr << kProgram << ": " << error.what() << '\n';
        return 2;
    }
}

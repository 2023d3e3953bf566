// Runs the benchmarks of the tool, the suite and the runner side by side with
// their yardsticks and prints every ratio with its goal and verdict.
//
// Exit status: 0 when every goal that applies is met (always after --smoke,
// which judges nothing), 1 when a goal is missed, 2 when a benchmark could not
// run, a run did not do what it stands for, or the command line is bad.
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <variant>

#include <CLI/CLI.hpp>

#include <vc_process/environment.hpp>
#include <vc_testkit/command_line.hpp>
#include <vc_testkit/cores.hpp>

#include "accumulation_benchmarks.hpp"
#include "benchmarks.hpp"

namespace {

struct CommandLine {
    vc_bench::Settings settings{.startup_rounds = 1000, .suite_rounds = 31};
    bool judged = true;
    bool runner_only = false;
};

// The command line, or the status to exit with at once (after --help or a bad command line).
std::variant<CommandLine, int> parse(int argc, char** argv) {
    CLI::App app{"Runs the benchmarks side by side with their yardsticks and judges every ratio",
                 "bench_driver"};
    CommandLine line;
    bool smoke = false;
    constexpr std::uint64_t kMostRounds = std::numeric_limits<int>::max();
    CLI::Option* startup = app.add_option("--startup-rounds", line.settings.startup_rounds,
                                          "side-by-side runs of vesk and the empty program")
                               ->check(vc_testkit::whole_number(1, kMostRounds))
                               ->capture_default_str();
    CLI::Option* suite = app.add_option("--suite-rounds", line.settings.suite_rounds,
                                        "side-by-side runs of each suite and its yardstick")
                             ->check(vc_testkit::whole_number(1, kMostRounds))
                             ->capture_default_str();
    app.add_flag("--smoke", smoke,
                 "two rounds each, goals not judged: proves the benchmarks "
                 "still run");
    std::string only;
    app.add_option("--only", only,
                   "runner: only the runner's rows (the empty suites against GoogleTest)")
        ->check(CLI::IsMember({"runner"}));
    if (const std::optional<int> status = vc_testkit::parse_command_line(app, argc, argv)) {
        return *status;
    }
    line.runner_only = only == "runner";
    if (smoke) {
        line.judged = false;
        line.settings.startup_rounds = startup->count() > 0 ? line.settings.startup_rounds : 2;
        line.settings.suite_rounds = suite->count() > 0 ? line.settings.suite_rounds : 2;
    }
    return line;
}

std::string load_average() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    if (!(file >> one >> five >> fifteen)) {
        return "unknown";
    }
    return one + " " + five + " " + fifteen;
}

}  // namespace

int main(int argc, char** argv) {
    std::variant<CommandLine, int> parsed = parse(argc, argv);
    if (const int* status = std::get_if<int>(&parsed)) {
        return *status;
    }
    CommandLine& line = std::get<CommandLine>(parsed);
    line.settings.cores = vc_testkit::usable_cores();

    const vc_bench::Programs programs{
        .vesk = VC_VESK_PATH,
        .suite = SUITE_PATH,
        .empty_program = EMPTY_PROGRAM_PATH,
        .durable_floor = DURABLE_FLOOR_PATH,
        .empty_runner_suite = EMPTY_RUNNER_SUITE_PATH,
        .empty_gtest_suite = EMPTY_GTEST_SUITE_PATH,
    };
    std::cout << "cores: " << line.settings.cores << ", load average: " << load_average()
              << ", start-up rounds: " << line.settings.startup_rounds
              << ", suite rounds: " << line.settings.suite_rounds
              << (line.judged ? "" : " (smoke run: not judged)")
              << "\nmedians of interleaved runs; every ratio is the benchmark's median over its "
                 "yardstick's\n\n"
              << std::flush;

    vc_bench::Report report(line.judged);
    try {
        // The suite reads its reference notice relative to the project root.
        std::filesystem::current_path(VC_SOURCE_DIR);
        vc_bench::Benchmarks benchmarks(programs, line.settings);
        if (line.runner_only) {
            benchmarks.runner(report);
            report.print(std::cout);
            return report.goals_met() ? 0 : 1;
        }
        benchmarks.hook_idle_nothing_changes(report);
        benchmarks.hook_idle_mismatch(report);
        benchmarks.suite(report);
        benchmarks.runner(report);
        benchmarks.peak_memory(report);
        vc_bench::accumulation_benchmarks(
            {.vesk = programs.vesk,
             .durable_floor = programs.durable_floor,
             .hook_environment =
                 vc_process::Environment::inherited().remove_prefixed("VESK_").entries(),
             .rounds = line.settings.startup_rounds,
             .small = !line.judged},
            report);
    } catch (const std::exception& error) {
        report.print(std::cout);
        std::cerr << "bench_driver: " << error.what() << '\n';
        return 2;
    }
    report.print(std::cout);
    return report.goals_met() ? 0 : 1;
}

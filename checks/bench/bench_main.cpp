// Runs the benchmarks of the tool, the suite and the runner side by side with
// their yardsticks and prints every ratio with its goal and verdict.
//
// Exit status: 0 when every goal that applies is met (always after --smoke,
// which judges nothing), 1 when a goal is missed, 2 when a benchmark could not
// run or a run did not do what it stands for.
#include <charconv>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include <vc_process/environment.hpp>
#include <vc_testkit/cores.hpp>

#include "accumulation_benchmarks.hpp"
#include "benchmarks.hpp"

namespace {

constexpr std::string_view kUsage =
    "Usage: bench_driver [--smoke] [--startup-rounds N] [--suite-rounds N]\n"
    "\n"
    "  --startup-rounds N  side-by-side runs of vesk and the empty program (default 1000)\n"
    "  --suite-rounds N    side-by-side runs of each suite and its yardstick (default 31)\n"
    "  --smoke             two rounds each, goals not judged: proves the benchmarks still run\n";

struct CommandLine {
    vc_bench::Settings settings{.startup_rounds = 1000, .suite_rounds = 31};
    bool judged = true;
};

int positive_number(std::string_view option, std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value <= 0) {
        throw std::invalid_argument(std::string(option) + " takes a positive number, got \"" +
                                    std::string(text) + "\"");
    }
    return value;
}

CommandLine parse(int argc, char** argv) {
    CommandLine line;
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        if (argument == "--smoke") {
            line.settings.startup_rounds = 2;
            line.settings.suite_rounds = 2;
            line.judged = false;
        } else if ((argument == "--startup-rounds" || argument == "--suite-rounds") &&
                   index + 1 < argc) {
            const int value = positive_number(argument, argv[++index]);
            (argument == "--startup-rounds" ? line.settings.startup_rounds
                                            : line.settings.suite_rounds) = value;
        } else {
            throw std::invalid_argument("unexpected argument \"" + std::string(argument) + "\"");
        }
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
    CommandLine line;
    try {
        line = parse(argc, argv);
    } catch (const std::invalid_argument& error) {
        std::cerr << "bench_driver: " << error.what() << "\n\n" << kUsage;
        return 2;
    }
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

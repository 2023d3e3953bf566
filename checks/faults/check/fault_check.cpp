// Runs the suite against every variant of vesk and checks that each fault is caught by the
// tests named for it, with their own messages, and that no benign variant is flagged.
//
//   fault_check --suite PATH --workdir DIR --variant NAME=PATH... [--jobs N] [--time-limit SECONDS]
//   fault_check --help

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include <CLI/CLI.hpp>

#include <vc_process/environment.hpp>
#include <vc_testkit/child_run.hpp>
#include <vc_testkit/command_line.hpp>

#include "expectations.hpp"
#include "suite_report.hpp"
#include "verdict.hpp"

namespace vc_faults {
namespace {

// Runs the test suite once for each entry of the expectation table and turns the outcomes into a
// printed table and an exit status. main parses the command line into Options and hands them to
// run, which first has table_problems match the given variants against the table. judge_all then
// shares the entries out to worker threads, and run_and_judge starts the suite, checks how it
// ended, parses its report and has it judged. Each judgement is stored at the index of its
// expectation, and the printing loops rely on that pairing. The workers share Options and only
// read it.
struct Options {
    std::filesystem::path suite;
    std::filesystem::path working_directory;
    // The transparent std::less<> lets the table's string_view names be looked up without building
    // a std::string.
    std::map<std::string, std::filesystem::path, std::less<>> variants;
    // hardware_concurrency may return 0 when the number is unknown; max turns that into 1, so at
    // least one worker can start.
    unsigned jobs = std::max(1U, std::thread::hardware_concurrency());
    std::chrono::seconds time_limit{120};
};

// A type of its own lets main tell an unusable command line (status 2) from other exceptions
// (status 1).
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The options, or the status to exit with at once (after --help or a bad command line).
std::variant<Options, int> parse_options(int argc, char** argv) {
    CLI::App app{
        "Runs the suite against every variant of vesk and checks that each fault is "
        "caught by the tests named for it",
        "fault_check"};
    Options options;
    std::vector<std::string> variants;
    // The option fills a plain number, so the limit is copied out of Options, which keeps 120 as
    // the default, and is put back as seconds after parsing.
    unsigned time_limit = static_cast<unsigned>(options.time_limit.count());
    app.add_option("--suite", options.suite, "the suite's executable")->required();
    app.add_option("--workdir", options.working_directory, "where the suite runs")->required();
    app.add_option("--variant", variants, "a variant's name and its executable")
        ->required()
        ->check(vc_testkit::name_value());
    app.add_option("--jobs", options.jobs, "how many suites run at once")
        ->check(vc_testkit::whole_number(1, 4096))
        ->capture_default_str();
    app.add_option("--time-limit", time_limit, "seconds a suite's run may take")
        ->check(vc_testkit::whole_number(1, 86400))
        ->capture_default_str();
    // A value here means that parsing has already settled the exit status, so the variants are not
    // looked at.
    if (const std::optional<int> status = vc_testkit::parse_command_line(app, argc, argv)) {
        return *status;
    }
    options.time_limit = std::chrono::seconds(time_limit);
    for (const std::string& variant : variants) {
        // The name ends at the first '=', so the path may contain more of them: base=/tmp/a=b
        // gives the name base and the path /tmp/a=b.
        const std::size_t equals = variant.find('=');
        // emplace leaves an existing entry alone and reports false, so a repeated name is refused
        // and does not silently lose one of its two paths.
        if (!options.variants.emplace(variant.substr(0, equals), variant.substr(equals + 1))
                 .second) {
            throw UsageError("variant " + variant.substr(0, equals) + " given twice");
        }
    }
    return options;
}

// Every variant built must have an expectation and every expectation a variant; a fault
// must name at least one test.
std::vector<std::string> table_problems(const Options& options) {
    // Problems are gathered, not thrown one by one, so a single run shows the whole mismatch. With
    // variants a and b given and expectations for b and c, the list says that c has no executable
    // and a has no expectation.
    std::vector<std::string> problems;
    std::set<std::string_view> expected;
    for (const Expectation& expectation : expectations()) {
        expected.insert(expectation.variant);
        if (!options.variants.contains(expectation.variant)) {
            problems.push_back("no executable given for variant " +
                               std::string(expectation.variant));
        }
        // judge needs at least one named failure to call a fault caught, so a fault with an empty
        // list could not succeed. A benign variant may have an empty list.
        if (expectation.kind == VariantKind::fault && expectation.failures.empty()) {
            problems.push_back("fault variant " + std::string(expectation.variant) +
                               " names no failing test");
        }
    }
    for (const auto& [name, path] : options.variants) {
        if (!expected.contains(name)) {
            problems.push_back("no expectation for variant " + name);
        }
    }
    return problems;
}

// Runs the suite with one test thread against the variant: standard input from /dev/null, both
// outputs captured, the runner's own variables (VCTEST_*) removed from its environment so the
// report has its default form. A run past the time limit is killed with its process group.
vc_process::Communication run_suite(const Options& options, std::string_view variant) {
    // The iterator is used without a check because run stops when table_problems finds anything,
    // so by now each variant in the table has a path.
    const std::filesystem::path& vesk = options.variants.find(variant)->second;
    return vc_testkit::run_child(
               vc_process::Command{
                   .executable = options.suite,
                   .arguments = {"--test-threads", "1", "--color", "never"},
                   .environment = vc_process::Environment::inherited()
                                      .remove_prefixed("VCTEST_")
                                      .set("VESK_BIN", vesk.string())
                                      .entries(),
                   .input = vc_process::ChildStream::file("/dev/null"),
                   .output = vc_process::ChildStream::pipe(),
                   .errors = vc_process::ChildStream::pipe(),
                   .working_directory = options.working_directory,
                   // A run that hangs is ended with everything it started.
                   .own_process_group = true,
               },
               options.time_limit)
        .communication;
}

// Goes from the coarsest trouble to the finest: timeout, signal, unexpected status, unreadable
// report, contradictory report. Only a run that gets past all of these reaches judge, so a crashed
// suite is not mistaken for a caught fault.
Judgement run_and_judge(const Options& options, const Expectation& expectation) {
    const vc_process::Communication run = run_suite(options, expectation.variant);
    // This comes before the signal test because a run killed for its time limit can also show a
    // signal, and the note is to name the cause.
    if (run.timed_out) {
        return broken_run("the suite ran past " + std::to_string(options.time_limit.count()) +
                          " s");
    }
    const std::optional<int> exit_code = run.status.exit_code();
    if (!exit_code) {
        return broken_run("the suite died of signal " +
                          std::to_string(run.status.signal().value_or(0)));
    }
    // 0 stands for a run without failures and 101 for one with failed tests, as the comparison
    // further down requires; with another status the report is not even parsed.
    if (*exit_code != 0 && *exit_code != 101) {
        return broken_run("the suite exited " + std::to_string(*exit_code) + ": " +
                          first_line(run.stderr_bytes));
    }
    SuiteReport report;
    try {
        report = parse_pretty_report(run.stdout_bytes);
    } catch (const MalformedReport& error) {
        return broken_run(error.what());
    }
    const bool any_failed = !report.failure_messages.empty();
    // Three signs must agree: a failure message in the report, a summary that is not ok, and
    // status 101. One failure message beside an ok summary makes the first comparison true ==
    // true, so the run is broken. No message, an ok summary and status 0 make both comparisons
    // false, and the run goes on to judge.
    if (any_failed == report.summary_ok || any_failed != (*exit_code == 101)) {
        return broken_run("exit status " + std::to_string(*exit_code) +
                          " and summary disagree with the results");
    }
    return judge(expectation, report);
}

// Runs every variant's suite on a small pool of threads; results keep the table's order.
std::vector<Judgement> judge_all(const Options& options) {
    const std::span<const Expectation> table = expectations();
    // Sized before the threads start, so each worker can write to its own elements without a lock
    // and the vector does not reallocate under them.
    std::vector<Judgement> judgements(table.size());
    // Hands out the table's indexes. The increment is atomic, so no index goes to two workers, and
    // a worker stops once it draws one past the end.
    std::atomic<std::size_t> next{0};
    {
        // The threads live in an inner scope because the jthread destructors join there; the
        // judgements are returned only after the last worker has finished writing.
        std::vector<std::jthread> workers;
        // More threads than entries would find nothing to do: 16 jobs for 5 entries start 5
        // workers.
        const std::size_t count = std::min<std::size_t>(options.jobs, table.size());
        for (std::size_t worker = 0; worker < count; ++worker) {
            workers.emplace_back([&] {
                for (std::size_t index = next++; index < table.size(); index = next++) {
                    // An exception leaving a thread's function would end the whole program through
                    // std::terminate. It becomes a broken run for this entry instead, and the
                    // worker goes on to the next.
                    try {
                        judgements[index] = run_and_judge(options, table[index]);
                    } catch (const std::exception& error) {
                        judgements[index] = broken_run(error.what());
                    }
                }
            });
        }
    }
    return judgements;
}

// The tests' labels, in the order of the legend.
std::string joined_labels(std::vector<std::string_view> tests) {
    if (tests.empty()) {
        return "-";
    }
    // Gives a test's index in the legend, or the legend's length when it has no label, which puts
    // unlabelled tests after the labelled ones.
    const auto position = [](std::string_view test) {
        const std::span<const TestLabel> labels = test_labels();
        return std::find_if(labels.begin(), labels.end(),
                            [&](const TestLabel& entry) { return entry.test == test; }) -
               labels.begin();
    };
    std::sort(tests.begin(), tests.end(), [&](std::string_view left, std::string_view right) {
        return position(left) < position(right);
    });
    std::string text;
    for (const std::string_view test : tests) {
        if (!text.empty()) {
            text += ", ";
        }
        text += label_of(test);
    }
    return text;
}

// One line of the table as finished text. The headings and the rule below them use the same type,
// so one lambda lays out everything.
struct Row {
    std::string variant;
    std::string expected;
    std::string actual;
    std::string verdict;
};

void print_table(const std::vector<Row>& rows) {
    Row widths{"variant", "expected failing", "actual failing", "verdict"};
    // Widths start from the headings, so a column stays wide enough for its title when the cells
    // are shorter.
    std::size_t variant_width = widths.variant.size();
    std::size_t expected_width = widths.expected.size();
    std::size_t actual_width = widths.actual.size();
    for (const Row& row : rows) {
        variant_width = std::max(variant_width, row.variant.size());
        expected_width = std::max(expected_width, row.expected.size());
        actual_width = std::max(actual_width, row.actual.size());
    }
    const auto print_row = [&](const Row& row) {
        // Each cell but the last is padded to its column's width plus two spaces. If the widest
        // variant has 10 characters, the heading variant (7) is followed by 10 - 7 + 2 = 5 spaces.
        // The subtraction cannot go below zero because the widths are maxima over headings and
        // rows.
        std::cout << row.variant << std::string(variant_width - row.variant.size() + 2, ' ')
                  << row.expected << std::string(expected_width - row.expected.size() + 2, ' ')
                  << row.actual << std::string(actual_width - row.actual.size() + 2, ' ')
                  << row.verdict << '\n';
    };
    print_row(widths);
    print_row(Row{std::string(variant_width, '-'), std::string(expected_width, '-'),
                  std::string(actual_width, '-'), std::string(widths.verdict.size(), '-')});
    for (const Row& row : rows) {
        print_row(row);
    }
}

// Returns 0 when every fault is caught and every benign variant passes, 1 when a judgement falls
// short, and 2 when the variants and the table do not match, in which case no suite is started.
int run(const Options& options) {
    if (const std::vector<std::string> problems = table_problems(options); !problems.empty()) {
        for (const std::string& problem : problems) {
            std::cerr << "fault_check: " << problem << '\n';
        }
        return 2;
    }
    const auto started = std::chrono::steady_clock::now();
    const std::vector<Judgement> judgements = judge_all(options);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;

    std::cout << "tests:\n";
    for (const TestLabel& entry : test_labels()) {
        std::cout << "  " << entry.label << " = " << entry.test << '\n';
    }
    std::cout << '\n';

    const std::span<const Expectation> table = expectations();
    std::vector<Row> rows;
    std::size_t faults = 0;
    std::size_t caught = 0;
    std::size_t benign = 0;
    std::size_t benign_passed = 0;
    bool broken = false;
    for (std::size_t index = 0; index < table.size(); ++index) {
        const Expectation& expectation = table[index];
        const Judgement& judgement = judgements[index];
        std::vector<std::string_view> expected_tests;
        for (const ExpectedFailure& failure : expectation.failures) {
            expected_tests.push_back(failure.test);
        }
        // These are views into the judgement's own strings; they stay valid because judgements
        // lives until run returns.
        const std::vector<std::string_view> actual_tests(judgement.failed_tests.begin(),
                                                         judgement.failed_tests.end());
        rows.push_back(Row{std::string(expectation.variant), joined_labels(expected_tests),
                           joined_labels(actual_tests),
                           std::string(verdict_text(judgement.verdict))});
        broken = broken || judgement.verdict == Verdict::broken;
        if (expectation.kind == VariantKind::fault) {
            ++faults;
            // Only a full catch counts: a fault partly caught, or caught with the wrong message,
            // leaves this number behind faults and so leads to status 1.
            if (judgement.verdict == Verdict::caught) {
                ++caught;
            }
        } else {
            ++benign;
            if (judgement.verdict == Verdict::passed) {
                ++benign_passed;
            }
        }
    }
    print_table(rows);

    bool any_notes = false;
    for (std::size_t index = 0; index < table.size(); ++index) {
        if (judgements[index].notes.empty()) {
            continue;
        }
        if (!any_notes) {
            std::cout << "\nfindings:\n";
        }
        any_notes = true;
        for (const std::string& note : judgements[index].notes) {
            std::cout << "  " << table[index].variant << ": " << note << '\n';
        }
    }

    bool any_information = false;
    for (std::size_t index = 0; index < table.size(); ++index) {
        // These entries touch neither the counts nor the status: a fault caught by more tests than
        // named still counts as caught.
        for (const std::string& test : judgements[index].also_caught_by) {
            if (!any_information) {
                std::cout << "\nalso caught by tests not named for the fault (information):\n";
            }
            any_information = true;
            std::cout << "  " << table[index].variant << ": " << test << '\n';
        }
    }

    std::cout << "\nfault check finished in " << took.count() << " s with " << options.jobs
              << " jobs\n";
    std::cout << caught << " of " << faults << " faults caught, " << benign_passed << " of "
              << benign << " benign variants passed\n";
    // The conditional binds more loosely than &&, so the whole chain picks the status. With 7 of 8
    // faults caught the result is 1, however the benign variants did.
    return caught == faults && benign_passed == benign && !broken ? 0 : 1;
}

}  // namespace
}  // namespace vc_faults

int main(int argc, char** argv) {
    // UsageError is itself a std::exception, so its handler must stand first; otherwise the
    // general one would take it and return 1 in place of 2.
    try {
        const std::variant<vc_faults::Options, int> options = vc_faults::parse_options(argc, argv);
        if (const int* status = std::get_if<int>(&options)) {
            return *status;
        }
        return vc_faults::run(std::get<vc_faults::Options>(options));
    } catch (const vc_faults::UsageError& error) {
        std::cerr << "fault_check: " << error.what() << '\n';
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "fault_check: " << error.what() << '\n';
        return 1;
    }
}

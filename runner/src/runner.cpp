#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <unistd.h>

#include <vctest/runner.hpp>

#include "capture/output_capture.hpp"
#include "cli/command_line.hpp"
#include "cli/environment.hpp"
#include "cli/options.hpp"
#include "cli/test_protocol.hpp"
#include "execution/interrupts.hpp"
#include "execution/live_sandboxes.hpp"
#include "execution/process_launcher.hpp"
#include "execution/running_tests.hpp"
#include "execution/schedule.hpp"
#include "execution/start_order.hpp"
#include "execution/test_process_entry.hpp"
#include "execution/worker_pool.hpp"
#include "reports/list_output.hpp"
#include "reports/reporter_group.hpp"
#include "selection/selection.hpp"

namespace vctest {
namespace {

std::string describe_write_error(int error) {
    return error != 0 ? std::system_category().message(error)
                      : std::string("failed to write to standard output");
}

// Flushes `out`; a failed write anywhere before makes the listing or report fail.
std::optional<std::string> flush_error(std::ostream& out) {
    // Cleared first so that an old errno is not blamed. When the stream had already failed,
    // flush() does nothing, errno stays 0 and the general message is used.
    errno = 0;
    out.flush();
    if (out) {
        return std::nullopt;
    }
    return describe_write_error(errno);
}

int io_error(const std::string& error) {
    std::cerr << "error: io error when listing tests: " << error << '\n';
    return kExitFailure;
}

// After an interrupt, once the report is out and every test that could be
// waited for has ended: the sandboxes of the tests left behind are removed
// and the run ends by the signal that interrupted it.
void end_if_interrupted() {
    if (const std::optional<int> signal = interrupt_signal()) {
        std::cout.flush();
        write_kept_names(std::cerr);
        std::cerr.flush();
        remove_live_sandboxes();
        end_by_signal(*signal);
    }
}

SelectionRules selection_rules(const RunOptions& options, const EnvironmentLookup& environment) {
    SelectionRules rules;
    rules.filters = options.filters;
    rules.skip = options.skip;
    rules.exact = options.exact;
    rules.ignored = options.ignored;
    rules.exclude_expected_failures = options.exclude_should_panic;
    rules.benchmarks_only = options.benchmarks_only;
    // The seed and the partition are worked out from the options and the environment together; the
    // other rules come from the options alone.
    rules.shuffle_seed = shuffle_seed(options, environment);
    rules.partition = partition(options, environment);
    return rules;
}

int run_tests(const RunOptions& options, const EnvironmentLookup& environment, Registry registry,
              std::string_view program) {
    const SelectionRules rules = selection_rules(options, environment);
    touch_shard_status_file(environment);
    const std::vector<SelectedTest> selected = select_tests(registry, rules);

    if (options.list) {
        write_list(std::cout, selected, options.format);
        if (const auto error = flush_error(std::cout)) {
            return io_error(*error);
        }
        return 0;
    }

    ExecutionSettings execution;
    const std::size_t threads_asked = thread_count(options, environment);
    // Never more workers, queue slots or child processes than tests to run.
    const auto runnable = static_cast<std::size_t>(std::count_if(
        selected.begin(), selected.end(), [](const SelectedTest& test) { return !test.ignored; }));
    execution.threads = std::clamp<std::size_t>(runnable, 1, threads_asked);
    const bool capture = capture_enabled(options, environment);
    execution.capture = capture;
    execution.fail_fast = options.fail_fast;
    const bool timing = options.report_time || options.ensure_time;
    const TimeLimits limits = timing ? time_limits(environment) : TimeLimits{};
    if (options.ensure_time) {
        execution.ensure_time = limits;
    }

    ReportStyle style;
    style.colour = colour_enabled(options.colour, capture,
                                  terminal_facts(environment, isatty(STDOUT_FILENO) == 1));
    style.show_output = options.show_output;
    style.show_time = timing;
    style.one_at_a_time = threads_asked == 1;

    std::ofstream logfile;
    if (options.logfile) {
        logfile.open(*options.logfile, std::ios::out | std::ios::trunc | std::ios::binary);
        if (!logfile) {
            throw UsageError("cannot open log file '" + *options.logfile +
                             "': " + std::system_category().message(errno));
        }
    }
    std::ofstream xml_output;
    if (const auto path = xml_output_file(environment)) {
        xml_output.open(*path, std::ios::out | std::ios::trunc | std::ios::binary);
        if (!xml_output) {
            throw UsageError("cannot open XML_OUTPUT_FILE '" + path->string() +
                             "': " + std::system_category().message(errno));
        }
    }
    ReporterGroup reporters =
        make_reporters(std::cout, options.format, style, options.logfile ? &logfile : nullptr,
                       xml_output.is_open() ? &xml_output : nullptr);

    RunTally tally;
    {
        // --force-run-in-process means what it says, whatever else is asked.
        const bool process_per_test = options.process_per_test && !options.force_run_in_process;
        // Child processes capture at the descriptor level, tests in this
        // process through the streams; the streams are restored only after
        // the workers have stopped.
        std::optional<CapturingStreams> capturing;
        if (capture && !process_per_test) {
            capturing.emplace();
        }
        if (!process_per_test) {
            install_exit_guards();
        }
        std::unique_ptr<TestLauncher> launcher;
        if (process_per_test) {
            launcher = std::make_unique<ProcessLauncher>(std::string(program), capture,
                                                         options.test_timeout);
        } else {
            launcher =
                std::make_unique<WorkerPool>(capture, execution.threads, execution.fail_fast);
        }
        StartOrder start_order(execution.fail_fast);
        const InterruptWatch interrupts([&launcher, &start_order] {
            start_order.interrupt();
            launcher->wake();
        });
        // A body on this thread that outlasts the interrupt's grace: the run
        // ends from the watchdog, as it does below after tests left behind.
        execution.end_abandoned = [&](RunTally abandoned) {
            abandoned.filtered_out = registry.size() - selected.size();
            reporters.run_finished(abandoned);
            logfile.flush();
            xml_output.flush();
            end_if_interrupted();
        };
        RunStart start{selected.size(), rules.shuffle_seed};
        for (const SelectedTest& test : selected) {
            start.tests.push_back(test.test);
        }
        reporters.run_started(start);
        tally = execute_tests(selected, execution, *launcher, reporters);
        tally.filtered_out = registry.size() - selected.size();
        if (!tally.interrupted_by && tally.interrupted > 0) {
            // --fail-fast cut tests short: the rest never started.
            tally.not_started =
                selected.size() - tally.passed - tally.failed - tally.ignored - tally.interrupted;
        }
        reporters.run_finished(tally);
        if (tally.abandoned) {
            // Threads still run tests that cannot be stopped: nothing that
            // would wait for them (the pool, the capture) may be torn down.
            logfile.flush();
            xml_output.flush();
            end_if_interrupted();
        }
    }
    if (const auto error = reporters.write_error()) {
        return io_error(describe_write_error(*error));
    }
    if (const auto error = reporters.log_write_error()) {
        std::cout.flush();
        std::cerr << "error: cannot write log file '" << *options.logfile << "': "
                  << (*error != 0 ? std::system_category().message(*error)
                                  : std::string("the write failed"))
                  << '\n';
        return kExitFailure;
    }
    if (xml_output.is_open() && !xml_output.flush()) {
        std::cerr << "error: cannot write XML_OUTPUT_FILE: "
                  << std::system_category().message(errno) << '\n';
        return kExitFailure;
    }
    if (const auto error = flush_error(std::cout)) {
        return io_error(*error);
    }
    return tally.failed == 0 ? 0 : kExitFailure;
}

}  // namespace

int run_main(int argc, const char* const* argv, Registry registry, std::string_view suite_help) {
    if (const std::optional<int> status = run_requested_child_test(registry)) {
        return *status;
    }

    const std::string_view program = argc > 0 && argv[0] != nullptr ? argv[0] : "...";
    std::vector<std::string_view> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.emplace_back(argv[i]);
    }

    const EnvironmentLookup environment = process_environment();
    // One rule for every write: a reader that has gone makes it fail, and the
    // runner ends with the io error, not by SIGPIPE.
    const BrokenPipeIgnored broken_pipe_ignored;
    try {
        const auto parsed = parse_options(arguments, experimental_mode(environment));
        if (std::holds_alternative<HelpRequested>(parsed)) {
            errno = 0;
            std::cout << help_text(program) << suite_help;
            // The help outgrows the stream's buffer: a write may already have failed.
            const int failed_write = std::cout ? 0 : errno;
            if (const auto error = flush_error(std::cout)) {
                return io_error(failed_write != 0 ? describe_write_error(failed_write) : *error);
            }
            return 0;
        }
        const RunOptions& options = std::get<RunOptions>(parsed);
        if (options.logfile) {
            std::cout << "warning: `--logfile` is deprecated" << std::flush;
        }
        const int status = run_tests(options, environment, registry, program);
        end_if_interrupted();
        return status;
    } catch (const std::exception& error) {
        // UsageError above all; also a worker thread that cannot start.
        std::cout.flush();
        std::cerr << "error: " << error.what() << '\n';
        return kExitFailure;
    }
}

}  // namespace vctest

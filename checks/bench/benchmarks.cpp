/*
 * Times the vesk tool, its test suite and the test runner against yardstick programs and turns the
 * results into report figures with goals. Each timing benchmark registers callables with an
 * InterleavedRuns, runs them for the configured number of rounds and compares medians, so one slow
 * round does not decide a figure. Many callables refer to locals of the benchmark, so they must
 * run before it returns. The hook-idle and suite benchmarks also raise two peak-memory members as
 * they go; peak_memory just reads them, so it has to be called after those.
 */
#include "benchmarks.hpp"

#include <algorithm>
#include <memory>
#include <optional>

#include <vc_process/environment.hpp>

#include "hook_sandbox.hpp"
#include "interleaved_runs.hpp"
#include "timed_run.hpp"

namespace vc_bench {
namespace {

// The suite runs the tool this many times: once per test, twice in the test
// of the malformed sentinel.
constexpr int kToolRunsPerSuite = 17;
// The tests of each of the two empty suites.
constexpr double kEmptyTests = 10000;
// Process-per-test is judged on a machine of this many cores or more.
constexpr unsigned kCoresForSpeedup = 15;

// Takes over the subject's environment and standard input, so the two runs differ in program and
// arguments but not in what else start-up has to set up.
Invocation empty_program_like(const Invocation& subject,
                              const std::filesystem::path& empty_program) {
    return Invocation{empty_program, {}, subject.environment, subject.standard_input};
}

}  // namespace

// Both environments are computed once, here, and reused by the later runs. The hook's loses every
// VESK_ variable, because HookSandbox::hook_idle adds its own set; the suite's loses just the
// prefixes named below and keeps other VESK_ variables.
Benchmarks::Benchmarks(Programs programs, Settings settings)
    : programs_(std::move(programs)),
      settings_(settings),
      // The suite keeps the VESK_ variables of its own environment from the tool.
      hook_environment_(vc_process::Environment::inherited().remove_prefixed("VESK_").entries()),
      // The suite judges the tool of this build, with the runner's defaults.
      suite_environment_(vc_process::Environment::inherited()
                             .remove_prefixed("VESK_BIN")
                             .remove_prefixed("VCTEST_")
                             .remove_prefixed("GTEST_")
                             .entries()) {}

// One sandbox serves all rounds, since a run on this path is meant to leave it as it was. That is
// also why a single check after the last round is enough.
void Benchmarks::hook_idle_nothing_changes(Report& report) {
    const HookSandbox sandbox(HookSandbox::kCurrentVersion);
    const Invocation hook = sandbox.hook_idle(programs_.vesk, hook_environment_);
    const Invocation empty = empty_program_like(hook, programs_.empty_program);

    InterleavedRuns runs;
    const auto empty_index =
        runs.add([&] { return run_expecting_success(empty, "the empty program").wall_time; });
    const auto hook_index = runs.add([&] {
        const RunOutcome outcome = run_expecting_success(hook, "vesk hook-idle");
        tool_peak_kib_ = std::max(tool_peak_kib_, outcome.peak_rss_kib);
        return outcome.wall_time;
    });
    runs.run(settings_.startup_rounds);
    sandbox.require_untouched();

    report.add(ratio_figure("hook-idle, nothing changes", runs.samples(hook_index).median_ms(),
                            "empty static program", runs.samples(empty_index).median_ms(),
                            Goal::at_most(1.3)));
}

// Only the wall time of the child process becomes a sample, so laying out, flushing and checking a
// sandbox inside the callable costs the figure nothing.
void Benchmarks::hook_idle_mismatch(Report& report) {
    InterleavedRuns runs;
    // Each run in a fresh home: a first turn creates the spool.
    const auto floor_index = runs.add([&] {
        const HookSandbox sandbox("1.10.9");
        const RunOutcome outcome =
            run_expecting_success(sandbox.durable_floor(programs_.durable_floor, hook_environment_),
                                  "the durable floor program");
        // The floor program must pass the same check as the tool, which shows that both reached
        // the same end state. Its hard-coded sentinel text therefore has to stay byte for byte
        // what vc_testkit::sentinel_text gives for the current version.
        sandbox.require_emitted();
        return outcome.wall_time;
    });
    const auto hook_index = runs.add([&] {
        const HookSandbox sandbox("1.10.9");
        const RunOutcome outcome = run_expecting_success(
            sandbox.hook_idle(programs_.vesk, hook_environment_), "vesk hook-idle");
        sandbox.require_emitted();
        tool_peak_kib_ = std::max(tool_peak_kib_, outcome.peak_rss_kib);
        return outcome.wall_time;
    });
    runs.run(settings_.startup_rounds);

    report.add(ratio_figure("hook-idle, mismatch, fresh home (emits)",
                            runs.samples(hook_index).median_ms(),
                            "durable floor program, fresh home",
                            runs.samples(floor_index).median_ms(), Goal::at_most(1.15)));
}

// Asks the runner itself by combining the option with --list. This uses run_timed rather than
// run_expecting_success because a failing exit is an answer here, not an error.
bool Benchmarks::suite_has_process_per_test() const {
    const Invocation probe{programs_.suite, {"--process-per-test", "--list"}, suite_environment_};
    return run_timed(probe).exited_zero();
}

void Benchmarks::suite(Report& report) {
    const std::string cores = std::to_string(settings_.cores);
    const bool process_per_test = suite_has_process_per_test();

    InterleavedRuns runs;
    // The yardstick for the suite: the tool runs a suite needs, made one after another with no
    // test code around them. If one run takes 2 ms, the sample is about 34 ms.
    const auto tool_runs_index = runs.add([&] {
        // The sandboxes are all built before the clock starts and checked after it stops. They are
        // held until then because each hook refers to paths inside its own home.
        std::vector<std::unique_ptr<HookSandbox>> sandboxes;
        std::vector<Invocation> hooks;
        for (int run = 0; run < kToolRunsPerSuite; ++run) {
            sandboxes.push_back(std::make_unique<HookSandbox>("1.10.9"));
            hooks.push_back(sandboxes.back()->hook_idle(programs_.vesk, hook_environment_));
        }
        const auto started = std::chrono::steady_clock::now();
        for (const Invocation& hook : hooks) {
            run_expecting_success(hook, "vesk hook-idle");
        }
        const auto elapsed = std::chrono::steady_clock::now() - started;
        for (const auto& sandbox : sandboxes) {
            sandbox->require_emitted();
        }
        // The standard leaves the tick of steady_clock open, so the cast gives the sample a fixed
        // unit.
        return std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed);
    });
    const auto suite_run = [&](std::vector<std::string> arguments) {
        // The returned callable owns its Invocation, because the arguments are gone by the time
        // runs.run calls it.
        return [this, invocation =
                          Invocation{programs_.suite, std::move(arguments), suite_environment_}] {
            const RunOutcome outcome = run_expecting_success(invocation, "the suite");
            suite_peak_kib_ = std::max(suite_peak_kib_, outcome.peak_rss_kib);
            return outcome.wall_time;
        };
    };
    const auto serial_index = runs.add(suite_run({"--test-threads", "1"}));
    const auto threads_index = runs.add(suite_run({"--test-threads", cores}));
    // Stays empty when the runner lacks the option. Registering the run anyway would make it fail
    // and end the whole benchmark.
    std::optional<std::size_t> process_per_test_index;
    if (process_per_test) {
        process_per_test_index =
            runs.add(suite_run({"--process-per-test", "--test-threads", cores}));
    }
    runs.run(settings_.suite_rounds);

    const double tool_runs_ms = runs.samples(tool_runs_index).median_ms();
    const double serial_ms = runs.samples(serial_index).median_ms();
    const std::string yardstick = std::to_string(kToolRunsPerSuite) + " hook-idle mismatch runs";
    report.add(ratio_figure("suite, 1 thread in process", serial_ms, yardstick, tool_runs_ms,
                            Goal::at_most(1.15)));
    report.add(ratio_figure("suite, " + cores + " threads in process",
                            runs.samples(threads_index).median_ms(), yardstick, tool_runs_ms,
                            Goal::at_most(1.3)));

    const std::string process_what = "suite, process per test, " + cores + " threads";
    const std::string speedup_what = "process per test: speed-up over 1 thread";
    // The report keeps the same two rows without a value, and the speed-up goal carries the
    // reason, so the gap is visible instead of the rows vanishing.
    if (!process_per_test_index) {
        const std::string missing = "the runner has no --process-per-test";
        report.add(Figure{process_what, "-", yardstick, std::nullopt, "x", Goal::none()});
        report.add(Figure{speedup_what, "-", "suite, 1 thread", std::nullopt, "x",
                          Goal{Goal::Kind::at_least, 2.5, missing}});
        return;
    }
    const double process_ms = runs.samples(*process_per_test_index).median_ms();
    report.add(ratio_figure(process_what, process_ms, yardstick, tool_runs_ms, Goal::none()));
    // The figure is still reported on a smaller machine, with the goal marked as not applicable.
    // With 8 cores the reason reads "needs 15 cores, this machine has 8".
    Goal speedup = Goal::at_least(2.5);
    if (settings_.cores < kCoresForSpeedup) {
        speedup.not_applicable_because =
            "needs " + std::to_string(kCoresForSpeedup) + " cores, this machine has " + cores;
    }
    // Here the serial time is divided by the parallel one, so larger is better: 500 ms against 200
    // ms gives 2.5, which just meets the goal.
    report.add(Figure{speedup_what, milliseconds(process_ms),
                      "suite, 1 thread " + milliseconds(serial_ms), serial_ms / process_ms, "x",
                      speedup});
}

void Benchmarks::runner(Report& report) {
    const std::vector<std::string> environment = suite_environment_;
    const Invocation runner_list{programs_.empty_runner_suite, {"--list"}, environment};
    const Invocation gtest_list{programs_.empty_gtest_suite, {"--gtest_list_tests"}, environment};
    const Invocation runner_run{programs_.empty_runner_suite, {}, environment};
    const Invocation gtest_run{programs_.empty_gtest_suite, {}, environment};
    const Invocation runner_one_thread_run{
        programs_.empty_runner_suite, {"--test-threads", "1"}, environment};

    InterleavedRuns runs;
    // The callable keeps a reference to the invocation, so pass a named local that lives until
    // runs.run returns. A temporary would compile and then dangle.
    const auto measure = [&](const Invocation& invocation, const char* what) {
        return runs.add(
            [&invocation, what] { return run_expecting_success(invocation, what).wall_time; });
    };
    const auto runner_list_index = measure(runner_list, "the runner listing 10,000 empty tests");
    const auto gtest_list_index = measure(gtest_list, "GoogleTest listing 10,000 empty tests");
    const auto runner_run_index = measure(runner_run, "the runner running 10,000 empty tests");
    const auto gtest_run_index = measure(gtest_run, "GoogleTest running 10,000 empty tests");
    const auto runner_one_thread_index =
        measure(runner_one_thread_run, "the runner running 10,000 empty tests on one thread");
    runs.run(settings_.suite_rounds);

    report.add(ratio_figure("runner, --list of 10,000 empty tests",
                            runs.samples(runner_list_index).median_ms(),
                            "GoogleTest --gtest_list_tests",
                            runs.samples(gtest_list_index).median_ms(), Goal::at_most(0.5)));
    // A run's time beyond the listing's is what running the tests costs: the
    // start-up and the registry are in both.
    const auto per_test_us = [&runs](std::size_t run_index, std::size_t list_index) {
        // The factor 1000 turns milliseconds into microseconds. A run of 30 ms and a listing of 10
        // ms leave 20 ms, which is 2 us for each of the 10,000 tests.
        return (runs.samples(run_index).median_ms() - runs.samples(list_index).median_ms()) *
               1000.0 / kEmptyTests;
    };
    const double runner_us = per_test_us(runner_run_index, runner_list_index);
    const double gtest_us = per_test_us(gtest_run_index, gtest_list_index);
    report.add(Figure{"runner, per test of a run of 10,000 empty tests (run less --list)",
                      fixed(runner_us, 2, " us"), "GoogleTest " + fixed(gtest_us, 2, " us"),
                      runner_us / gtest_us, "x", Goal::at_most(1.0)});
    // GoogleTest runs its tests one after another on one thread, so this compares like with like
    // and the goal is tighter than for the default run. The listing subtracted is the same one as
    // above.
    const double one_thread_us = per_test_us(runner_one_thread_index, runner_list_index);
    report.add(Figure{"runner, per test of the same run with --test-threads 1",
                      fixed(one_thread_us, 2, " us"), "GoogleTest " + fixed(gtest_us, 2, " us"),
                      one_thread_us / gtest_us, "x", Goal::at_most(0.75)});
}

// Both peaks are zero until the benchmarks that measure them have run. They are kept in KiB and
// shown in MiB, so 5120 becomes 5.0.
void Benchmarks::peak_memory(Report& report) const {
    const auto mebibytes = [](long kib) { return static_cast<double>(kib) / 1024.0; };
    report.add(Figure{"peak memory of vesk hook-idle (max RSS)",
                      fixed(mebibytes(tool_peak_kib_), 1, " MiB"), "", mebibytes(tool_peak_kib_),
                      " MiB", Goal::below(8)});
    report.add(Figure{"peak memory of the suite (max RSS)",
                      fixed(mebibytes(suite_peak_kib_), 1, " MiB"), "", mebibytes(suite_peak_kib_),
                      " MiB", Goal::below(32)});
}

}  // namespace vc_bench

/*
 * Measures `vesk hook-idle` in homes with many perches, long spools and a long changelog. Each
 * benchmark builds its AccumulatedHome objects, runs the program in them and adds figures to the
 * shared Report. The two timing benchmarks register closures with InterleavedRuns and compare
 * medians, while the memory benchmark loops by itself and keeps the highest peak. Every turn also
 * checks the sentinel it leaves, and a run that fails or leaves the wrong state throws instead of
 * yielding a figure.
 */
#include "accumulation_benchmarks.hpp"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "accumulation_sandbox.hpp"
#include "interleaved_runs.hpp"

namespace vc_bench {
namespace {

// spool_rows() looks for this version as a literal in the notice, and AccumulatedHome::hook_idle()
// sets the current one as a literal, so a change here has to reach both.
constexpr std::string_view kOldVersion = "1.10.9";
constexpr std::string_view kCurrentVersion = "1.10.10";

// "1,000,000".
std::string grouped(std::size_t number) {
    const std::string digits = std::to_string(number);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever a multiple of three digits remains: for 10000 that is before
        // index 2, as 5 - 2 = 3, giving "10,000". The test for i > 0 keeps 100000 from starting
        // with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            text += ',';
        }
        text += digits[i];
    }
    return text;
}

// One mismatch turn of `program` in `home`: the old version recorded afresh and flushed
// first, the new one required afterwards.
InterleavedRuns::Measurement mismatch_turn(const AccumulatedHome& home, Invocation invocation,
                                           std::string what) {
    // The home is captured by reference and must outlive the runs; the invocation and the label
    // are moved into the closure. Only the program's own wall time is returned, so recording the
    // version and checking the sentinel stay out of the sample.
    return [&home, invocation = std::move(invocation), what = std::move(what)] {
        home.record(kOldVersion);
        const RunOutcome outcome = run_expecting_success(invocation, what);
        home.require_sentinel(kCurrentVersion, what);
        return outcome.wall_time;
    };
}

void perches(const AccumulationSettings& settings, Report& report) {
    const std::size_t many = settings.small ? 1000 : 10000;
    // Both homes are declared before `runs`, whose closures refer to them.
    const AccumulatedHome one({.perches = 1, .recorded_version = std::string(kCurrentVersion)});
    const AccumulatedHome crowded(
        {.perches = many, .recorded_version = std::string(kCurrentVersion)});

    InterleavedRuns runs;
    const auto quiet_turn = [&settings](const AccumulatedHome& home) {
        // Nothing is reset between these turns: the home already records the current version, and
        // each turn verifies that it still does and that no spool has appeared.
        return [&home, invocation = home.hook_idle(settings.vesk, settings.hook_environment)] {
            const RunOutcome outcome = run_expecting_success(invocation, "vesk hook-idle");
            home.require_sentinel(kCurrentVersion, "a no-change turn");
            if (home.has_spool()) {
                throw std::runtime_error("a no-change turn created " + home.spool().string());
            }
            return outcome.wall_time;
        };
    };
    const auto one_index = runs.add(quiet_turn(one));
    const auto crowded_index = runs.add(quiet_turn(crowded));
    runs.run(settings.rounds);
    report.add(ratio_figure("hook-idle, nothing changes, " + grouped(many) + " perches",
                            runs.samples(crowded_index).median_ms(), "1 perch",
                            runs.samples(one_index).median_ms(), Goal::at_most(1.3)));
}

void spool_rows(const AccumulationSettings& settings, Report& report) {
    const std::vector<std::size_t> sizes =
        settings.small ? std::vector<std::size_t>{10, 1000}
                       : std::vector<std::size_t>{10, 1000, 100000, 1000000};
    // Held by pointer because the closures keep references to the homes: when the vector grows it
    // moves the pointers, and the homes stay where they are.
    std::vector<std::unique_ptr<AccumulatedHome>> homes;
    InterleavedRuns runs;
    std::vector<std::pair<std::size_t, std::size_t>> indexes;  // tool, floor
    for (const std::size_t rows : sizes) {
        homes.push_back(std::make_unique<AccumulatedHome>(AccumulatedHome::Layout{
            .spool_rows = rows, .recorded_version = std::string(kOldVersion)}));
        const AccumulatedHome& home = *homes.back();
        // The order in which the two add() calls are evaluated is unspecified, but each returned
        // index still lands in its own half of the pair.
        indexes.emplace_back(
            runs.add(mismatch_turn(home, home.hook_idle(settings.vesk, settings.hook_environment),
                                   "vesk hook-idle")),
            runs.add(mismatch_turn(
                home, home.durable_floor(settings.durable_floor, settings.hook_environment),
                "the durable floor program")));
    }
    // The first, unrecorded round also brings each spool's schema up to date.
    runs.run(std::max(settings.rounds / 10, 2));
    // A correct sentinel alone does not show that a notice was queued, so the newest one in each
    // spool is checked before its figure is reported.
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        if (homes[i]->newest_notice().find("<old>1.10.9</old>") == std::string::npos) {
            throw std::runtime_error("the tool's newest notice in " + homes[i]->spool().string() +
                                     " is not for 1.10.9");
        }
        report.add(ratio_figure("hook-idle, mismatch, " + grouped(sizes[i]) + "-row spool",
                                runs.samples(indexes[i].first).median_ms(),
                                "durable floor program, same spool",
                                runs.samples(indexes[i].second).median_ms(), Goal::at_most(1.15)));
    }
    // Compares the largest spool with the smallest, which relies on `sizes` being ascending and
    // starting with 10, as the label says.
    report.add(ratio_figure("hook-idle, mismatch, " + grouped(sizes.back()) + "-row spool",
                            runs.samples(indexes.back().first).median_ms(), "10-row spool",
                            runs.samples(indexes.front().first).median_ms(), Goal::at_most(1.2)));
}

void long_changelog(const AccumulationSettings& settings, Report& report) {
    constexpr std::size_t kReleases = 100000;
    // Every release lies between the recorded version and the current one.
    const AccumulatedHome home(
        {.spool_rows = 10, .releases = kReleases, .recorded_version = "1.0.0"});
    const Invocation hook = home.hook_idle(settings.vesk, settings.hook_environment);
    long peak_kib = 0;
    const int runs = settings.small ? 2 : 10;
    for (int run = 0; run < runs; ++run) {
        // The previous run left the current version in the sentinel, so without this reset later
        // runs would have no mismatch to handle.
        home.record("1.0.0");
        peak_kib = std::max(peak_kib, run_expecting_success(hook, "vesk hook-idle").peak_rss_kib);
        home.require_sentinel(kCurrentVersion, "a mismatch turn");
    }
    // The changelog holds 1.10.10 and 1.9.99998 down to 1.9.0, which is 1 + 99,999 = 100,000
    // releases, all newer than 1.0.0. The full count shows that the measured peak covers the whole
    // file.
    const std::string steps = "<step_count>" + std::to_string(kReleases) + "</step_count>";
    if (home.newest_notice().find(steps) == std::string::npos) {
        throw std::runtime_error("the notice over a changelog of " + grouped(kReleases) +
                                 " releases does not count them all");
    }
    const double mebibytes = static_cast<double>(peak_kib) / 1024.0;
    report.add(Figure{"peak memory of hook-idle, " + grouped(kReleases) + "-release changelog",
                      fixed(mebibytes, 1, " MiB"), "", mebibytes, " MiB", Goal::below(8)});
}

}  // namespace

void accumulation_benchmarks(const AccumulationSettings& settings, Report& report) {
    // First, while the driver is small: the tool's peak includes the driver's at the spawn.
    long_changelog(settings, report);
    perches(settings, report);
    spool_rows(settings, report);
}

}  // namespace vc_bench

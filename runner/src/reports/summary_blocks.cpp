/*
 * Gathers the results worth repeating and prints them with the closing counts. The reporters call
 * record for each finished test and write once at the end; record has already decoded the output,
 * so write only formats it.
 */
#include "reports/summary_blocks.hpp"

#include <algorithm>

#include <vctest/text.hpp>

#include "execution/interrupts.hpp"
#include "kernel/console_colour.hpp"
#include "reports/time_format.hpp"

namespace vctest {

std::string interrupt_line(const RunTally& tally) {
    // Zero takes the plural: 0 gives "0 tests", 1 gives "1 test". The fallback to 0 is not used by
    // write, which calls this only with a signal set.
    return "run interrupted by " + signal_name(tally.interrupted_by.value_or(0)) + ": " +
           std::to_string(tally.interrupted) + (tally.interrupted == 1 ? " test" : " tests") +
           " cut short, " + std::to_string(tally.not_started) + " never started";
}

std::string fail_fast_line(const RunTally& tally) {
    return "run stopped by --fail-fast after a failure: " + std::to_string(tally.interrupted) +
           (tally.interrupted == 1 ? " test" : " tests") + " cut short, " +
           std::to_string(tally.not_started) + " never started";
}

// Ignored and interrupted results match neither branch and show up only in the tally's counts.
void SummaryBlocks::record(const TestResult& result) {
    if (result.outcome == TestOutcome::ok) {
        if (style_.show_output) {
            successes_.push_back(
                Entry{std::string(result.test->name), decode_utf8_lossy(result.captured_output)});
        }
    } else if (is_failure(result.outcome)) {
        std::string shown = decode_utf8_lossy(result.captured_output);
        if (result.outcome == TestOutcome::failed_with_message) {
            // The message goes after the output, which also gives a silent test a non-empty entry
            // and so its own section.
            shown += "note: " + result.message + "\n";
        }
        failures_.push_back(Entry{std::string(result.test->name), std::move(shown)});
    }
}

// Prints the title twice: first above the outputs, in the order the tests were recorded, then
// above the sorted names.
void SummaryBlocks::write_block(std::ostream& out, std::string_view title,
                                const std::vector<Entry>& entries) {
    out << '\n' << title << ":\n";
    // The blank line separates the title from the outputs, so it is left out when no entry has
    // any.
    const bool any_output = std::any_of(entries.begin(), entries.end(), [](const Entry& entry) {
        return !entry.shown_output.empty();
    });
    if (any_output) {
        out << '\n';
    }
    for (const Entry& entry : entries) {
        if (!entry.shown_output.empty()) {
            out << "---- " << entry.name << " stdout ----\n" << entry.shown_output << '\n';
        }
    }
    out << '\n' << title << ":\n";
    // Sorting views leaves the const entries in their order and copies no names; the views stay
    // valid because entries is not changed here.
    std::vector<std::string_view> names;
    names.reserve(entries.size());
    for (const Entry& entry : entries) {
        names.emplace_back(entry.name);
    }
    std::sort(names.begin(), names.end());
    for (const std::string_view name : names) {
        out << "    " << name << '\n';
    }
}

void SummaryBlocks::write(std::ostream& out, const RunTally& tally) const {
    // With the option set, this block appears even when no test passed, unlike the failures block.
    if (style_.show_output) {
        write_block(out, "successes", successes_);
    }
    if (!failures_.empty()) {
        write_block(out, "failures", failures_);
    }
    if (tally.interrupted_by) {
        out << '\n' << interrupt_line(tally) << '\n';
    } else if (tally.interrupted > 0) {
        out << '\n' << fail_fast_line(tally) << '\n';
    }
    // An interrupted run reads FAILED even with zero failures, while tests cut short by fail-fast
    // do not count here themselves.
    const bool ok = tally.failed == 0 && !tally.interrupted_by;
    out << "\ntest result: "
        << paint(ok ? "ok" : "FAILED", ok ? Colour::green : Colour::red, style_.colour) << ". "
        << tally.passed << " passed; " << tally.failed << " failed; " << tally.ignored
        << " ignored; " << tally.measured << " measured; " << tally.filtered_out
        << " filtered out; finished in " << fixed_seconds(tally.elapsed, 2) << "s\n\n";
}

}  // namespace vctest

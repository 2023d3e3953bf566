#include "reports/summary_blocks.hpp"

#include <algorithm>

#include <vctest/text.hpp>

#include "reports/console_colour.hpp"
#include "reports/time_format.hpp"

namespace vctest {

void SummaryBlocks::record(const TestResult& result) {
    if (result.outcome == TestOutcome::ok) {
        if (style_.show_output) {
            successes_.push_back(
                Entry{std::string(result.test->name), decode_utf8_lossy(result.captured_output)});
        }
    } else if (is_failure(result.outcome)) {
        std::string shown = decode_utf8_lossy(result.captured_output);
        if (result.outcome == TestOutcome::failed_with_message) {
            shown += "note: " + result.message + "\n";
        }
        failures_.push_back(Entry{std::string(result.test->name), std::move(shown)});
    }
}

void SummaryBlocks::write_block(std::ostream& out, std::string_view title,
                                std::vector<Entry> entries) {
    out << '\n' << title << ":\n";
    std::string outputs;
    for (const Entry& entry : entries) {
        if (entry.shown_output.empty()) {
            continue;
        }
        outputs += "---- " + entry.name + " stdout ----\n" + entry.shown_output + "\n";
    }
    if (!outputs.empty()) {
        out << '\n' << outputs;
    }
    out << '\n' << title << ":\n";
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    for (const Entry& entry : entries) {
        out << "    " << entry.name << '\n';
    }
}

void SummaryBlocks::write(std::ostream& out, const RunTally& tally) const {
    if (style_.show_output) {
        write_block(out, "successes", successes_);
    }
    if (!failures_.empty()) {
        write_block(out, "failures", failures_);
    }
    const bool ok = tally.failed == 0;
    out << "\ntest result: "
        << paint(ok ? "ok" : "FAILED", ok ? Colour::green : Colour::red, style_.colour) << ". "
        << tally.passed << " passed; " << tally.failed << " failed; " << tally.ignored
        << " ignored; " << tally.measured << " measured; " << tally.filtered_out
        << " filtered out; finished in " << fixed_seconds(tally.elapsed, 2) << "s\n\n";
}

}  // namespace vctest

/*
 * Prints one character per result and breaks the row at a fixed width with a progress count. It
 * relies on run_started coming first, since that sets the total, and hands each result to the
 * summary blocks for the end.
 */
#include "reports/terse_reporter.hpp"

#include "kernel/console_colour.hpp"
#include "reports/progress_lines.hpp"

namespace vctest {

void TerseReporter::run_started(const RunStart& start) {
    total_ = start.test_count;
    write_run_header(out_, start);
}

void TerseReporter::test_finished(const TestResult& result) {
    switch (result.outcome) {
        case TestOutcome::ok:
            out_ << paint(".", Colour::green, style_.colour);
            break;
        case TestOutcome::ignored:
            out_ << paint("i", Colour::yellow, style_.colour);
            break;
        case TestOutcome::interrupted:
            out_ << paint("I", Colour::yellow, style_.colour);
            break;
        case TestOutcome::failed:
        case TestOutcome::failed_with_message:
        case TestOutcome::time_limit_exceeded:
            out_ << paint("F", Colour::red, style_.colour);
            break;
    }
    line_open_ = true;
    // The 88th result of 200 ends its row with " 88/200"; a last, shorter row gets no count.
    if (++done_ % kResultsPerLine == 0) {
        out_ << ' ' << done_ << '/' << total_ << '\n';
        line_open_ = false;
    }
    summary_.record(result);
}

void TerseReporter::test_running_long(const TestDescriptor& test) {
    // Ends a partly filled row so that the notice starts on its own line; after a full row the
    // line feed is already out.
    if (line_open_) {
        out_ << '\n';
    }
    line_open_ = false;
    out_ << long_running_line(test);
}

// The summary starts with a line feed, which also ends an unfinished row.
void TerseReporter::run_finished(const RunTally& tally) { summary_.write(out_, tally); }

}  // namespace vctest

/*
 * Writes the human-readable report line by line while the run goes on and feeds each result to the
 * summary blocks, which are printed at the end. The start, finish and long-running hooks share
 * open_line_, which tells whether a test's prefix is already waiting for its outcome.
 */
#include "reports/pretty_reporter.hpp"

#include "kernel/console_colour.hpp"
#include "reports/progress_lines.hpp"
#include "reports/time_format.hpp"

namespace vctest {
namespace {

std::string outcome_text(const TestResult& result, bool colour) {
    switch (result.outcome) {
        case TestOutcome::ok:
            return paint("ok", Colour::green, colour);
        case TestOutcome::failed:
        case TestOutcome::failed_with_message:
            return paint("FAILED", Colour::red, colour);
        case TestOutcome::time_limit_exceeded:
            return paint("FAILED (time limit exceeded)", Colour::red, colour);
        case TestOutcome::ignored:
            if (result.message.empty()) {
                return paint("ignored", Colour::yellow, colour);
            }
            // Only the word is painted; the ignore message follows uncoloured.
            return paint("ignored", Colour::yellow, colour) + ", " + result.message;
        case TestOutcome::interrupted:
            return paint("interrupted", Colour::yellow, colour);
    }
    return {};
}

}  // namespace

void PrettyReporter::run_started(const RunStart& start) { write_run_header(out_, start); }

void PrettyReporter::test_started(const TestDescriptor& test) {
    // With several threads another test could finish in between, so the prefix is then left to
    // test_finished.
    if (!style_.one_at_a_time) {
        return;
    }
    out_ << "test " << test.name << " ... ";
    open_line_ = test.name;
}

void PrettyReporter::test_finished(const TestResult& result) {
    // An empty open_line_ differs from any name, so the prefix is also written for a test whose
    // line was never opened or was closed by a long-running notice.
    if (open_line_ != result.test->name) {
        out_ << "test " << result.test->name << " ... ";
    }
    open_line_.reset();
    out_ << outcome_text(result, style_.colour);
    if (style_.show_time && result.exec_time) {
        out_ << " <" << fixed_seconds(*result.exec_time, 3) << "s>";
    }
    out_ << '\n';
    summary_.record(result);
}

void PrettyReporter::test_running_long(const TestDescriptor& test) {
    if (open_line_) {
        out_ << '\n';
        open_line_.reset();
    }
    out_ << long_running_line(test);
}

void PrettyReporter::run_finished(const RunTally& tally) { summary_.write(out_, tally); }

}  // namespace vctest

/*
 * Turns each run event into one JSON object and writes it to the stream at once. Nothing is kept
 * between events, so a reader pairs a test's lines by name. Optional members are left out when
 * they have no value, and the final suite line carries the tally.
 */
#include "reports/json_reporter.hpp"

#include <vctest/text.hpp>

#include "execution/interrupts.hpp"
#include "reports/json_line.hpp"
#include "reports/time_format.hpp"

namespace vctest {

void JsonReporter::run_started(const RunStart& start) {
    JsonLine line;
    line.text("type", "suite").text("event", "started").number("test_count", start.test_count);
    // The key is present only for a shuffled run.
    if (start.shuffle_seed) {
        line.number("shuffle_seed", *start.shuffle_seed);
    }
    out_ << line.str();
}

void JsonReporter::test_started(const TestDescriptor& test) {
    out_ << JsonLine().text("type", "test").text("event", "started").text("name", test.name).str();
}

void JsonReporter::test_finished(const TestResult& result) {
    JsonLine line;
    line.text("type", "test").text("name", result.test->name);
    switch (result.outcome) {
        case TestOutcome::ok:
            line.text("event", "ok");
            break;
        case TestOutcome::ignored:
            line.text("event", "ignored");
            break;
        case TestOutcome::interrupted:
            line.text("event", "interrupted");
            break;
        // The three kinds of failure share one event; the reason or message member further down
        // tells them apart.
        case TestOutcome::failed:
        case TestOutcome::failed_with_message:
        case TestOutcome::time_limit_exceeded:
            line.text("event", "failed");
            break;
    }
    if (style_.show_time && result.exec_time) {
        line.raw_number("exec_time", seconds_number(*result.exec_time));
    }
    // Output of a passing test needs show_output, while any other outcome shows it unasked. Empty
    // output adds no member in either case.
    const bool output_shown = result.outcome != TestOutcome::ok || style_.show_output;
    if (output_shown && !result.captured_output.empty()) {
        // json_escape copies bytes from 0x80 up as they are, so captured bytes go through
        // decode_utf8_lossy first.
        line.text("stdout", decode_utf8_lossy(result.captured_output));
    }
    // A test over its time limit gets this fixed reason, and its message, if it has one, is not
    // written.
    if (result.outcome == TestOutcome::time_limit_exceeded) {
        line.text("reason", "time limit exceeded");
    } else if (!result.message.empty()) {
        line.text("message", decode_utf8_lossy(result.message));
    }
    out_ << line.str();
}

// The "timeout" event is a notice, not a result: the test is still running and its finishing line
// is still to come.
void JsonReporter::test_running_long(const TestDescriptor& test) {
    out_ << JsonLine().text("type", "test").text("event", "timeout").text("name", test.name).str();
}

void JsonReporter::run_finished(const RunTally& tally) {
    JsonLine line;
    // An interrupted run is reported as "failed" even when no test failed.
    line.text("type", "suite")
        .text("event", tally.failed == 0 && !tally.interrupted_by ? "ok" : "failed")
        .number("passed", tally.passed)
        .number("failed", tally.failed)
        .number("ignored", tally.ignored)
        .number("measured", tally.measured)
        .number("filtered_out", tally.filtered_out);
    // These members exist only after an interrupt, so readers can't count on them.
    if (tally.interrupted_by) {
        line.number("interrupted", tally.interrupted)
            .number("not_started", tally.not_started)
            .text("signal", signal_name(*tally.interrupted_by));
    }
    out_ << line.raw_number("exec_time", seconds_number(tally.elapsed)).str();
}

}  // namespace vctest

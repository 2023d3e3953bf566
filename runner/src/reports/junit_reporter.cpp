/*
 * Gathers a run's results and turns them into one JUnit XML document at the end. run_started
 * stores the selection, test_started and test_finished record what happened, and run_finished
 * writes it all in one go, so nothing reaches the stream before then. Tests are tracked by
 * descriptor address, so the descriptors must stay alive and in place for the whole run.
 */
#include "reports/junit_reporter.hpp"

#include <string>

#include <vctest/text.hpp>

#include "execution/interrupts.hpp"
#include "reports/time_format.hpp"
#include "reports/xml_text.hpp"

namespace vctest {
namespace {

std::string skipped_element(std::string_view message) {
    return "<skipped message=\"" + xml_attribute(message) + "\"/>";
}

// Returns the element that goes inside a testcase. Despite the name, an interrupted test yields a
// skipped element, and a passed one yields an empty string that can be appended without effect.
std::string failure_element(const TestResult& result) {
    switch (result.outcome) {
        case TestOutcome::failed:
            if (result.stop_message.empty()) {
                return "<failure type=\"assert\"/>";
            }
            // Where the check stopped the test and all it said, so that a
            // dashboard shows what to act on.
            return "<failure type=\"assert\" message=\"" + xml_attribute(result.stop_message) +
                   "\"/>";
        case TestOutcome::failed_with_message:
            return "<failure type=\"assert\" message=\"" + xml_attribute(result.message) + "\"/>";
        case TestOutcome::time_limit_exceeded:
            return "<failure type=\"timeout\"/>";
        case TestOutcome::interrupted:
            return skipped_element(result.message);
        case TestOutcome::ok:
        case TestOutcome::ignored:
            break;
    }
    return {};
}

}  // namespace

void JunitReporter::run_started(const RunStart& start) {
    selected_ = start.test_count;
    tests_ = start.tests;
}

// Remembers the address rather than the name, so run_finished finds the test only if the selection
// points to the same object.
void JunitReporter::test_started(const TestDescriptor& test) { started_.insert(&test); }

void JunitReporter::test_finished(const TestResult& result) {
    // An ignored result is not stored, so the loop over results_ writes no testcase for it; the
    // tally still counts it as skipped.
    if (result.outcome != TestOutcome::ignored) {
        results_.push_back(result);
    }
}

void JunitReporter::run_finished(const RunTally& tally) {
    std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><testsuites>";
    // The skipped figure joins three counts: 2 ignored, 1 interrupted and 3 not started give 6.
    // The tests figure is the number selected at the start, not the number of stored results.
    document += "<testsuite name=\"test\" package=\"test\" id=\"0\" errors=\"0\" failures=\"" +
                std::to_string(tally.failed) + "\" tests=\"" + std::to_string(selected_) +
                "\" skipped=\"" +
                std::to_string(tally.ignored + tally.interrupted + tally.not_started) + "\">";
    for (const TestResult& result : results_) {
        document += "<testcase classname=\"integration\" name=\"" +
                    xml_attribute(result.test->name) + "\" time=\"" +
                    seconds_number(result.exec_time.value_or(std::chrono::nanoseconds(0))) + "\"";
        const bool failed = is_failure(result.outcome);
        const bool output_shown = (failed || style_.show_output) && !result.captured_output.empty();
        // With nothing to put inside, the testcase closes itself. A passing test gets past this
        // only with show_output set and some output captured; an interrupted one does so for its
        // skipped element.
        if (!failed && !output_shown && result.outcome != TestOutcome::interrupted) {
            document += "/>";
            continue;
        }
        document += ">";
        document += failure_element(result);
        if (output_shown) {
            document += "<system-out>" + cdata_sections(result.captured_output) + "</system-out>";
        }
        document += "</testcase>";
    }
    if (tally.interrupted_by) {
        // Those the interrupt kept from starting are cases too, so that the
        // counts above and the cases agree.
        const std::string not_started = skipped_element("not started: the run was interrupted by " +
                                                        signal_name(*tally.interrupted_by));
        // Walks the selection in its own order and picks out the tests that test_started never
        // saw.
        for (const TestDescriptor* test : tests_) {
            if (!started_.contains(test)) {
                document += "<testcase classname=\"integration\" name=\"" +
                            xml_attribute(test->name) + "\" time=\"" +
                            seconds_number(std::chrono::nanoseconds(0)) + "\">" + not_started +
                            "</testcase>";
            }
        }
    }
    document += "<system-out/><system-err/></testsuite></testsuites>\n";
    out_ << document;
}

}  // namespace vctest

#include "reports/junit_reporter.hpp"

#include <string>

#include <vctest/text.hpp>

#include "reports/time_format.hpp"
#include "reports/xml_text.hpp"

namespace vctest {
namespace {

std::string failure_element(const TestResult& result) {
    switch (result.outcome) {
        case TestOutcome::failed:
            if (result.stop_message.empty()) {
                return "<failure type=\"assert\"/>";
            }
            // The first line, so that a dashboard shows a reason; the whole
            // stop report is in the captured output.
            return "<failure type=\"assert\" message=\"" +
                   xml_attribute(result.stop_message.substr(0, result.stop_message.find('\n'))) +
                   "\"/>";
        case TestOutcome::failed_with_message:
            return "<failure type=\"assert\" message=\"" + xml_attribute(result.message) + "\"/>";
        case TestOutcome::time_limit_exceeded:
            return "<failure type=\"timeout\"/>";
        case TestOutcome::ok:
        case TestOutcome::ignored:
            break;
    }
    return {};
}

}  // namespace

void JunitReporter::run_started(const RunStart& start) { selected_ = start.test_count; }

void JunitReporter::test_finished(const TestResult& result) {
    if (result.outcome != TestOutcome::ignored) {
        results_.push_back(result);
    }
}

void JunitReporter::run_finished(const RunTally& tally) {
    std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><testsuites>";
    document += "<testsuite name=\"test\" package=\"test\" id=\"0\" errors=\"0\" failures=\"" +
                std::to_string(tally.failed) + "\" tests=\"" + std::to_string(selected_) +
                "\" skipped=\"" + std::to_string(tally.ignored) + "\">";
    for (const TestResult& result : results_) {
        document += "<testcase classname=\"integration\" name=\"" +
                    xml_attribute(result.test->name) + "\" time=\"" +
                    seconds_number(result.exec_time.value_or(std::chrono::nanoseconds(0))) + "\"";
        const bool failed = is_failure(result.outcome);
        const bool output_shown = (failed || style_.show_output) && !result.captured_output.empty();
        if (!failed && !output_shown) {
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
    document += "<system-out/><system-err/></testsuite></testsuites>\n";
    out_ << document;
}

}  // namespace vctest

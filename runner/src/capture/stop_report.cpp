/*
 * Formats the text shown when a test stops. Both forms share their opening words; the one for a
 * failed check adds the source position and a backtrace, or a hint on how to get one.
 */
#include "capture/stop_report.hpp"

namespace vctest {
namespace {

// Test "reads_rows" on thread 2 gives "thread 'reads_rows' (2) failed", with no colon or line
// feed, because one caller goes on with the position.
std::string thread_line(std::string_view test_name, unsigned thread_number) {
    std::string line = "thread '";
    line += test_name;
    line += "' (";
    line += std::to_string(thread_number);
    line += ") failed";
    return line;
}

}  // namespace

std::string stop_report(std::string_view test_name, unsigned thread_number,
                        const TestFailure& failure) {
    std::string report = thread_line(test_name, thread_number);
    report += " at ";
    report += failure.where().file_name();
    report += ':';
    report += std::to_string(failure.where().line());
    report += ':';
    report += std::to_string(failure.where().column());
    report += ":\n";
    report += failure.message();
    report += '\n';
    if (failure.backtrace().empty()) {
        report +=
            "note: run with `VCTEST_BACKTRACE=1` environment variable to display a backtrace\n";
    } else {
        report += "stack backtrace:\n";
        report += failure.backtrace();
        // A line feed is added only when the trace lacks one, so the report ends with one either
        // way.
        if (report.back() != '\n') {
            report += '\n';
        }
    }
    return report;
}

// For a stop without a source position, the colon follows "failed" directly.
std::string stop_report(std::string_view test_name, unsigned thread_number,
                        std::string_view message) {
    std::string report = thread_line(test_name, thread_number);
    report += ":\n";
    report += message;
    report += '\n';
    return report;
}

}  // namespace vctest

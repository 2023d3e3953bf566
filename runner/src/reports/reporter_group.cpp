/*
 * Fans each run event out to the reporters in the order they were added, then checks the streams
 * for failed writes. Only flush_due and run_finished flush the output, so an error in buffered
 * text may not show until then. make_reporters puts the group together from the chosen format and
 * the optional log and JUnit streams.
 */
#include "reports/reporter_group.hpp"

#include <cerrno>

#include "execution/interrupts.hpp"
#include "reports/json_reporter.hpp"
#include "reports/junit_reporter.hpp"
#include "reports/logfile_reporter.hpp"
#include "reports/pretty_reporter.hpp"
#include "reports/terse_reporter.hpp"

namespace vctest {

// Keeps the first error of each stream; later calls leave it alone, so request_stop is called at
// most once from here. A failed log is only recorded and does not stop the run.
void ReporterGroup::note_write_error() {
    if (!out_ && !write_error_) {
        write_error_ = errno;
        // Nobody reads the report any more: no new test starts.
        request_stop();
    }
    if (log_ != nullptr && !*log_ && !log_write_error_) {
        log_write_error_ = errno;
    }
}

// The check comes after the flush because that is when buffered text is really written and can
// fail.
void ReporterGroup::flush_out() {
    out_.flush();
    note_write_error();
}

// Reporters go first, so that anything they still hold back can reach the stream before it is
// flushed.
void ReporterGroup::flush_due() {
    for (const auto& reporter : reporters_) {
        reporter->flush_due();
    }
    flush_out();
}

void ReporterGroup::run_started(const RunStart& start) {
    for (const auto& reporter : reporters_) {
        reporter->run_started(start);
    }
    note_write_error();
}

void ReporterGroup::test_started(const TestDescriptor& test) {
    for (const auto& reporter : reporters_) {
        reporter->test_started(test);
    }
    note_write_error();
}

void ReporterGroup::test_finished(const TestResult& result) {
    for (const auto& reporter : reporters_) {
        reporter->test_finished(result);
    }
    note_write_error();
}

void ReporterGroup::test_running_long(const TestDescriptor& test) {
    for (const auto& reporter : reporters_) {
        reporter->test_running_long(test);
    }
    note_write_error();
}

// Some reporters write most or all of their report in this event, so the flush has to follow the
// loop.
void ReporterGroup::run_finished(const RunTally& tally) {
    for (const auto& reporter : reporters_) {
        reporter->run_finished(tally);
    }
    flush_out();
}

// Exactly one reporter for the format writes to out. The log and JUnit reporters come on top when
// their pointers are not null, so a JUnit file can accompany any format. The streams are not owned
// and must outlive the group.
ReporterGroup make_reporters(std::ostream& out, ReportFormat format, ReportStyle style,
                             std::ostream* log, std::ostream* junit) {
    std::vector<std::unique_ptr<Reporter>> reporters;
    switch (format) {
        case ReportFormat::pretty:
            reporters.push_back(std::make_unique<PrettyReporter>(out, style));
            break;
        case ReportFormat::terse:
            reporters.push_back(std::make_unique<TerseReporter>(out, style));
            break;
        case ReportFormat::json:
            reporters.push_back(std::make_unique<JsonReporter>(out, style));
            break;
        case ReportFormat::junit:
            reporters.push_back(std::make_unique<JunitReporter>(out, style));
            break;
    }
    if (log != nullptr) {
        reporters.push_back(std::make_unique<LogfileReporter>(*log));
    }
    if (junit != nullptr) {
        reporters.push_back(std::make_unique<JunitReporter>(*junit, style));
    }
    return ReporterGroup(std::move(reporters), out, log);
}

}  // namespace vctest

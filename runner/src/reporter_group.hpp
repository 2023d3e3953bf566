#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "options.hpp"
#include "report_style.hpp"
#include "reporter.hpp"

namespace vctest {

// Passes every event on to each of its reporters in turn.
class ReporterGroup final : public Reporter {
public:
    // Flushes `out` after every event: reports go out as they happen, and the
    // one-thread line must show before its test runs.
    ReporterGroup(std::vector<std::unique_ptr<Reporter>> reporters, std::ostream& out)
        : reporters_(std::move(reporters)), out_(out) {}

    void run_started(const RunStart& start) override;
    void test_started(const TestDescriptor& test) override;
    void test_finished(const TestResult& result) override;
    void test_running_long(const TestDescriptor& test) override;
    void run_finished(const RunTally& tally) override;

    // The errno of the first failed write to `out`, 0 when its cause is unknown.
    std::optional<int> write_error() const noexcept { return write_error_; }

private:
    void flush();

    std::vector<std::unique_ptr<Reporter>> reporters_;
    std::ostream& out_;
    std::optional<int> write_error_;
};

// The reporter for `format` writing to `out`, plus the log writer when `log`
// is given.
ReporterGroup make_reporters(std::ostream& out, ReportFormat format, ReportStyle style, std::ostream* log);

}  // namespace vctest

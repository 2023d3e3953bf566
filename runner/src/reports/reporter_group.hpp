#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "kernel/report_style.hpp"
#include "kernel/reporter.hpp"

namespace vctest {

// Passes every event on to each of its reporters in turn.
class ReporterGroup final : public RunEvents {
  public:
    // Writes to `out` go out on flush_due(): the schedule asks before it waits
    // for a test, so a busy run of short tests costs few writes while a
    // reported line still shows as soon as the run has to wait.
    // `log`, when given, is the stream the log writer among them writes to.
    ReporterGroup(std::vector<std::unique_ptr<Reporter>> reporters, std::ostream& out,
                  std::ostream* log = nullptr)
        : reporters_(std::move(reporters)), out_(out), log_(log) {}

    void run_started(const RunStart& start) override;
    void test_started(const TestDescriptor& test) override;
    void test_finished(const TestResult& result) override;
    void test_running_long(const TestDescriptor& test) override;
    void run_finished(const RunTally& tally) override;
    void flush_due() override;

    // The errno of the first failed write to `out`, 0 when its cause is unknown.
    std::optional<int> write_error() const noexcept { return write_error_; }
    // The same for the log.
    std::optional<int> log_write_error() const noexcept { return log_write_error_; }

  private:
    void flush_out();
    // Notes the first failed write to each stream, right after it, before
    // anything else can touch errno.
    void note_write_error();

    std::vector<std::unique_ptr<Reporter>> reporters_;
    std::ostream& out_;
    std::ostream* log_;
    std::optional<int> write_error_;
    std::optional<int> log_write_error_;
};

// The reporter for `format` writing to `out`, plus the log writer when `log`
// is given and a JUnit reporter when `junit` is.
ReporterGroup make_reporters(std::ostream& out, ReportFormat format, ReportStyle style,
                             std::ostream* log, std::ostream* junit = nullptr);

}  // namespace vctest

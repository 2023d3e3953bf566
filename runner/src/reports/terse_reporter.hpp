/*
 * Declares the compact reporter, which keeps only counters and the row state between events and
 * leaves the failure details to its summary. Test starts are not shown, so that hook stays the
 * inherited empty one.
 */
#pragma once

#include <cstddef>
#include <ostream>

#include "kernel/report_style.hpp"
#include "kernel/reporter.hpp"
#include "reports/summary_blocks.hpp"

namespace vctest {

// One character per finished test, " <done>/<total>" after every 88, then the
// summary blocks.
class TerseReporter final : public Reporter {
  public:
    TerseReporter(std::ostream& out, ReportStyle style)
        : out_(out), style_(style), summary_(style) {}

    void run_started(const RunStart& start) override;
    void test_finished(const TestResult& result) override;
    void test_running_long(const TestDescriptor& test) override;
    void run_finished(const RunTally& tally) override;

    static constexpr std::size_t kResultsPerLine = 88;

  private:
    // Borrowed, so the stream must outlive the reporter.
    std::ostream& out_;
    ReportStyle style_;
    SummaryBlocks summary_;
    std::size_t total_ = 0;
    std::size_t done_ = 0;
    // True while the current row has results but no line end.
    bool line_open_ = false;
};

}  // namespace vctest

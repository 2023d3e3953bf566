#pragma once

#include <optional>
#include <ostream>
#include <string_view>

#include "kernel/report_style.hpp"
#include "kernel/reporter.hpp"
#include "reports/summary_blocks.hpp"

namespace vctest {

// One line per test, "test <name> ... <outcome>", then the summary blocks.
class PrettyReporter final : public Reporter {
  public:
    PrettyReporter(std::ostream& out, ReportStyle style)
        : out_(out), style_(style), summary_(style) {}

    void run_started(const RunStart& start) override;
    void test_started(const TestDescriptor& test) override;
    void test_finished(const TestResult& result) override;
    void test_running_long(const TestDescriptor& test) override;
    void run_finished(const RunTally& tally) override;

  private:
    std::ostream& out_;
    ReportStyle style_;
    SummaryBlocks summary_;
    // The test whose "test <name> ... " already stands on the open line.
    std::optional<std::string_view> open_line_;
};

}  // namespace vctest

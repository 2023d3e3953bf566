/*
 * Declares the reporter that turns run events into JSON lines on a stream it borrows.
 */
#pragma once

#include <ostream>

#include "kernel/report_style.hpp"
#include "kernel/reporter.hpp"

namespace vctest {

// One JSON object per line for every event.
class JsonReporter final : public Reporter {
  public:
    JsonReporter(std::ostream& out, ReportStyle style) : out_(out), style_(style) {}

    void run_started(const RunStart& start) override;
    void test_started(const TestDescriptor& test) override;
    void test_finished(const TestResult& result) override;
    void test_running_long(const TestDescriptor& test) override;
    void run_finished(const RunTally& tally) override;

  private:
    // Held by reference, so the stream must outlive the reporter; the style below is a copy.
    std::ostream& out_;
    ReportStyle style_;
};

}  // namespace vctest

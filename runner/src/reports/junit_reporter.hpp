#pragma once

#include <ostream>
#include <unordered_set>
#include <vector>

#include "kernel/report_style.hpp"
#include "kernel/reporter.hpp"

namespace vctest {

// Collects the results and writes one JUnit XML document, on one line, when
// the run ends.
class JunitReporter final : public Reporter {
  public:
    JunitReporter(std::ostream& out, ReportStyle style) : out_(out), style_(style) {}

    void run_started(const RunStart& start) override;
    void test_started(const TestDescriptor& test) override;
    void test_finished(const TestResult& result) override;
    void run_finished(const RunTally& tally) override;

  private:
    std::ostream& out_;
    ReportStyle style_;
    std::size_t selected_ = 0;
    std::vector<const TestDescriptor*> tests_;
    std::unordered_set<const TestDescriptor*> started_;
    std::vector<TestResult> results_;
};

}  // namespace vctest

#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "report_style.hpp"
#include "test_result.hpp"

namespace vctest {

// The end of the pretty and terse reports: the "successes:" block (with
// --show-output), the "failures:" block and the "test result:" line.
class SummaryBlocks {
  public:
    explicit SummaryBlocks(ReportStyle style) : style_(style) {}

    void record(const TestResult& result);
    void write(std::ostream& out, const RunTally& tally) const;

    static void write_run_header(std::ostream& out, const RunStart& start);
    static std::string long_running_line(const TestDescriptor& test);

  private:
    struct Entry {
        std::string name;
        std::string shown_output;
    };

    static void write_block(std::ostream& out, std::string_view title, std::vector<Entry> entries);

    ReportStyle style_;
    std::vector<Entry> successes_;
    std::vector<Entry> failures_;
};

}  // namespace vctest

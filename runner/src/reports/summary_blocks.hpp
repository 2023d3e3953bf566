#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/report_style.hpp"
#include "kernel/test_result.hpp"

namespace vctest {

// After an interrupt, the line before the summary: "run interrupted by
// SIGINT: 15 tests cut short, 1 never started".
std::string interrupt_line(const RunTally& tally);

// After --fail-fast cut waiting tests short, the line before the summary:
// "run stopped by --fail-fast after a failure: 14 tests cut short, 0 never
// started".
std::string fail_fast_line(const RunTally& tally);

// The end of the pretty and terse reports: the "successes:" block (with
// --show-output), the "failures:" block and the "test result:" line.
class SummaryBlocks {
  public:
    explicit SummaryBlocks(ReportStyle style) : style_(style) {}

    void record(const TestResult& result);
    void write(std::ostream& out, const RunTally& tally) const;

  private:
    struct Entry {
        std::string name;
        std::string shown_output;
    };

    // Writes the outputs as they are held, without a copy.
    static void write_block(std::ostream& out, std::string_view title,
                            const std::vector<Entry>& entries);

    ReportStyle style_;
    std::vector<Entry> successes_;
    std::vector<Entry> failures_;
};

}  // namespace vctest

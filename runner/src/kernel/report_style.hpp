#pragma once

namespace vctest {

enum class ReportFormat { pretty, terse, json, junit };

// How the human-readable reports look.
struct ReportStyle {
    bool colour = false;
    bool show_output = false;    // --show-output
    bool show_time = false;      // --report-time or --ensure-time
    bool one_at_a_time = false;  // one test thread: the line starts when the test does
};

}  // namespace vctest

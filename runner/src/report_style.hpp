#pragma once

namespace vctest {

// How the human-readable reports look.
struct ReportStyle {
    bool colour = false;
    bool show_output = false;    // --show-output
    bool show_time = false;      // --report-time or --ensure-time
    bool one_at_a_time = false;  // one test thread: the line starts when the test does
};

}  // namespace vctest

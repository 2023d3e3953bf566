/*
 * Formats the run header and the long-running notice.
 */
#include "reports/progress_lines.hpp"

namespace vctest {

void write_run_header(std::ostream& out, const RunStart& start) {
    out << "\nrunning " << start.test_count << (start.test_count == 1 ? " test" : " tests");
    if (start.shuffle_seed) {
        out << " (shuffle seed: " << *start.shuffle_seed << ')';
    }
    out << '\n';
}

std::string long_running_line(const TestDescriptor& test) {
    // The 60 is fixed text, so it must agree with the delay after which test_running_long is sent.
    return "test " + std::string(test.name) + " has been running for over 60 seconds\n";
}

}  // namespace vctest

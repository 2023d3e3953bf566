#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vc_faults {

class MalformedReport : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What a pretty report of the suite says: every test's outcome and, for each failed test,
// the message of its stop report.
struct SuiteReport {
    std::map<std::string, bool, std::less<>> passed;  // test name -> passed
    std::map<std::string, std::string, std::less<>> failure_messages;
    bool summary_ok = false;  // "test result: ok."
};

// Parses the pretty report of a run with one test thread. Throws MalformedReport when a
// part is missing: a result line, a failed test's block or stop report, the summary.
[[nodiscard]] SuiteReport parse_pretty_report(std::string_view report);

}  // namespace vc_faults

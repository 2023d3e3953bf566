#pragma once

#include <string>
#include <vector>

#include "expectations.hpp"
#include "suite_report.hpp"

namespace vc_faults {

enum class Verdict {
    caught,         // fault: the named tests failed, each with its message (others may too)
    survived,       // fault: none of the named tests failed
    partly_caught,  // fault: some named tests passed
    wrong_message,  // fault: a named test failed, but with another message
    passed,         // benign: all tests passed
    flagged,        // benign: some test failed
    broken,         // the run or its report cannot be judged
};

[[nodiscard]] std::string_view verdict_text(Verdict verdict);

struct Judgement {
    Verdict verdict = Verdict::broken;
    std::vector<std::string> failed_tests;  // as the report lists them
    std::vector<std::string> notes;         // what differs from the expectation, one line each
    // Tests not named that failed too on a fault that was caught, one line each: a test
    // that catches more than expected is information, not a finding.
    std::vector<std::string> also_caught_by;
};

// Compares a parsed report with the expectation for its variant. Tests named by the
// expectation but absent from the report make the judgement broken: a misspelt name
// must not pass for a test that did not fail.
[[nodiscard]] Judgement judge(const Expectation& expectation, const SuiteReport& report);

// A judgement for a run that produced no report to compare.
[[nodiscard]] Judgement broken_run(std::string why);

// The first line of a message, for a note.
[[nodiscard]] std::string first_line(std::string_view message);

}  // namespace vc_faults

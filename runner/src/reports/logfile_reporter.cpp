/*
 * Writes each finished test to the log as its outcome, a space and its name, such as "ok
 * parses_input".
 */
#include "reports/logfile_reporter.hpp"

namespace vctest {

void LogfileReporter::test_finished(const TestResult& result) {
    switch (result.outcome) {
        case TestOutcome::ok:
            log_ << "ok";
            break;
        case TestOutcome::failed:
            log_ << "failed";
            break;
        case TestOutcome::failed_with_message:
            log_ << "failed: " << result.message;
            break;
        case TestOutcome::time_limit_exceeded:
            log_ << "failed (time limit exceeded)";
            break;
        // The reason is optional: with "slow" the entry starts "ignored: slow", without one just
        // "ignored".
        case TestOutcome::ignored:
            log_ << "ignored";
            if (!result.message.empty()) {
                log_ << ": " << result.message;
            }
            break;
        case TestOutcome::interrupted:
            log_ << "interrupted";
            break;
    }
    // Shared ending for every outcome, so the cases above must not write a line end.
    log_ << ' ' << result.test->name << '\n';
}

}  // namespace vctest

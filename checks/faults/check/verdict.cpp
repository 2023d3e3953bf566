/*
 * Decides how a suite's report compares with what was expected of a variant, and words the result.
 * judge lists the failed tests, rejects reports that lack a named test, and then takes separate
 * paths for benign variants and faults. On the fault path it compares the named tests first, since
 * the verdict decides whether other failures become notes or mere information.
 */
#include "verdict.hpp"

#include <algorithm>

namespace vc_faults {
namespace {

bool matches(const ExpectedFailure& expected, std::string_view message) {
    return message.starts_with(expected.message_start) &&
           (expected.message_contains.empty() ||
            message.find(expected.message_contains) != std::string_view::npos);
}

// The pointer refers into the expectation's own list, so it is valid only as long as that list;
// null means that the test is not named.
const ExpectedFailure* expected_failure_of(const Expectation& expectation, std::string_view test) {
    const auto found =
        std::find_if(expectation.failures.begin(), expectation.failures.end(),
                     [&](const ExpectedFailure& failure) { return failure.test == test; });
    return found == expectation.failures.end() ? nullptr : &*found;
}

}  // namespace

std::string_view verdict_text(Verdict verdict) {
    switch (verdict) {
        case Verdict::caught:
            return "caught";
        case Verdict::survived:
            return "SURVIVED";
        case Verdict::partly_caught:
            return "PARTLY CAUGHT";
        case Verdict::wrong_message:
            return "WRONG MESSAGE";
        case Verdict::passed:
            return "passed";
        case Verdict::flagged:
            return "FLAGGED";
        case Verdict::broken:
            return "BROKEN RUN";
    }
    // Reached only by a value outside the enumerators, which then reads as a broken run.
    return "BROKEN RUN";
}

// Without a line end find returns npos, and substr then yields the whole message.
std::string first_line(std::string_view message) {
    return std::string(message.substr(0, message.find('\n')));
}

// The verdict is not set here: a new Judgement starts out as broken.
Judgement broken_run(std::string why) {
    Judgement judgement;
    judgement.notes.push_back(std::move(why));
    return judgement;
}

Judgement judge(const Expectation& expectation, const SuiteReport& report) {
    Judgement judgement;
    for (const auto& [test, passed] : report.passed) {
        if (!passed) {
            judgement.failed_tests.push_back(test);
        }
    }
    for (const ExpectedFailure& expected : expectation.failures) {
        if (!report.passed.contains(expected.test)) {
            judgement.verdict = Verdict::broken;
            judgement.notes.push_back("the report has no test " + std::string(expected.test));
            return judgement;
        }
    }

    if (expectation.kind == VariantKind::benign) {
        judgement.verdict = judgement.failed_tests.empty() ? Verdict::passed : Verdict::flagged;
        // The lookup is not checked because parse_pretty_report refuses a report in which a failed
        // test has no message.
        for (const std::string& test : judgement.failed_tests) {
            judgement.notes.push_back(std::string(label_of(test)) + ": " +
                                      first_line(report.failure_messages.find(test)->second));
        }
        return judgement;
    }

    std::size_t expected_failed = 0;
    bool missing = false;
    bool wrong = false;
    for (const ExpectedFailure& expected : expectation.failures) {
        const auto message = report.failure_messages.find(expected.test);
        if (message == report.failure_messages.end()) {
            missing = true;
            judgement.notes.push_back(std::string(label_of(expected.test)) + " passed");
            continue;
        }
        ++expected_failed;
        if (!matches(expected, message->second)) {
            wrong = true;
            judgement.notes.push_back(std::string(label_of(expected.test)) + " failed with \"" +
                                      first_line(message->second) + "\"");
        }
    }
    // The order ranks the verdicts. When no named test failed, missing is set as well, so survived
    // must be tested first. With three named tests of which one passed and one had another
    // message, the verdict is partly caught, and the notes mention both.
    if (expected_failed == 0) {
        judgement.verdict = Verdict::survived;
    } else if (missing) {
        judgement.verdict = Verdict::partly_caught;
    } else if (wrong) {
        judgement.verdict = Verdict::wrong_message;
    } else {
        judgement.verdict = Verdict::caught;
    }
    // More tests than named catching a fault is information; beside a verdict that is not
    // right, the other failures are findings that help to find out why.
    const bool caught = judgement.verdict == Verdict::caught;
    // Named tests are skipped because the loop above has already dealt with them.
    for (const std::string& test : judgement.failed_tests) {
        if (expected_failure_of(expectation, test) != nullptr) {
            continue;
        }
        const std::string quoted =
            "\"" + first_line(report.failure_messages.find(test)->second) + "\"";
        if (caught) {
            judgement.also_caught_by.push_back(std::string(label_of(test)) + ": " + quoted);
        } else {
            judgement.notes.push_back(std::string(label_of(test)) + " failed too: " + quoted);
        }
    }
    return judgement;
}

}  // namespace vc_faults

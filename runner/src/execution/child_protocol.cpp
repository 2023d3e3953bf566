/*
 * Turns a test's result into the record a child sends and back, and judges a finished child from
 * its wait status and that record. Encoding and decoding share one table of outcome words, so an
 * outcome added there is known to both sides. The decoder takes a record whole or not at all, and
 * the judge turns a rejected record into a failure with a message.
 */
#include "execution/child_protocol.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

#include <sys/wait.h>

namespace vctest {
namespace {

struct OutcomeWord {
    TestOutcome outcome;
    std::string_view word;
};

// A child never reports ignored tests or time limits: the runner decides both.
constexpr std::array kOutcomeWords{
    OutcomeWord{TestOutcome::ok, "ok"},
    OutcomeWord{TestOutcome::failed, "failed"},
    OutcomeWord{TestOutcome::failed_with_message, "failed-with-message"},
    OutcomeWord{TestOutcome::interrupted, "interrupted"},
};

// A signal that sigabbrev_np has no name for is described by its number alone.
std::string signal_description(int signal) {
    std::string text = "signal " + std::to_string(signal);
    if (const char* abbreviation = sigabbrev_np(signal); abbreviation != nullptr) {
        text += " (SIG";
        text += abbreviation;
        text += ')';
    }
    return text;
}

}  // namespace

std::string encode_child_report(const ChildReport& report) {
    std::string record;
    for (const OutcomeWord& entry : kOutcomeWords) {
        if (entry.outcome == report.outcome) {
            record = entry.word;
        }
    }
    record += ' ';
    record += std::to_string(report.exec_time.count());
    record += '\n';
    record += report.message;
    return record;
}

std::optional<ChildReport> decode_child_report(std::string_view record) {
    const std::size_t blank = record.find(' ');
    const std::size_t line_end = record.find('\n');
    // The first blank may belong to the message, as in "ok\nsome text". Without the last test the
    // length of the digits below would wrap around.
    if (blank == std::string_view::npos || line_end == std::string_view::npos || blank > line_end) {
        return std::nullopt;
    }

    ChildReport report;
    const std::string_view word = record.substr(0, blank);
    bool known = false;
    for (const OutcomeWord& entry : kOutcomeWords) {
        if (entry.word == word) {
            report.outcome = entry.outcome;
            known = true;
        }
    }
    if (!known) {
        return std::nullopt;
    }

    // In "failed 1500\nboom" the blank is at 6 and the line end at 11, so this takes the 4
    // characters from 7 on, "1500".
    const std::string_view digits = record.substr(blank + 1, line_end - blank - 1);
    std::int64_t nanoseconds = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), nanoseconds);
    // from_chars stops quietly at the first character that is no digit, so the end must be
    // compared to reject "15x". It also accepts a minus sign, hence the test for negative times.
    if (error != std::errc{} || end != digits.data() + digits.size() || digits.empty() ||
        nanoseconds < 0) {
        return std::nullopt;
    }
    report.exec_time = std::chrono::nanoseconds(nanoseconds);
    report.message = std::string(record.substr(line_end + 1));
    // Everything after the first line is message, newlines included. A passed test has none, so
    // extra bytes mean the record is not a whole one.
    if (report.outcome == TestOutcome::ok && !report.message.empty()) {
        return std::nullopt;
    }
    return report;
}

ChildReport judge_child_end(const ChildEnd& end) {
    // Without WUNTRACED a reaped child either exited or was killed by a signal.
    ChildReport failure{TestOutcome::failed_with_message, {}, end.elapsed};
    // The wait status comes before the record: a child that reported ok and then crashed or exited
    // with another status still fails. Only an accepted record replaces the elapsed time with the
    // child's own.
    if (WIFSIGNALED(end.wait_status)) {
        failure.message = "test process ended by " + signal_description(WTERMSIG(end.wait_status));
    } else if (WEXITSTATUS(end.wait_status) != 0) {
        failure.message =
            "test process exited with status " + std::to_string(WEXITSTATUS(end.wait_status));
    } else if (auto report = decode_child_report(end.record)) {
        return *std::move(report);
    } else {
        failure.message = "test process exited without reporting a result";
    }
    return failure;
}

}  // namespace vctest

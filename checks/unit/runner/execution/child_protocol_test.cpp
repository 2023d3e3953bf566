/*
 * Checks the record in which a test process sends back its result, and the verdict drawn from that
 * record and the way the process ended. A record is an outcome word, a space, the time in
 * nanoseconds and a newline, with everything after it taken as the message. The wait status is
 * judged first: a record counts only after exit status 0.
 */
#include "execution/child_protocol.hpp"

#include <csignal>
#include <string>
#include <vector>

#include <sys/wait.h>

#include <gtest/gtest.h>

namespace vctest {
namespace {

using namespace std::chrono_literals;

TEST(ChildReport, RoundTripsEveryOutcomeAChildReports) {
    // Newlines, quotes and a trailing `7 0` inside messages show that just the first newline
    // separates the head from the message.
    const std::vector<ChildReport> reports{
        {TestOutcome::ok, "", 0ns},
        {TestOutcome::failed, "", 1234567ns},
        {TestOutcome::failed, "the message the body stopped with\nand its second line", 8ns},
        {TestOutcome::failed_with_message, "line one\nline two with \"quotes\" and 7 0", 42ns},
    };
    for (const ChildReport& report : reports) {
        const std::string record = encode_child_report(report);
        const std::optional<ChildReport> decoded = decode_child_report(record);
        ASSERT_TRUE(decoded.has_value()) << record;
        EXPECT_EQ(decoded->outcome, report.outcome) << record;
        EXPECT_EQ(decoded->message, report.message) << record;
        EXPECT_EQ(decoded->exec_time, report.exec_time) << record;
    }
    // The exact text is pinned too, since a round trip would still pass if both directions changed
    // together.
    EXPECT_EQ(encode_child_report({TestOutcome::failed_with_message, "why", 5ns}),
              "failed-with-message 5\nwhy");
}

TEST(ChildReport, RejectsWhatIsNotOneWholeRecord) {
    // The digits must be ended by a newline and fit the time: twenty nines overflow 64 bits. `ok`
    // may carry no message, unlike `failed`.
    for (const std::string_view record :
         {"", "ok", "ok 12", "ok12\n", "ok \n", "ok -1\n", "ok 1x\n", "ok 99999999999999999999\n",
          "passed 1\n", "ignored 1\n", "ok 1\nunexpected message", "ok\n1 "}) {
        EXPECT_FALSE(decode_child_report(record).has_value()) << '"' << record << '"';
    }
}

struct EndCase {
    // In the form wait() delivers, built with W_EXITCODE(exit code, signal).
    int wait_status;
    std::string record;
    TestOutcome outcome;
    std::string message;
    std::chrono::nanoseconds exec_time;
};

TEST(ChildEnd, JudgedByHowTheProcessEndedThenByItsRecord) {
    const std::string passed = encode_child_report({TestOutcome::ok, "", 3ns});
    // The SIGSEGV and status 101 rows carry a valid passing record and must fail all the same.
    // SIGRTMIN + 1 gets no name in brackets, just its number.
    const std::vector<EndCase> cases{
        {W_EXITCODE(0, 0), passed, TestOutcome::ok, "", 3ns},
        {W_EXITCODE(0, 0), "failed 4\n", TestOutcome::failed, "", 4ns},
        {W_EXITCODE(0, SIGSEGV), passed, TestOutcome::failed_with_message,
         "test process ended by signal 11 (SIGSEGV)", 9ms},
        {W_EXITCODE(0, SIGABRT) | WCOREFLAG, "", TestOutcome::failed_with_message,
         "test process ended by signal 6 (SIGABRT)", 9ms},
        {W_EXITCODE(0, SIGKILL), "", TestOutcome::failed_with_message,
         "test process ended by signal 9 (SIGKILL)", 9ms},
        {W_EXITCODE(0, SIGRTMIN + 1), "", TestOutcome::failed_with_message,
         "test process ended by signal " + std::to_string(SIGRTMIN + 1), 9ms},
        {W_EXITCODE(3, 0), "", TestOutcome::failed_with_message,
         "test process exited with status 3", 9ms},
        {W_EXITCODE(101, 0), passed, TestOutcome::failed_with_message,
         "test process exited with status 101", 9ms},
        {W_EXITCODE(0, 0), "", TestOutcome::failed_with_message,
         "test process exited without reporting a result", 9ms},
        {W_EXITCODE(0, 0), "ok 1", TestOutcome::failed_with_message,
         "test process exited without reporting a result", 9ms},
    };
    for (const EndCase& end : cases) {
        // The 9 ms stand for the runner's own measurement. They are far from the records' 3 and 4
        // ns, so the expected time shows which of the two was used.
        const ChildReport report = judge_child_end(ChildEnd{end.wait_status, end.record, 9ms});
        EXPECT_EQ(report.outcome, end.outcome) << end.message;
        EXPECT_EQ(report.message, end.message);
        EXPECT_EQ(report.exec_time, end.exec_time) << end.message;
    }
}

}  // namespace
}  // namespace vctest

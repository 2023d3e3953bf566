/*
 * Feeds events to a JsonReporter by hand and compares the text it writes, one JSON object to a
 * line. The expected strings fix key order and spacing as well as values. The fixture's helpers
 * supply the result time of 1.5 seconds, the 3 filtered out and the 0.25 seconds for the run. The
 * last test parses a line back to show that escaping loses nothing.
 */
#include "reports/json_reporter.hpp"

#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "reports/reporter_fixture.hpp"

namespace vctest {
namespace {

using testing::alpha;
using testing::beta;
using testing::gamma;
using testing::result;
using testing::tally;

TEST(JsonReporter, EventsWithExactSpacing) {
    std::ostringstream out;
    JsonReporter reporter(out, ReportStyle{});
    reporter.run_started(RunStart{3, std::nullopt});
    reporter.test_started(alpha);
    // The default style drops a passed test's output, so alpha's line has no stdout key; beta's
    // output is kept because it failed.
    reporter.test_finished(result(alpha, TestOutcome::ok, "hidden without --show-output"));
    reporter.test_started(beta);
    // The notice comes out as a timeout event, although the test is still running and its real
    // result follows.
    reporter.test_running_long(beta);
    reporter.test_finished(result(beta, TestOutcome::failed, "line \"one\"\n\ttab\\"));
    reporter.test_finished(result(gamma, TestOutcome::ignored, {}, "not today"));
    reporter.run_finished(tally(1, 1, 1));
    EXPECT_EQ(out.str(),
              "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 3 }\n"
              "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"alpha\" }\n"
              "{ \"type\": \"test\", \"name\": \"alpha\", \"event\": \"ok\" }\n"
              "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"beta\" }\n"
              "{ \"type\": \"test\", \"event\": \"timeout\", \"name\": \"beta\" }\n"
              "{ \"type\": \"test\", \"name\": \"beta\", \"event\": \"failed\", \"stdout\": \"line "
              "\\\"one\\\"\\n\\ttab\\\\\" }\n"
              "{ \"type\": \"test\", \"name\": \"gamma\", \"event\": \"ignored\", \"message\": "
              "\"not today\" }\n"
              "{ \"type\": \"suite\", \"event\": \"failed\", \"passed\": 1, \"failed\": 1, "
              "\"ignored\": 1, "
              "\"measured\": 0, \"filtered_out\": 3, \"exec_time\": 0.25 }\n");
}

TEST(JsonReporter, TimesShownOutputMessagesAndReasons) {
    std::ostringstream out;
    ReportStyle style;
    style.show_output = true;
    style.show_time = true;
    JsonReporter reporter(out, style);
    // The seed is written only when the run has one; with nullopt, as in the test above, the key
    // is left out.
    reporter.run_started(RunStart{2, 12345});
    reporter.test_finished(result(alpha, TestOutcome::ok, "shown\n"));
    reporter.test_finished(
        result(beta, TestOutcome::failed_with_message, {}, "test did not fail as expected"));
    // This shares the event name failed with other failures, so the reason key is what tells a
    // time limit apart.
    reporter.test_finished(result(gamma, TestOutcome::time_limit_exceeded, "slow\n"));
    EXPECT_EQ(
        out.str(),
        "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 2, \"shuffle_seed\": 12345 "
        "}\n"
        "{ \"type\": \"test\", \"name\": \"alpha\", \"event\": \"ok\", \"exec_time\": 1.5, "
        "\"stdout\": \"shown\\n\" }\n"
        "{ \"type\": \"test\", \"name\": \"beta\", \"event\": \"failed\", \"exec_time\": 1.5, "
        "\"message\": \"test did not fail as expected\" }\n"
        "{ \"type\": \"test\", \"name\": \"gamma\", \"event\": \"failed\", \"exec_time\": 1.5, "
        "\"stdout\": \"slow\\n\", \"reason\": \"time limit exceeded\" }\n");
}

TEST(JsonReporter, AMessageWithBytesThatAreNoUtf8IsDecodedFirst) {
    std::ostringstream out;
    JsonReporter reporter(out, ReportStyle{});
    // The byte FF cannot occur in UTF-8, so it is replaced by U+FFFD, whose bytes are EF BF BD;
    // left raw, it would make the line invalid JSON.
    reporter.test_finished(result(beta, TestOutcome::failed_with_message, {}, "stray \xFF byte"));
    EXPECT_EQ(out.str(),
              "{ \"type\": \"test\", \"name\": \"beta\", \"event\": \"failed\", \"message\": "
              "\"stray \xEF\xBF\xBD byte\" }\n");
}

TEST(JsonReporter, EveryLineParsesBackToTheCapturedText) {
    // The space after \x1f also ends the hex escape, which would otherwise take in the d and e of
    // del.
    std::string awkward = "quote\" backslash\\ \b\f\r\n\t ctrl\x01\x1f del\x7f utf8 \xC3\xA9";
    std::ostringstream out;
    JsonReporter reporter(out, ReportStyle{});
    reporter.test_finished(result(alpha, TestOutcome::failed, awkward));
    const auto parsed = nlohmann::json::parse(out.str());
    EXPECT_EQ(parsed.at("stdout").get<std::string>(), awkward);
    // A parser accepts a raw delete character too, so the round trip alone would not show that it
    // was escaped.
    EXPECT_NE(out.str().find("ctrl\\u0001\\u001f del\\u007f"), std::string::npos) << out.str();
}

}  // namespace
}  // namespace vctest

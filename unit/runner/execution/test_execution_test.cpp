/*
 * Checks how the failure of a test body, or its absence, is weighed against the failure the test
 * expected. Each case is a row of parameters passed to judge, whose outcome and message must both
 * match.
 */
#include "execution/test_execution.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace vctest {
namespace {

// An empty failure means the body ran to its end; otherwise it holds the failure's text.
struct JudgeCase {
    ExpectedFailure expected;
    std::optional<std::string> failure;
    TestOutcome outcome;
    std::string message;
};

class Judge : public ::testing::TestWithParam<JudgeCase> {};

TEST_P(Judge, WeighsTheBodyAgainstTheExpectedFailure) {
    const Verdict verdict = judge(GetParam().expected, GetParam().failure);
    EXPECT_EQ(verdict.outcome, GetParam().outcome);
    EXPECT_EQ(verdict.message, GetParam().message);
}

using Mode = ExpectedFailure::Mode;
// An expected text needs to be just a part of the failure: "oo" is found in "boom", "bang" is not,
// and then the message quotes both. An unexpected failure gets no message.
INSTANTIATE_TEST_SUITE_P(
    ExpectedFailures, Judge,
    ::testing::Values(JudgeCase{{}, std::nullopt, TestOutcome::ok, ""},
                      JudgeCase{{}, "boom", TestOutcome::failed, ""},
                      JudgeCase{{Mode::any}, "boom", TestOutcome::ok, ""},
                      JudgeCase{{Mode::any},
                                std::nullopt,
                                TestOutcome::failed_with_message,
                                "test did not fail as expected"},
                      JudgeCase{{Mode::with_message, "oo"}, "boom", TestOutcome::ok, ""},
                      JudgeCase{{Mode::with_message, "oo"},
                                std::nullopt,
                                TestOutcome::failed_with_message,
                                "test did not fail as expected"},
                      JudgeCase{{Mode::with_message, "bang"},
                                "boom",
                                TestOutcome::failed_with_message,
                                "failure message did not contain the expected text\n      message: "
                                "\"boom\"\n expected text: \"bang\""}));

}  // namespace
}  // namespace vctest

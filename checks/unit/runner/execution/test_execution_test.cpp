/*
 * Checks two things about running a single test body: the verdict drawn from its failure, or lack
 * of one, against the failure it was expected to give, and the time it is charged. The verdict
 * checks are a table fed to one parameterized test. The timing checks run real bodies that sleep
 * inside an UncountedWait, one measured from its result and one watched from a second thread while
 * it still waits.
 */
#include "execution/test_execution.hpp"

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <vctest/test_clock.hpp>

#include "execution/running_tests.hpp"
#include "fake_tests.hpp"

namespace vctest {
namespace {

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
// A required text only has to occur somewhere in the failure: "oo" is found in "boom" and gives
// ok, while "bang" is not and gives a message quoting both. An unexpected failure leaves the
// message empty.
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

using namespace std::chrono_literals;

// The body waits 300 ms for "another test" and works 20 ms; while it waits,
// its clock as the runner reads it stands still.
void waits_then_works() {
    {
        const UncountedWait waiting;
        std::this_thread::sleep_for(300ms);
    }
    std::this_thread::sleep_for(20ms);
}

TEST(ExecuteTest, ATestsTimeLeavesOutItsUncountedWaits) {
    const TestDescriptor test = testing::fake_test("waits_then_works", &waits_then_works);
    const TestResult result = execute_test(test, true, 2);
    ASSERT_TRUE(result.exec_time);
    EXPECT_GE(*result.exec_time, 20ms);
    // The bound lies below the 300 ms wait, so counting the wait would fail here, yet it leaves
    // 230 ms of slack over the 20 ms of work.
    EXPECT_LT(*result.exec_time, 250ms);
}

std::atomic<bool> in_wait{false};
std::atomic<bool> wait_over{false};

void waits_until_released() {
    const UncountedWait waiting;
    // Set only after the UncountedWait exists, so whoever sees the flag finds the clock already
    // standing still.
    in_wait.store(true);
    while (!wait_over.load()) {
        std::this_thread::sleep_for(1ms);
    }
}

TEST(ExecuteTest, AWaitingTestsClockStandsStillForOtherThreads) {
    const TestDescriptor test = testing::fake_test("waits", &waits_until_released);
    std::atomic<bool>& waiting = in_wait;
    std::atomic<bool>& release = wait_over;
    std::thread runner([&] { (void)execute_test(test, true, 2); });
    while (!waiting.load()) {
        std::this_thread::sleep_for(1ms);
    }
    const auto first = running_test_clock(test);
    std::this_thread::sleep_for(50ms);
    const auto second = running_test_clock(test);
    // Releasing must come before the join, which would otherwise never return, and both come
    // before the ASSERT, whose early return would destroy a joinable thread and terminate the
    // program.
    release.store(true);
    runner.join();
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(second->waiting);
    EXPECT_EQ(first->counted, second->counted);
    EXPECT_FALSE(running_test_clock(test)) << "a finished test has no clock";
}

}  // namespace
}  // namespace vctest

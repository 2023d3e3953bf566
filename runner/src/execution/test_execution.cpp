/*
 * Runs one test body on the calling thread and turns the way it ended into a TestResult.
 * execute_test sets up the capture, the test's turn and its clock, then run_body converts an
 * escaping exception into a Stop, and judge weighs that against the expected failure. A refused
 * turn, and after it an interrupt, can still override that verdict, so the order of the last steps
 * matters.
 */
#include "execution/test_execution.hpp"

#include <array>
#include <chrono>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <utility>

#include <pthread.h>

#include <vctest/check.hpp>

#include "capture/failure_context.hpp"
#include "capture/output_capture.hpp"
#include "capture/stop_report.hpp"
#include "execution/interrupts.hpp"
#include "execution/running_tests.hpp"
#include "execution/start_order.hpp"

namespace vctest {
namespace {

// message is the bare text that judge matches; report goes to standard error.
struct Stop {
    std::string message;
    std::string report;
    // Where a check stopped the body and what it said, in one text.
    std::string summary;
};

// Gives "file:line:column: message", for example "a.cpp:12:5: x is 3".
std::string located(const TestFailure& failure) {
    return std::string(failure.where().file_name()) + ':' + std::to_string(failure.where().line()) +
           ':' + std::to_string(failure.where().column()) + ": " + failure.message();
}

// Empty when the body returned. TestFailure has its own handler because it carries the source
// location; for other exceptions the summary is just the message. The exception wait_for_turn
// throws on refusal ends up here too, so the caller has to ask the turn about it.
std::optional<Stop> run_body(const TestDescriptor& test, unsigned thread_number) {
    try {
        test.body();
        return std::nullopt;
    } catch (const TestFailure& failure) {
        return Stop{failure.message(), stop_report(test.name, thread_number, failure),
                    located(failure)};
    } catch (const std::exception& error) {
        return Stop{error.what(), stop_report(test.name, thread_number, error.what()),
                    error.what()};
    } catch (...) {
        constexpr std::string_view kUnknown = "unknown exception";
        return Stop{std::string(kUnknown), stop_report(test.name, thread_number, kUnknown),
                    std::string(kUnknown)};
    }
}

}  // namespace

// A break means the body returned although a failure was expected, and leads to the last return.
Verdict judge(const ExpectedFailure& expected, const std::optional<std::string>& failure_message) {
    switch (expected.mode) {
        case ExpectedFailure::Mode::none:
            return {failure_message ? TestOutcome::failed : TestOutcome::ok, {}};
        case ExpectedFailure::Mode::any:
            if (failure_message) {
                return {TestOutcome::ok, {}};
            }
            break;
        case ExpectedFailure::Mode::with_message:
            if (!failure_message) {
                break;
            }
            if (failure_message->find(expected.message_contains) != std::string::npos) {
                return {TestOutcome::ok, {}};
            }
            return {TestOutcome::failed_with_message,
                    "failure message did not contain the expected text\n      message: " +
                        debug_form(*failure_message) +
                        "\n expected text: " + debug_form(expected.message_contains)};
    }
    return {TestOutcome::failed_with_message, "test did not fail as expected"};
}

void name_thread(pthread_t thread, std::string_view name) {
    // pthread names hold at most 15 bytes.
    std::array<char, 16> truncated{};
    // Copies at most 15 bytes, so the zero-filled array keeps its terminator.
    name.substr(0, truncated.size() - 1).copy(truncated.data(), truncated.size() - 1);
    pthread_setname_np(thread, truncated.data());
}

TestResult execute_test(const TestDescriptor& test, bool capture, unsigned thread_number) {
    TestResult result;
    result.test = &test;
    std::optional<ThreadCapture> thread_capture;
    if (capture) {
        thread_capture.emplace(result.captured_output);
    }

    std::optional<Stop> stop;
    // Its place in the start order, given up as this returns.
    TestTurn turn(thread_number);
    {
        const FailureContextScope context;
        const RunningTestMark running(test);
        stop = run_body(test, thread_number);
        // Read before the stop report is written, so that writing it does not count as test time.
        result.exec_time = running.counted();
        if (stop && !turn.refused()) {
            // What the test added for a failure comes after the stop report.
            std::cerr << stop->report << context.text() << std::flush;
        }
    }
    // Ends the capture only after the stop report has gone to std::cerr, so the report is captured
    // with the body's output.
    thread_capture.reset();

    Verdict verdict = judge(test.expected_failure,
                            stop ? std::optional<std::string>(stop->message) : std::nullopt);
    result.outcome = verdict.outcome;
    result.message = std::move(verdict.message);
    // Only an unexpected stop gets a stop message; a mismatch with the expected text is explained
    // in result.message.
    if (stop && result.outcome == TestOutcome::failed) {
        result.stop_message = std::move(stop->summary);
    }
    // Overrides the verdict: a test expecting any failure would otherwise pass on the refusal's
    // own exception.
    if (turn.refused()) {
        // It never worked: what it shows is the refusal, not a fault.
        result.outcome = TestOutcome::interrupted;
        result.message = kFailFastMessage;
        result.stop_message.clear();
        result.captured_output.clear();
    } else if (is_failure(result.outcome)) {
        // Must precede the end of turn, whose destructor passes the failure on before it lets the
        // next test go. Coming after judge, an expected failure does not count.
        turn.failed();
    }
    // Comes last so that the signal's message replaces the fail-fast one.
    mark_interrupted(result);
    return result;
}

void mark_interrupted(TestResult& result) {
    const std::optional<int> signal = interrupt_signal();
    // A refused test is already interrupted here, hence the second condition.
    if (!signal || !(is_failure(result.outcome) || result.outcome == TestOutcome::interrupted)) {
        return;
    }
    result.outcome = TestOutcome::interrupted;
    result.message = interrupted_message(*signal);
    result.stop_message.clear();
    // What it wrote shows the interrupt's own work (tool runs killed), not a fault.
    result.captured_output.clear();
}

}  // namespace vctest

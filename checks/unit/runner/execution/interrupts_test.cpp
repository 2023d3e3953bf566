/*
 * Checks that the runner handles SIGHUP, SIGINT and SIGTERM unless the process inherited them as
 * ignored, and that it puts back the action it found. Each row sets an inherited action, creates
 * InterruptHandlers in an inner scope, and reads the action during and after that scope. Signal
 * actions belong to the whole process, so the one from before the row is saved first and restored
 * last.
 */
#include "execution/interrupts.hpp"

#include <csignal>
#include <string>

#include <gtest/gtest.h>

namespace vctest {
namespace {

struct DispositionCase {
    const char* name;
    int signal;
    void (*inherited)(int);
    bool handled;
};

// gtest finds this overload by name lookup and prints the row's name; without it a failure would
// show the raw bytes.
void PrintTo(const DispositionCase& row, std::ostream* out) { *out << row.name; }

// A null new action makes sigaction report the current one without changing it.
void (*handler_of(int signal))(int) {
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    return current.sa_handler;
}

class InheritedDisposition : public ::testing::TestWithParam<DispositionCase> {};

// The handlers are only installed and looked at, never raised: a signal
// would stop every later run of this process.
TEST_P(InheritedDisposition, DecidesWhetherTheRunnerHandlesTheSignal) {
    const DispositionCase& row = GetParam();
    struct sigaction inherited {};
    inherited.sa_handler = row.inherited;
    sigemptyset(&inherited.sa_mask);
    struct sigaction before {};
    ASSERT_EQ(::sigaction(row.signal, &inherited, &before), 0);
    {
        const InterruptHandlers handlers;
        if (row.handled) {
            EXPECT_NE(handler_of(row.signal), row.inherited) << "the runner's handler is in place";
            // Differing from the inherited SIG_DFL is not enough: SIG_IGN differs from it too, and
            // would swallow the signal.
            EXPECT_NE(handler_of(row.signal), SIG_IGN);
        } else {
            EXPECT_EQ(handler_of(row.signal), SIG_IGN) << "an ignored signal stays ignored";
        }
    }
    EXPECT_EQ(handler_of(row.signal), row.inherited) << "the scope gives the action back";
    ::sigaction(row.signal, &before, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, InheritedDisposition,
    ::testing::Values(DispositionCase{"hangup_ignored_under_nohup", SIGHUP, SIG_IGN, false},
                      DispositionCase{"interrupt_ignored_in_background_job", SIGINT, SIG_IGN,
                                      false},
                      DispositionCase{"terminate_ignored", SIGTERM, SIG_IGN, false},
                      DispositionCase{"hangup_default", SIGHUP, SIG_DFL, true},
                      DispositionCase{"interrupt_default", SIGINT, SIG_DFL, true},
                      DispositionCase{"terminate_default", SIGTERM, SIG_DFL, true}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
}  // namespace vctest

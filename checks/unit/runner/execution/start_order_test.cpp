// The run's start order as tests meet it in vctest::wait_for_turn: tests on
// many worker threads get their turn in selection order, and --fail-fast
// refuses the turn of every test after a failure.

#include "execution/start_order.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "execution/schedule.hpp"
#include "execution/worker_pool.hpp"
#include "fake_tests.hpp"
#include "recording_reporter.hpp"
#include "selection/selection.hpp"

namespace vctest {
namespace {

using testing::fake_test;
using testing::RecordingReporter;

std::mutex turns_mutex;
std::vector<std::string> turns_taken;

std::string test_name(std::size_t number) {
    return (number < 10 ? "t0" : "t") + std::to_string(number);
}

// A body for each test, so that each knows its own name: the pool names
// only the threads of tests that run long.
template <std::size_t N>
void takes_its_turn() {
    // Later tests come to the wait sooner, so without the order they would
    // take their turns backwards.
    std::this_thread::sleep_for(std::chrono::milliseconds(12 - N));
    wait_for_turn();
    const std::scoped_lock lock(turns_mutex);
    turns_taken.push_back(test_name(N));
}

template <std::size_t N>
void fails_in_its_turn() {
    takes_its_turn<N>();
    throw std::runtime_error("boom");
}

// Ends without waiting for its turn: it must hold up no other.
void never_waits() {}

struct StartOrderCase {
    const char* name;
    std::size_t threads;
    std::optional<std::uint64_t> seed;
    bool fail_fast = false;
    // The test (by name order) whose body fails.
    std::optional<std::size_t> failing{};
};

void PrintTo(const StartOrderCase& row, std::ostream* out) { *out << row.name; }

constexpr std::size_t kTests = 12;

// t00..t11; every third test never waits for its turn.
template <std::size_t... N>
constexpr std::array<TestBody, kTests> waiting_bodies(std::index_sequence<N...>) {
    return {&takes_its_turn<N>...};
}

template <std::size_t... N>
constexpr std::array<TestBody, kTests> failing_bodies(std::index_sequence<N...>) {
    return {&fails_in_its_turn<N>...};
}

constexpr std::array<TestBody, kTests> kWaitingBodies =
    waiting_bodies(std::make_index_sequence<kTests>());
constexpr std::array<TestBody, kTests> kFailingBodies =
    failing_bodies(std::make_index_sequence<kTests>());

std::vector<TestDescriptor> fake_suite(std::optional<std::size_t> failing) {
    std::vector<TestDescriptor> tests;
    static const std::array<std::string, kTests> names = [] {
        std::array<std::string, kTests> all;
        for (std::size_t i = 0; i < kTests; ++i) {
            all[i] = test_name(i);
        }
        return all;
    }();
    for (std::size_t i = 0; i < kTests; ++i) {
        TestBody body = i % 3 == 1 ? &never_waits : kWaitingBodies[i];
        if (failing && i == *failing) {
            body = kFailingBodies[i];
        }
        tests.push_back(fake_test(names[i], body));
    }
    return tests;
}

class TurnOrder : public ::testing::TestWithParam<StartOrderCase> {};

TEST_P(TurnOrder, FollowsTheSelectionAtAnyThreadCount) {
    const StartOrderCase& row = GetParam();
    const std::vector<TestDescriptor> tests = fake_suite(row.failing);
    std::vector<const TestDescriptor*> registry;
    for (const TestDescriptor& test : tests) {
        registry.push_back(&test);
    }
    SelectionRules rules;
    rules.shuffle_seed = row.seed;
    const std::vector<SelectedTest> selected = select_tests(registry, rules);

    std::vector<std::string> expected;
    std::vector<std::string> cut_short;
    bool failed = false;
    for (const SelectedTest& test : selected) {
        if (test.test->body == &never_waits) {
            continue;
        }
        (failed && row.fail_fast ? cut_short : expected).emplace_back(test.test->name);
        failed = failed || std::find(kFailingBodies.begin(), kFailingBodies.end(),
                                     test.test->body) != kFailingBodies.end();
    }

    turns_taken.clear();
    RecordingReporter reporter;
    ExecutionSettings settings;
    settings.threads = row.threads;
    settings.capture = false;
    settings.fail_fast = row.fail_fast;
    RunTally tally;
    {
        const StartOrder order(row.fail_fast);
        WorkerPool pool(false, row.threads);
        tally = execute_tests(selected, settings, pool, reporter);
    }
    EXPECT_EQ(turns_taken, expected);
    std::vector<std::string> refused;
    for (const TestResult& result : reporter.results) {
        if (result.outcome == TestOutcome::interrupted) {
            EXPECT_EQ(result.message, kFailFastMessage);
            refused.emplace_back(result.test->name);
        }
    }
    if (row.threads > 1) {
        // All started at once: each test after the failure was waiting, and
        // all are refused at once, in no order.
        std::sort(refused.begin(), refused.end());
        std::sort(cut_short.begin(), cut_short.end());
        EXPECT_EQ(refused, cut_short);
    } else {
        EXPECT_EQ(refused, std::vector<std::string>{}) << "one at a time, none was waiting";
    }
    EXPECT_EQ(tally.interrupted, refused.size());
}

INSTANTIATE_TEST_SUITE_P(
    Runs, TurnOrder,
    ::testing::Values(StartOrderCase{"name_order_one_thread", 1, std::nullopt},
                      StartOrderCase{"name_order_many_threads", kTests, std::nullopt},
                      StartOrderCase{"seed_7_one_thread", 1, 7},
                      StartOrderCase{"seed_7_many_threads", kTests, 7},
                      StartOrderCase{"seed_99_many_threads", kTests, 99},
                      StartOrderCase{"failure_without_fail_fast", kTests, std::nullopt, false, 3},
                      StartOrderCase{"fail_fast_many_threads", kTests, std::nullopt, true, 3},
                      StartOrderCase{"fail_fast_one_thread", 1, std::nullopt, true, 3}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(TurnOrder, AnInterruptRefusesEveryWaitingTurnAtOnce) {
    StartOrder order(false);
    bool refused = false;
    std::thread waiting([&] {
        // Place 3: it waits for place 2, which never ends.
        const TestTurn turn(kFirstTestNumber + 1);
        try {
            wait_for_turn();
        } catch (const TurnRefused&) {
            refused = turn.refused();
        }
    });
    order.interrupt();
    waiting.join();
    EXPECT_TRUE(refused);
}

TEST(TurnOrder, OutsideARunTheTurnIsAtOnce) {
    const TestTurn turn(57);
    wait_for_turn();
    SUCCEED() << "no run holds an order: nothing to wait for";
}

}  // namespace
}  // namespace vctest

#pragma once

#include <vctest/start_order.hpp>

namespace vctest {

// The schedule numbers the tests it starts from this up, in start order
// (thread 1 is the runner's own); the number is a test's place in the order.
inline constexpr unsigned kFirstTestNumber = 2;

// The start order of one run of tests in this process (vctest::wait_for_turn);
// without one, wait_for_turn returns at once. One at a time.
class StartOrder {
  public:
    // `stop_after_failure`: --fail-fast.
    explicit StartOrder(bool stop_after_failure);
    StartOrder(const StartOrder&) = delete;
    StartOrder& operator=(const StartOrder&) = delete;
    ~StartOrder();

    // The run was interrupted: every test that waits, or comes to wait, for
    // its turn is refused at once.
    void interrupt();
};

// The calling thread's test holds place `number` for one scope; its end lets
// the next test go.
class TestTurn {
  public:
    explicit TestTurn(unsigned number) noexcept;
    TestTurn(const TestTurn&) = delete;
    TestTurn& operator=(const TestTurn&) = delete;
    ~TestTurn();

    // The test failed: with --fail-fast, no later test goes on.
    void failed() noexcept { failed_ = true; }
    // Its wait_for_turn was refused (--fail-fast after a failure, or an
    // interrupt).
    [[nodiscard]] bool refused() const noexcept { return refused_; }

  private:
    friend void wait_for_turn();

    unsigned number_;
    TestTurn* previous_;
    bool failed_ = false;
    bool refused_ = false;
};

// "cut short by --fail-fast": the message of a test whose turn was refused.
inline constexpr const char* kFailFastMessage = "cut short by --fail-fast";

}  // namespace vctest

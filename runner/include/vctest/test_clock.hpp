#pragma once

#include <chrono>

namespace vctest {

// Time the running test spends in this scope is not its own: a test waiting
// for a lock that lets only one test work at a time (the suite's ENV_LOCK)
// waits inside one. The test's time in every report, --ensure-time and its
// long-running notice then count only what it did outside such waits. On a
// thread that runs no test it does nothing.
class UncountedWait {
  public:
    UncountedWait() noexcept;
    UncountedWait(const UncountedWait&) = delete;
    UncountedWait& operator=(const UncountedWait&) = delete;
    ~UncountedWait();

  private:
    std::chrono::steady_clock::time_point began_;
};

}  // namespace vctest

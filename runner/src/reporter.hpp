#pragma once

#include <vctest/test_descriptor.hpp>

#include "test_result.hpp"

namespace vctest {

// Receives the run's events, always on the runner's main thread. Each hook is
// named by when it fires.
class Reporter {
  public:
    Reporter() = default;
    Reporter(const Reporter&) = delete;
    Reporter& operator=(const Reporter&) = delete;
    virtual ~Reporter() = default;

    virtual void run_started(const RunStart& start) = 0;
    virtual void test_started(const TestDescriptor& test) = 0;
    virtual void test_finished(const TestResult& result) = 0;
    virtual void test_running_long(const TestDescriptor& test) = 0;
    virtual void run_finished(const RunTally& tally) = 0;

    // The runner is about to wait for running tests, or to start one that
    // writes straight to the standard streams: what was reported so far must
    // reach its destination now.
    virtual void flush() {}
};

}  // namespace vctest

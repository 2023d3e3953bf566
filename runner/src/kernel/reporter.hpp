#pragma once

#include <vctest/test_descriptor.hpp>

#include "kernel/test_result.hpp"

namespace vctest {

// The run's events, always delivered on the runner's main thread. Each hook
// is named by when it fires.
class RunEvents {
  public:
    RunEvents() = default;
    RunEvents(const RunEvents&) = delete;
    RunEvents& operator=(const RunEvents&) = delete;
    virtual ~RunEvents() = default;

    virtual void run_started(const RunStart& start) = 0;
    virtual void test_started(const TestDescriptor& test) = 0;
    virtual void test_finished(const TestResult& result) = 0;
    virtual void test_running_long(const TestDescriptor& test) = 0;
    virtual void run_finished(const RunTally& tally) = 0;
    // The runner is about to wait for running tests, or to start one that
    // writes straight to the standard streams: what was reported so far must
    // reach its destination now.
    virtual void flush_due() = 0;
};

// The base of every report format: each hook does nothing, and a format
// overrides only the events it shows.
class Reporter : public RunEvents {
  public:
    void run_started(const RunStart&) override {}
    void test_started(const TestDescriptor&) override {}
    void test_finished(const TestResult&) override {}
    void test_running_long(const TestDescriptor&) override {}
    void run_finished(const RunTally&) override {}
    void flush_due() override {}
};

}  // namespace vctest

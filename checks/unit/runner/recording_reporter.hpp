/*
 * Keeps a run's events in memory so that a test can check their order and content afterwards.
 * Callbacks append lines to one shared list, and a finished test also has its whole result copied
 * to a second one.
 */
#pragma once

#include <string>
#include <vector>

#include "kernel/reporter.hpp"

namespace vctest::testing {

// Records every event as a short line, and every result.
class RecordingReporter final : public RunEvents {
  public:
    void run_started(const RunStart& start) override {
        events.push_back("run started " + std::to_string(start.test_count));
    }
    void test_started(const TestDescriptor& test) override {
        events.push_back("started " + std::string(test.name));
    }
    void test_finished(const TestResult& result) override {
        events.push_back("finished " + std::string(result.test->name));
        // The copy still points at the test's descriptor, which must outlive this list.
        results.push_back(result);
    }
    void test_running_long(const TestDescriptor& test) override {
        events.push_back("running long " + std::string(test.name));
    }
    void run_finished(const RunTally&) override { events.emplace_back("run finished"); }
    void flush_due() override {
        if (record_flushes) {
            events.emplace_back("flush");
        }
    }

    // Off by default, so that flush calls do not upset exact comparisons of the event list.
    bool record_flushes = false;
    std::vector<std::string> events;
    std::vector<TestResult> results;
};

}  // namespace vctest::testing

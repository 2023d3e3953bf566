#pragma once

#include <ostream>

#include "reporter.hpp"

namespace vctest {

// The deprecated --logfile: one line per finished test, its outcome word(s)
// and its name.
class LogfileWriter final : public Reporter {
  public:
    explicit LogfileWriter(std::ostream& log) : log_(log) {}

    void run_started(const RunStart&) override {}
    void test_started(const TestDescriptor&) override {}
    void test_finished(const TestResult& result) override;
    void test_running_long(const TestDescriptor&) override {}
    void run_finished(const RunTally&) override { log_.flush(); }

  private:
    std::ostream& log_;
};

}  // namespace vctest

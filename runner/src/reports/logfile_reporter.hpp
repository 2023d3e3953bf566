#pragma once

#include <ostream>

#include "kernel/reporter.hpp"

namespace vctest {

// The deprecated --logfile: one line per finished test, its outcome word(s)
// and its name.
class LogfileReporter final : public Reporter {
  public:
    explicit LogfileReporter(std::ostream& log) : log_(log) {}

    void test_finished(const TestResult& result) override;
    void run_finished(const RunTally&) override { log_.flush(); }

  private:
    std::ostream& log_;
};

}  // namespace vctest

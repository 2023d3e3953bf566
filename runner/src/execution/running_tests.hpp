#pragma once

#include <string_view>

namespace vctest {

// Marks the test the calling thread runs for one scope, so the exit guards
// can name it.
class RunningTestMark {
  public:
    explicit RunningTestMark(std::string_view name);
    RunningTestMark(const RunningTestMark&) = delete;
    RunningTestMark& operator=(const RunningTestMark&) = delete;
    ~RunningTestMark();

  private:
    std::string_view name_;
    std::string_view previous_;
};

// A test body of this process that calls exit() or quick_exit() would end
// the run with the status it chose, 0 included, and no report. The guards
// (atexit and at_quick_exit handlers, installed once) turn that into
// "error: test <name> ended the process by calling exit()" on standard
// error, after what the report had written so far, and status 101. An exit
// while no test runs (the runner's own, at the end) passes untouched.
void install_exit_guards();

}  // namespace vctest

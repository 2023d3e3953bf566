#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "report.hpp"

namespace vc_bench {

// The executables this build produced.
struct Programs {
    std::filesystem::path vesk;
    std::filesystem::path suite;
    std::filesystem::path empty_program;
    std::filesystem::path durable_floor;
    std::filesystem::path empty_runner_suite;
    std::filesystem::path empty_gtest_suite;
};

struct Settings {
    int startup_rounds = 0;  // side-by-side runs of the tool and the empty program
    int suite_rounds = 0;    // side-by-side runs of the suites and their yardsticks
    unsigned cores = 0;
};

// Each benchmark adds its figures to the report. Every run of the tool is
// checked to have taken the path it stands for, and every suite run to have
// passed, so a figure never describes a run that did something else.
class Benchmarks {
  public:
    Benchmarks(Programs programs, Settings settings);

    void hook_idle_nothing_changes(Report& report);
    void hook_idle_mismatch(Report& report);
    void suite(Report& report);
    void runner(Report& report);
    // The peaks of every run of the tool and of the suite made so far.
    void peak_memory(Report& report) const;

  private:
    bool suite_has_process_per_test() const;

    Programs programs_;
    Settings settings_;
    std::vector<std::string> hook_environment_;
    std::vector<std::string> suite_environment_;
    long tool_peak_kib_ = 0;
    long suite_peak_kib_ = 0;
};

}  // namespace vc_bench

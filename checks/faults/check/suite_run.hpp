#pragma once

#include <chrono>
#include <filesystem>

#include <vc_process/communicate.hpp>

namespace vc_faults {

struct SuiteRunRequest {
    std::filesystem::path suite;
    std::filesystem::path working_directory;
    std::filesystem::path vesk;  // given to the suite as VESK_BIN
    std::chrono::seconds time_limit{120};
};

// Runs the suite with one test thread against `vesk`: standard input from /dev/null, both
// outputs captured, the runner's own variables (VCTEST_*) removed from its environment so
// the report has its default form. A run past the time limit is killed with its process
// group. Throws std::system_error when the suite cannot be started or watched.
[[nodiscard]] vc_process::Communication run_suite(const SuiteRunRequest& request);

}  // namespace vc_faults

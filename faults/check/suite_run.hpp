#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace vc_faults {

struct SuiteRunRequest {
    std::filesystem::path suite;
    std::filesystem::path working_directory;
    std::filesystem::path vesk;  // given to the suite as VESK_BIN
    std::chrono::seconds time_limit{120};
};

struct SuiteRunResult {
    std::optional<int> exit_code;  // none when the suite was killed by a signal
    int signal = 0;
    bool timed_out = false;
    std::string stdout_bytes;
    std::string stderr_bytes;
};

// Runs the suite with one test thread against `vesk`: standard input from /dev/null, both
// outputs captured, the runner's own variables (VCTEST_*) removed from its environment so
// the report has its default form. A run past the time limit is killed with its process
// group. Throws std::system_error when the suite cannot be started or watched.
[[nodiscard]] SuiteRunResult run_suite(const SuiteRunRequest& request);

}  // namespace vc_faults

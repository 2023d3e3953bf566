#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "cli/environment.hpp"
#include "cli/options.hpp"
#include "selection/selection.hpp"

namespace vctest {

// The test protocol of CI systems and build engines (Bazel's test runner
// defines it), which the runner follows beside its own command line.

// --partition, else TEST_TOTAL_SHARDS with TEST_SHARD_INDEX (0-based), else
// none. A malformed or inconsistent value is a UsageError.
std::optional<Partition> partition(const RunOptions& options, const EnvironmentLookup& environment);

// Creates TEST_SHARD_STATUS_FILE, or updates its time, when it is set: the
// runner tells the engine that it understood the sharding variables. A file
// that cannot be touched is a UsageError.
void touch_shard_status_file(const EnvironmentLookup& environment);

// XML_OUTPUT_FILE, when set and not empty: where a JUnit document of the run
// goes as well as the chosen report.
std::optional<std::filesystem::path> xml_output_file(const EnvironmentLookup& environment);

// "K/N" with 1 <= K <= N, as --partition takes it; absent when `text` is not.
std::optional<Partition> parse_partition(std::string_view text);

}  // namespace vctest

#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "captured_run.hpp"
#include "text.hpp"

namespace vc_suite {

// Where the tool's canonical rendering of the one-step notice is kept,
// relative to the project root (the suite's working directory).
inline constexpr std::string_view reference_file_path =
    "tests/fixtures/version_changelog_block_reference.txt";
inline constexpr std::string_view reference_perch_id = "reference-perch";

// Lays out the one-step upgrade (perch "reference-perch", the six-entry
// changelog, sentinel 1.10.9) in `root`, whose suite environment is already
// set, and runs the hook for 1.10.10.
CapturedRun run_reference_hook(const std::filesystem::path& root);

}  // namespace vc_suite

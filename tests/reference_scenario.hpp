#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "captured_run.hpp"
#include "text.hpp"

namespace vc_suite {

// Where the tool's canonical rendering of the one-step notice is kept,
// relative to the project root (the suite's working directory).
inline constexpr std::string_view kReferenceFilePath =
    "tests/fixtures/version_changelog_block_reference.txt";

// The places the reference file is looked for, in order: the path above in
// the working directory, then where an installation keeps it beside the suite.
std::vector<std::filesystem::path> reference_file_places();

// The first of `places` that reads as UTF-8 text: its path and its text.
struct ReferenceFile {
    std::filesystem::path path;
    std::string text;
};
std::optional<ReferenceFile> read_reference_file(const std::vector<std::filesystem::path>& places);

// The command that rewrites the reference file from the tool's rendering,
// as the reference notes quote it: in the build tree, the build's
// regenerate-reference target; elsewhere (an installation), the installed
// regeneration tool beside the suite writing `target`.
std::string regeneration_command(const std::filesystem::path& target);

inline constexpr std::string_view kReferencePerchId = "reference-perch";

// Lays out the one-step upgrade (perch "reference-perch", the six-entry
// changelog, sentinel 1.10.9) in `root`, whose suite environment is already
// set, and runs the hook for 1.10.10.
CapturedRun run_reference_hook(const std::filesystem::path& root);

}  // namespace vc_suite

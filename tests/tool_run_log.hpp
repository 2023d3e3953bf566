#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "sandbox_listing.hpp"
#include "tool_run_record.hpp"

namespace vc_suite {

// The tool runs of one sandbox pass, in order, each with what it did to the
// sandbox and, when states are kept, a copy of the sandbox as the run met it.
// While it lives it is the log of its thread, which before_tool_run and
// note_tool_run write to; not nested.
class ToolRunLog {
  public:
    // `state_directory`: where the state before run n is copied, as
    // run-<n>/sandbox; nothing, when no state is kept.
    ToolRunLog(std::filesystem::path sandbox_root,
               std::optional<std::filesystem::path> state_directory);
    ToolRunLog(const ToolRunLog&) = delete;
    ToolRunLog& operator=(const ToolRunLog&) = delete;
    ~ToolRunLog();

    const std::vector<ToolRunRecord>& runs() const noexcept { return runs_; }
    // Per run, the copy of the sandbox it met; nothing where none was kept.
    const std::vector<std::optional<std::filesystem::path>>& kept_states() const noexcept {
        return kept_states_;
    }

  private:
    friend void before_tool_run();
    friend void note_tool_run(ToolRunRecord record);
    friend std::optional<std::filesystem::path> keep_whole_output(std::string_view bytes,
                                                                  std::string_view stream) noexcept;

    std::filesystem::path sandbox_root_;
    std::optional<std::filesystem::path> state_directory_;
    std::optional<SandboxListing> listing_before_;
    std::optional<std::filesystem::path> state_before_;
    std::vector<ToolRunRecord> runs_;
    std::vector<std::optional<std::filesystem::path>> kept_states_;
};

// Called just before a run starts: the log of this thread, if any, lists the
// sandbox and, when it keeps states, copies it. A copy that fails is named in
// what the test shows if it fails, and that run gets no rerun script.
void before_tool_run();

// Keeps the whole of a long output stream (`stream`: "stdout" or "stderr") of
// the run in progress in a file and names it: in TEST_UNDECLARED_OUTPUTS_DIR
// when a build engine sets it, else beside the states a log keeps
// (run-<n>/<stream>); nothing when neither is there or the file cannot be
// written. Never throws.
std::optional<std::filesystem::path> keep_whole_output(std::string_view bytes,
                                                       std::string_view stream) noexcept;

// Adds a finished run to what the running test shows if it fails, and to the
// log of this thread when there is one, with the sandbox changes since
// before_tool_run.
void note_tool_run(ToolRunRecord record);

}  // namespace vc_suite

#pragma once

#include <vector>

#include "tool_run_record.hpp"

namespace vc_suite {

// The tool runs of one sandbox pass, in order. While it lives it is the log
// of its thread, which note_tool_run writes to; not nested.
class ToolRunLog {
  public:
    ToolRunLog();
    ToolRunLog(const ToolRunLog&) = delete;
    ToolRunLog& operator=(const ToolRunLog&) = delete;
    ~ToolRunLog();

    const std::vector<ToolRunRecord>& runs() const noexcept { return runs_; }

  private:
    friend void note_tool_run(ToolRunRecord record);
    std::vector<ToolRunRecord> runs_;
};

// Adds a finished run to what the running test shows if it fails, and to the
// log of this thread when there is one.
void note_tool_run(ToolRunRecord record);

}  // namespace vc_suite

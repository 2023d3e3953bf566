#include "tool_run_log.hpp"

#include <utility>

#include <vctest/failure_context.hpp>

namespace vc_suite {
namespace {

thread_local ToolRunLog* current_log = nullptr;

}  // namespace

ToolRunLog::ToolRunLog() { current_log = this; }

ToolRunLog::~ToolRunLog() { current_log = nullptr; }

void note_tool_run(ToolRunRecord record) {
    vctest::add_failure_context(describe_tool_run(record));
    if (current_log != nullptr) {
        current_log->runs_.push_back(std::move(record));
    }
}

}  // namespace vc_suite

#include "reference_scenario.hpp"

#include "changelog.hpp"
#include "perch.hpp"
#include "run_captured.hpp"
#include "sentinel.hpp"
#include "tool_command.hpp"

namespace vc_suite {

CapturedRun run_reference_hook(const std::filesystem::path& root) {
    make_perch(root, reference_perch_id);
    write_full_changelog(root);
    write_sentinel_version(root, "1.10.9");
    ToolCommand command = hook_idle_command(root, "1.10.10");
    command.stdin_document(R"({"session_id":"test-session"})");
    return run_captured(std::move(command), "vesk hook-idle subprocess");
}

}  // namespace vc_suite

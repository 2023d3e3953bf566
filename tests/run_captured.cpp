#include "run_captured.hpp"

#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <vc_process/child_process.hpp>
#include <vc_process/communicate.hpp>
#include <vctest/check.hpp>

#include "tool_run_log.hpp"

extern char** environ;

namespace vc_suite {
namespace {

std::vector<std::string> child_environment(const ToolCommand& command) {
    std::map<std::string, std::string> merged;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const auto equals = text.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        merged.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
    }
    for (const auto& [name, value] : command.env_changes()) {
        if (value) {
            merged.insert_or_assign(name, *value);
        } else {
            merged.erase(name);
        }
    }
    std::vector<std::string> entries;
    entries.reserve(merged.size());
    for (const auto& [name, value] : merged) {
        entries.push_back(name + "=" + value);
    }
    return entries;
}

}  // namespace

CapturedRun run_captured(ToolCommand command, std::string_view failure_message,
                         std::source_location where) {
    try {
        vc_process::ChildProcess child = vc_process::ChildProcess::spawn(vc_process::Command{
            .executable = command.executable(),
            .arguments = command.arguments(),
            .environment = child_environment(command),
            .input = vc_process::ChildStream::pipe(),
            .output = vc_process::ChildStream::pipe(),
            .errors = vc_process::ChildStream::pipe(),
        });
        // Without a document (or with an empty one) the child reads end of input at once.
        const std::string_view document =
            command.document() ? std::string_view(*command.document()) : std::string_view();
        vc_process::Communication run = vc_process::communicate(child, document);
        const auto code = run.status.exit_code();
        CapturedRun captured{code ? ExitStatus::exited(*code)
                                  : ExitStatus::signalled(run.status.signal().value_or(0)),
                             std::move(run.stdout_bytes), std::move(run.stderr_bytes)};
        note_tool_run(record_tool_run(command, captured));
        return captured;
    } catch (const std::system_error& error) {
        vctest::fail(std::string(failure_message) + ": " + error.code().message(), where);
    }
}

}  // namespace vc_suite

/*
 * Builds the record of a finished tool run and renders it as the text a failed test shows.
 * record_tool_run reads the live environment and working directory, so it must be called while
 * both are still as the run met them. It must also precede note_tool_run, because the file for a
 * long stream may be numbered by the runs logged so far. describe_tool_run works from the record
 * alone and reads no live state.
 */
#include "tool_run_record.hpp"

#include <cstdlib>
#include <string_view>
#include <system_error>

#include "env_guard.hpp"
#include "shell_word.hpp"
#include "stream_excerpt.hpp"
#include "text.hpp"
#include "tool_run_log.hpp"

namespace vc_suite {
namespace {

std::string command_line(const ToolRunRecord& record) {
    std::string line = shell_word(record.executable.native());
    for (const std::string& argument : record.arguments) {
        line += ' ';
        line += shell_word(argument);
    }
    return line;
}

// "<name>: (empty)", or "<name>:" and the output on lines of its own; a
// stream shown in part says how long it is and where it is whole.
std::string output_section(std::string_view name, const RecordedOutput& output) {
    std::string text(name);
    const std::string decoded = decode_utf8_lenient(output.shown);
    if (decoded.empty()) {
        return text + ": (empty)\n";
    }
    // This compares the length of the whole stream, not of the excerpt, with the same limit as
    // recorded_output: a stream of exactly kShownStreamBytes is shown whole and gets no size note.
    if (output.size > kShownStreamBytes) {
        text += " (" + std::to_string(output.size) + " bytes; ";
        text += output.whole_file ? "whole in " + shell_word(output.whole_file->native())
                                  : std::string("VCTEST_KEEP_SANDBOX=1 keeps it whole");
        text += ')';
    }
    text += ":\n" + decoded;
    // Output without a final newline gets one, so that the next section starts on its own line.
    if (text.back() != '\n') {
        text += '\n';
    }
    return text;
}

RecordedOutput recorded_output(std::string_view bytes, std::string_view stream) {
    if (bytes.size() <= kShownStreamBytes) {
        return whole_output(std::string(bytes));
    }
    return RecordedOutput{stream_excerpt(bytes), bytes.size(), keep_whole_output(bytes, stream)};
}

}  // namespace

ToolRunRecord record_tool_run(const ToolCommand& command, const CapturedRun& run) {
    std::map<std::string, std::optional<std::string>> changes;
    // A guard variable that is unset now is recorded as an empty optional, meaning removed, rather
    // than left out.
    for (const char* name : EnvGuard::variables) {
        const char* value = std::getenv(name);
        changes.insert_or_assign(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    // Applied second, so the command's own value replaces the suite's value for the same name.
    for (const auto& [name, value] : command.env_changes()) {
        changes.insert_or_assign(name, value);
    }
    // With an error code the lookup does not throw; on failure the recorded path is empty.
    std::error_code error;
    std::filesystem::path working_directory = std::filesystem::current_path(error);
    return ToolRunRecord{command.executable(),
                         command.arguments(),
                         std::move(changes),
                         command.document(),
                         std::move(working_directory),
                         run.status,
                         recorded_output(run.stdout_bytes, "stdout"),
                         recorded_output(run.stderr_bytes, "stderr"),
                         std::nullopt};
}

std::string describe_tool_run(const ToolRunRecord& record) {
    std::string text = "---- vesk run ----\ncommand: " + command_line(record) + "\nenvironment:";
    for (const auto& [name, value] : record.environment_changes) {
        // A variable that was set appears as " NAME=value" and a removed one as " -NAME".
        text += value ? " " + name + "=" + shell_word(*value) : " -" + name;
    }
    text += "\nstandard input: ";
    text += record.document ? decode_utf8_lenient(*record.document) : std::string("(empty)");
    text += "\nexit status: " + record.status.text() + "\n";
    text += output_section("stdout", record.stdout_output);
    text += output_section("stderr", record.stderr_output);
    if (record.sandbox_changes) {
        const std::vector<std::string>& changes = *record.sandbox_changes;
        text += changes.empty() ? "sandbox changes: none\n" : "sandbox changes:\n";
        // With 53 changes, 50 are listed and the line after them says "... and 3 more".
        for (std::size_t index = 0; index < changes.size() && index < kShownSandboxChanges;
             ++index) {
            text += "  " + decode_utf8_lenient(changes[index]) + "\n";
        }
        if (changes.size() > kShownSandboxChanges) {
            text +=
                "  ... and " + std::to_string(changes.size() - kShownSandboxChanges) + " more\n";
        }
    }
    return text;
}

}  // namespace vc_suite

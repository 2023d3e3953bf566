#include "tool_run_record.hpp"

#include <cstdlib>
#include <string_view>
#include <system_error>

#include "env_guard.hpp"
#include "text.hpp"

namespace vc_suite {
namespace {

// A word for sh in single quotes; a quote inside becomes '\''.
std::string shell_word(std::string_view text) {
    std::string word = "'";
    for (const char c : text) {
        if (c == '\'') {
            word += "'\\''";
        } else {
            word += c;
        }
    }
    word += '\'';
    return word;
}

std::string command_line(const ToolRunRecord& record) {
    std::string line = shell_word(record.executable.native());
    for (const std::string& argument : record.arguments) {
        line += ' ';
        line += shell_word(argument);
    }
    return line;
}

}  // namespace

ToolRunRecord record_tool_run(const ToolCommand& command, const CapturedRun& run) {
    std::map<std::string, std::optional<std::string>> changes;
    for (const char* name : EnvGuard::variables) {
        const char* value = std::getenv(name);
        changes.insert_or_assign(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    for (const auto& [name, value] : command.env_changes()) {
        changes.insert_or_assign(name, value);
    }
    std::error_code error;
    std::filesystem::path working_directory = std::filesystem::current_path(error);
    return ToolRunRecord{command.executable(), command.arguments(),          std::move(changes),
                         command.document(),   std::move(working_directory), run.status,
                         run.stderr_bytes};
}

std::string describe_tool_run(const ToolRunRecord& record) {
    std::string text = "---- vesk run ----\ncommand: " + command_line(record) + "\nenvironment:";
    for (const auto& [name, value] : record.environment_changes) {
        text += value ? " " + name + "=" + shell_word(*value) : " -" + name;
    }
    text += "\nstandard input: ";
    text += record.document ? decode_utf8_lenient(*record.document) : std::string("(empty)");
    text += "\nexit status: " + record.status.text() + "\nstderr:";
    const std::string stderr_text = decode_utf8_lenient(record.stderr_bytes);
    text += stderr_text.empty() ? std::string(" (empty)\n") : "\n" + stderr_text;
    if (text.back() != '\n') {
        text += '\n';
    }
    return text;
}

std::string rerun_script(const ToolRunRecord& record) {
    std::string script =
        "#!/bin/sh\n# Reruns vesk as the failed test ran it, against this sandbox as the test "
        "left it.\ncd " +
        shell_word(record.working_directory.native()) + " || exit\n";
    // env takes its removals (options) before its assignments.
    std::string env = "env";
    for (const auto& [name, value] : record.environment_changes) {
        if (!value) {
            env += " -u " + shell_word(name);
        }
    }
    for (const auto& [name, value] : record.environment_changes) {
        if (value) {
            env += " " + shell_word(name + "=" + *value);
        }
    }
    if (record.document) {
        script += "printf '%s' " + shell_word(*record.document) + " | " + env + " " +
                  command_line(record) + "\n";
    } else {
        script += env + " " + command_line(record) + " </dev/null\n";
    }
    return script;
}

}  // namespace vc_suite

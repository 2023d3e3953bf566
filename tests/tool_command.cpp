/*
 * Prepares the commands that the tests run: it finds the vesk executable, adds arguments and
 * environment changes, and checks that the file may be executed. The setters only store values and
 * return the command itself, so calls can be chained; no child is started here. Both command
 * builders go through locate_vesk() first and stop_unless_runnable() last, so a missing or
 * unusable executable stops the test before a command is handed out.
 */
#include "tool_command.hpp"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include <vctest/check.hpp>
#include <vctest/failure_context.hpp>

#include "captured_run.hpp"
#include "shell_word.hpp"
#include "suite_location.hpp"
#include "tool_run_record.hpp"

namespace vc_suite {

ToolCommand& ToolCommand::arg(std::string value) {
    arguments_.push_back(std::move(value));
    return *this;
}

ToolCommand& ToolCommand::env(std::string name, std::string value) {
    env_changes_.insert_or_assign(std::move(name), std::move(value));
    return *this;
}

// The name stays in the map with no value, which is what tells a removal from a name that was
// never touched. A later env() for the same name turns it back into a setting.
ToolCommand& ToolCommand::env_remove(std::string name) {
    env_changes_.insert_or_assign(std::move(name), std::nullopt);
    return *this;
}

ToolCommand& ToolCommand::stdin_document(std::string bytes) {
    document_ = std::move(bytes);
    return *this;
}

std::filesystem::path locate_vesk(std::source_location where) {
    const char* from_env = std::getenv("VESK_BIN");
    // An empty VESK_BIN counts as unset, so the vesk beside the suite is used.
    const bool from_variable = from_env != nullptr && *from_env != '\0';
    std::filesystem::path location;
    if (from_variable) {
        location = from_env;
    } else if (const auto directory = running_executable_directory()) {
        location = *directory / "vesk";
    } else {
        vctest::fail(
            "no vesk to judge: the suite cannot tell its own directory (/proc/self/exe) "
            "and VESK_BIN is not set; set VESK_BIN to the vesk to judge",
            where);
    }
    // The rerun scripts and the failure output name it wherever they run.
    std::error_code error;
    // A relative VESK_BIN is resolved against the current directory. If that fails the location
    // stays as given, and the stat below decides.
    if (std::filesystem::path absolute = std::filesystem::absolute(location, error); !error) {
        location = std::move(absolute);
    }
    struct stat info {};
    // stat follows links, so a link to a regular file is accepted and a dangling one is reported
    // as missing.
    if (::stat(location.c_str(), &info) != 0) {
        const std::string cause = location.string() + ": " + std::generic_category().message(errno);
        if (!from_variable) {
            vctest::fail("no vesk to judge: none beside the suite (" + cause +
                             ") and VESK_BIN is not set; install vesk beside the suite or set "
                             "VESK_BIN to the vesk to judge",
                         where);
        }
        vctest::fail("vesk binary must be built: " + cause, where);
    }
    // A directory can pass an X_OK check as well, so the kind of file has to be tested separately.
    if (!S_ISREG(info.st_mode)) {
        vctest::fail("vesk binary must be built: " + location.string() + ": not a regular file",
                     where);
    }
    return location;
}

namespace {

// A vesk that cannot be executed stops the test before the run, naming where
// it came from; the failure output still shows the run it was meant for.
void stop_unless_runnable(const ToolCommand& command, std::source_location where) {
    if (::access(command.executable().c_str(), X_OK) == 0) {
        return;
    }
    // errno is read at once, before later calls can overwrite it.
    const std::string reason = std::generic_category().message(errno);
    const char* from_env = std::getenv("VESK_BIN");
    const std::string source = from_env != nullptr && *from_env != '\0'
                                   ? "VESK_BIN names"
                                   : "the vesk beside the suite is";
    // Nothing has run yet, so the record carries the status not_started and two empty outputs. It
    // has to be added before fail(), which ends the test.
    vctest::add_failure_context(describe_tool_run(
        record_tool_run(command, CapturedRun{ExitStatus::not_started(), {}, {}})));
    vctest::fail("vesk cannot be run: " + source + " " + shell_word(command.executable().native()) +
                     ": " + reason,
                 where);
}

}  // namespace

ToolCommand hook_idle_command(const std::filesystem::path& home, std::string_view version,
                              std::source_location where) {
    ToolCommand command(locate_vesk(where));
    // The removals matter because the child starts from the suite's own environment: a VESK_
    // session variable set there would otherwise reach it.
    command.arg("hook-idle")
        .env("KVR_HOME", home.native())
        .env("CLAUDE_PLUGIN_ROOT", home.native())
        .env("HOME", home.native())
        .env("USERPROFILE", home.native())
        .env("KVR_OVERRIDE_PKG_VERSION", std::string(version))
        .env("KVR_TRAMPOLINE_GUARD", "1")
        .env_remove("VESK_ECHO_COMMUNE")
        .env_remove("VESK_SESSION_ID")
        .env_remove("VESK_HANDOFF_CHILD")
        .env_remove("VESK_SKIP_RESUME");
    // Checked only once the command is complete, so that a failure shows its arguments and
    // environment in full.
    stop_unless_runnable(command, where);
    return command;
}

ToolCommand version_remind_command(const std::filesystem::path& home,
                                   const std::vector<std::string>& args,
                                   std::source_location where) {
    ToolCommand command(locate_vesk(where));
    command.arg("version-remind");
    for (const auto& value : args) {
        command.arg(value);
    }
    // Unlike hook_idle_command(), this sets no CLAUDE_PLUGIN_ROOT or KVR_OVERRIDE_PKG_VERSION and
    // removes nothing, so for those names the child sees what the suite's environment holds,
    // unless the caller adds changes.
    command.env("KVR_HOME", home.native())
        .env("HOME", home.native())
        .env("USERPROFILE", home.native())
        .env("KVR_TRAMPOLINE_GUARD", "1");
    stop_unless_runnable(command, where);
    return command;
}

}  // namespace vc_suite

#include "tool_command.hpp"

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include <sys/stat.h>

#include <vctest/check.hpp>

#include "suite_location.hpp"

namespace vc_suite {

ToolCommand& ToolCommand::arg(std::string value) {
    arguments_.push_back(std::move(value));
    return *this;
}

ToolCommand& ToolCommand::env(std::string name, std::string value) {
    env_changes_.insert_or_assign(std::move(name), std::move(value));
    return *this;
}

ToolCommand& ToolCommand::env_remove(std::string name) {
    env_changes_.insert_or_assign(std::move(name), std::nullopt);
    return *this;
}

ToolCommand& ToolCommand::stdin_document(std::string bytes) {
    document_ = std::move(bytes);
    return *this;
}

namespace {

// The vesk beside the running suite when there is one (an installation, or
// the build tree, where it is the built one), else the one this build made.
std::filesystem::path default_vesk_location() {
    if (const auto directory = running_executable_directory()) {
        std::filesystem::path beside = *directory / "vesk";
        std::error_code error;
        if (std::filesystem::is_regular_file(beside, error)) {
            return beside;
        }
    }
    return std::filesystem::path(VC_VESK_PATH);
}

// What the lookup tried besides `location`, for a location without a tool.
std::string other_places_tried(const std::filesystem::path& location) {
    const auto directory = running_executable_directory();
    if (!directory || location.parent_path() == *directory) {
        return {};
    }
    return " (nor is there a vesk beside the suite in " + directory->string() +
           "; VESK_BIN names the one to judge)";
}

}  // namespace

std::filesystem::path locate_vesk(std::source_location where) {
    const char* from_env = std::getenv("VESK_BIN");
    const bool explicit_location = from_env != nullptr && *from_env != '\0';
    const std::filesystem::path location =
        explicit_location ? std::filesystem::path(from_env) : default_vesk_location();
    const std::string also_tried = explicit_location ? std::string() : other_places_tried(location);
    struct stat info {};
    if (::stat(location.c_str(), &info) != 0) {
        vctest::fail("vesk binary must be built: " + location.string() + ": " +
                         std::generic_category().message(errno) + also_tried,
                     where);
    }
    if (!S_ISREG(info.st_mode)) {
        vctest::fail(
            "vesk binary must be built: " + location.string() + ": not a regular file" + also_tried,
            where);
    }
    return location;
}

ToolCommand hook_idle_command(const std::filesystem::path& home, std::string_view version,
                              std::source_location where) {
    ToolCommand command(locate_vesk(where));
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
    command.env("KVR_HOME", home.native())
        .env("HOME", home.native())
        .env("USERPROFILE", home.native())
        .env("KVR_TRAMPOLINE_GUARD", "1");
    return command;
}

}  // namespace vc_suite

#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

namespace vc_suite {

// One prepared run of the tool. Environment changes apply on top of the
// suite's own environment when the child starts; a later change of a name
// replaces an earlier one.
class ToolCommand {
  public:
    explicit ToolCommand(std::filesystem::path executable) : executable_(std::move(executable)) {}

    ToolCommand& arg(std::string value);
    ToolCommand& env(std::string name, std::string value);
    ToolCommand& env_remove(std::string name);
    ToolCommand& stdin_document(std::string bytes);

    const std::filesystem::path& executable() const noexcept { return executable_; }
    const std::vector<std::string>& arguments() const noexcept { return arguments_; }
    // A value to set, or nothing for a removal.
    const std::map<std::string, std::optional<std::string>>& env_changes() const noexcept {
        return env_changes_;
    }
    const std::optional<std::string>& document() const noexcept { return document_; }

  private:
    std::filesystem::path executable_;
    std::vector<std::string> arguments_;
    std::map<std::string, std::optional<std::string>> env_changes_;
    std::optional<std::string> document_;
};

// The `vesk` executable, as an absolute path: VESK_BIN when it is set and not
// empty, else the one beside the running suite (in the build tree that is the
// one this build produced; in an installation, the installed one). No vesk
// beside the suite and no VESK_BIN stops the test with a message naming
// both; a location without a regular file stops it with
// "vesk binary must be built: " and the reason.
std::filesystem::path locate_vesk(std::source_location where = std::source_location::current());

// `vesk hook-idle` with the sandbox as every home and the given version as
// the tool's own; the VESK_ session variables are kept from the child.
ToolCommand hook_idle_command(const std::filesystem::path& home, std::string_view version,
                              std::source_location where = std::source_location::current());

// `vesk version-remind <args...>` with the sandbox as home.
ToolCommand version_remind_command(const std::filesystem::path& home,
                                   const std::vector<std::string>& args,
                                   std::source_location where = std::source_location::current());

}  // namespace vc_suite

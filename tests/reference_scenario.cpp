/*
 * Plays the one-step upgrade scenario, finds the stored reference text and words the command that
 * rewrites it. The list of places is in order of preference, and the reader takes the first usable
 * one, so a copy in the working directory wins over an installed one.
 */
#include "reference_scenario.hpp"

#include <system_error>

#include "changelog.hpp"
#include "file_io.hpp"
#include "perch.hpp"
#include "run_captured.hpp"
#include "sentinel.hpp"
#include "shell_word.hpp"
#include "suite_location.hpp"
#include "text.hpp"
#include "tool_command.hpp"

namespace vc_suite {

CapturedRun run_reference_hook(const std::filesystem::path& root) {
    make_perch(root, kReferencePerchId);
    write_full_changelog(root);
    write_sentinel_version(root, "1.10.9");
    ToolCommand command = hook_idle_command(root, "1.10.10");
    // The session id must stay the one that make_perch writes into info.json.
    command.stdin_document(R"({"session_id":"test-session"})");
    return run_captured(std::move(command), "vesk hook-idle subprocess");
}

std::vector<std::filesystem::path> reference_file_places() {
    std::error_code error;
    std::filesystem::path in_working_directory =
        std::filesystem::absolute(std::filesystem::path(kReferenceFilePath), error);
    // If the working directory cannot be determined, the relative path is used, so the list always
    // has at least one entry.
    if (error) {
        in_working_directory = std::filesystem::path(kReferenceFilePath);
    }
    std::vector<std::filesystem::path> places{std::move(in_working_directory)};
    if (auto installed = installed_reference_file()) {
        places.push_back(std::move(*installed));
    }
    return places;
}

std::optional<ReferenceFile> read_reference_file(const std::vector<std::filesystem::path>& places) {
    for (const std::filesystem::path& place : places) {
        // A file that exists but is not valid UTF-8 is passed over like a missing one, and the
        // search goes on.
        if (auto text = read_file(place); text && is_valid_utf8(*text)) {
            return ReferenceFile{place, std::move(*text)};
        }
    }
    return std::nullopt;
}

std::string regeneration_command(const std::filesystem::path& target) {
    const auto directory = running_executable_directory();
    // An unknown executable directory also leads to the build command, since the installed tool's
    // path could not be formed.
    if (running_from_build_tree() || !directory) {
        return "cmake --build " + shell_word(VC_BUILD_DIR) + " --target regenerate-reference";
    }
    return shell_word((*directory / "version_changelog_regenerate_reference").native()) + " " +
           shell_word(target.native());
}

}  // namespace vc_suite

#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Where the tool finds its files under the directories the host names, and
// what the host and the tool write there, for checks that lay out a sandbox.
namespace vc_testkit {

// The sentinel under the product home (KVR_HOME).
[[nodiscard]] std::filesystem::path sentinel_path(const std::filesystem::path& home);
// The changelog under the plugin root (CLAUDE_PLUGIN_ROOT).
[[nodiscard]] std::filesystem::path changelog_path(const std::filesystem::path& plugin_root);
// The directory of every perch under the product home.
[[nodiscard]] std::filesystem::path veskery_path(const std::filesystem::path& home);
[[nodiscard]] std::filesystem::path perch_path(const std::filesystem::path& home,
                                               std::string_view perch_id);
// The message spool of one perch.
[[nodiscard]] std::filesystem::path spool_path(const std::filesystem::path& home,
                                               std::string_view perch_id);

// The sentinel as the tool writes it: {"version":"1.10.9"}, no line end.
[[nodiscard]] std::string sentinel_text(std::string_view version);

// What the host records of a running perch in its info.json.
struct PerchRecord {
    std::string_view perch_id;
    std::string_view session_id;
    long pid;  // also the parent's
    std::string_view mode = "listen";
};

[[nodiscard]] std::string perch_record_text(const PerchRecord& record);

// Creates `perch_directory` (and its parents) with an empty `ready` and the
// record as info.json. Throws std::system_error naming what it could not write.
void write_perch(const std::filesystem::path& perch_directory, const PerchRecord& record);

// The variables the host sets for a hook run in a sandbox that is the user's
// home, the product home and the plugin root at once, with `current_version`
// as the tool's own version.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> hook_environment(
    const std::filesystem::path& sandbox, std::string_view current_version);

}  // namespace vc_testkit

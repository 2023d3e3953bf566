/*
 * Builds the paths and file texts of a sandbox home and the environment that points a hook at it.
 * The path functions nest: a spool file sits in its perch directory, which sits in the veskery
 * directory. Only write_perch touches the disk; the others just return values.
 */
#include "vc_testkit/sandbox_layout.hpp"

#include "vc_testkit/file_io.hpp"

namespace vc_testkit {

std::filesystem::path sentinel_path(const std::filesystem::path& home) {
    return home / "last-seen-version.json";
}

std::filesystem::path changelog_path(const std::filesystem::path& plugin_root) {
    return plugin_root / "CHANGELOG.md";
}

std::filesystem::path veskery_path(const std::filesystem::path& home) { return home / "veskery"; }

std::filesystem::path perch_path(const std::filesystem::path& home, std::string_view perch_id) {
    return veskery_path(home) / perch_id;
}

std::filesystem::path spool_path(const std::filesystem::path& home, std::string_view perch_id) {
    return perch_path(home, perch_id) / "spool.db";
}

// The version goes in unescaped, so it must hold no quote or backslash: 1.2.3 gives
// {"version":"1.2.3"}.
std::string sentinel_text(std::string_view version) {
    return R"({"version":")" + std::string(version) + R"("})";
}

std::string perch_record_text(const PerchRecord& record) {
    // The same number fills pid and parent_pid, unquoted because both are JSON numbers.
    const std::string pid = std::to_string(record.pid);
    return R"({"vesk_id":")" + std::string(record.perch_id) +
           R"(","started":"2026-05-17 00:00:00 PDT","pid":)" + pid + R"(,"parent_pid":)" + pid +
           R"(,"mode":")" + std::string(record.mode) + R"(","session_id":")" +
           std::string(record.session_id) + R"(","state":"listener","project_history":[]})";
}

void write_perch(const std::filesystem::path& perch_directory, const PerchRecord& record) {
    // Creates missing parents too and accepts an existing directory, so a perch can be written
    // again.
    std::filesystem::create_directories(perch_directory);
    write_file(perch_directory / "ready", "");
    write_file(perch_directory / "info.json", perch_record_text(record));
}

std::vector<std::pair<std::string, std::string>> hook_environment(
    const std::filesystem::path& sandbox, std::string_view current_version) {
    // Every home variable gets this one root, so a lookup through any of them lands in the
    // sandbox.
    const std::string root = sandbox.string();
    return {
        {"KVR_HOME", root},
        {"CLAUDE_PLUGIN_ROOT", root},
        {"HOME", root},
        {"USERPROFILE", root},
        {"KVR_OVERRIDE_PKG_VERSION", std::string(current_version)},
        {"KVR_TRAMPOLINE_GUARD", "1"},
    };
}

}  // namespace vc_testkit

/*
 * Lays out perch directories under a sandbox home for the tool to find. Both public makers go
 * through create_perch with a fixed record, so their perches differ only in id, mode, session and
 * state. Each record carries this process's own pid, so it names a live process for as long as
 * this one runs.
 */
#include "perch.hpp"

#include <string>
#include <system_error>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "file_io.hpp"

namespace vc_suite {
namespace {

// The views point at string literals; a record built from a temporary string would be left
// dangling.
struct PerchRecord {
    std::string_view mode;
    std::string_view session_id;
    std::string_view state;
};

constexpr PerchRecord kListeningPerch{"listen", "test-session", "listener"};
constexpr PerchRecord kLivePerch{"live", "test-session-live", "live"};
constexpr PerchRecord kPsychePerch{"psyche", "test-session-psyche", "psyche"};

std::uint32_t own_pid() { return static_cast<std::uint32_t>(::getpid()); }

std::string perch_record_json(std::string_view vesk_id, const PerchRecord& record) {
    nlohmann::ordered_json info;
    info["vesk_id"] = vesk_id;
    info["started"] = "2026-05-17 00:00:00 PDT";
    info["pid"] = own_pid();
    info["parent_pid"] = own_pid();
    info["mode"] = record.mode;
    info["session_id"] = record.session_id;
    info["state"] = record.state;
    info["project_history"] = nlohmann::ordered_json::array();
    // Without an indent, dump writes no spaces, giving text such as "pid":4242, with its comma.
    // The sed patterns in rerun_script match exactly that form.
    return info.dump();
}

void create_perch(const std::filesystem::path& home, std::string_view vesk_id,
                  const PerchRecord& record, std::source_location where) {
    const std::filesystem::path dir = perch_dir(home, vesk_id);
    std::error_code error;
    // A directory that already exists is no error, so making the same perch again just rewrites
    // its two files.
    std::filesystem::create_directories(dir, error);
    if (error) {
        fail_with_os_error("cannot create perch directory", dir, error.value(), where);
    }
    write_file(dir / "ready", "", where);
    write_file(dir / "info.json", perch_record_json(vesk_id, record), where);
}

}  // namespace

std::filesystem::path perch_dir(const std::filesystem::path& home, std::string_view vesk_id) {
    return home / "veskery" / vesk_id;
}

void make_perch(const std::filesystem::path& home, std::string_view vesk_id,
                std::source_location where) {
    create_perch(home, vesk_id, kListeningPerch, where);
}

void make_perch_pair(const std::filesystem::path& home, std::string_view live_id,
                     std::source_location where) {
    create_perch(home, live_id, kLivePerch, where);
    const std::string psyche_id = std::string(live_id) + "-psyche";
    create_perch(home, psyche_id, kPsychePerch, where);
}

}  // namespace vc_suite

#include "vesk/perch.hpp"

#include <algorithm>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "vesk/bounded_read.hpp"

namespace vesk {
namespace {

struct PerchRecord {
    std::string session_id;
    std::optional<std::string> mode;
};

// Throws with the reason when info.json cannot be used.
PerchRecord read_perch_record(const std::filesystem::path& info_file) {
    const auto json =
        nlohmann::json::parse(read_regular_file(info_file, kMaxPerchInfoBytes), nullptr,
                              /*allow_exceptions=*/false);
    if (json.is_discarded() || !json.is_object()) {
        throw std::runtime_error(info_file.string() + " is not a JSON object");
    }
    const auto session = json.find("session_id");
    if (session == json.end() || !session->is_string()) {
        throw std::runtime_error(info_file.string() + " has no session_id string");
    }
    PerchRecord record{session->get<std::string>(), std::nullopt};
    if (const auto mode = json.find("mode"); mode != json.end() && mode->is_string()) {
        record.mode = mode->get<std::string>();
    }
    return record;
}

std::vector<std::string> sorted_entry_names(const std::filesystem::path& veskery,
                                            Diagnostics& diagnostics) {
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator entry(veskery, error);
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        names.push_back(entry->path().filename().string());
    }
    if (error && error != std::errc::no_such_file_or_directory) {
        diagnostics.note("cannot list perches in " + veskery.string() + ": " + error.message());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

std::optional<Perch> DirectoryPerchResolver::resolve(const std::filesystem::path& veskery,
                                                     std::string_view session_id,
                                                     Diagnostics& diagnostics) const {
    std::optional<Perch> chosen;
    for (const auto& name : sorted_entry_names(veskery, diagnostics)) {
        const auto dir = veskery / name;
        std::error_code error;
        if (!std::filesystem::is_directory(dir, error)) {
            // Files and dangling links in veskery are not perches.
            diagnostics.note("skipping " + quote_for_note(name) + " in " + veskery.string() + ": " +
                             (error ? error.message() : "not a directory"));
            continue;
        }
        PerchRecord record;
        try {
            record = read_perch_record(dir / "info.json");
        } catch (const std::exception& failure) {
            diagnostics.note("skipping perch " + quote_for_note(name) + ": " + failure.what());
            continue;
        }
        if (record.session_id != session_id) {
            continue;
        }
        if (chosen) {
            diagnostics.note("perch " + quote_for_note(name) + " also names session " +
                             quote_for_note(session_id) + "; using " + quote_for_note(chosen->id));
            continue;
        }
        chosen = Perch{name, dir, std::move(record.mode)};
    }
    return chosen;
}

}  // namespace vesk

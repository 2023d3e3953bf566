#include "vesk/perch.hpp"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <system_error>
#include <tuple>
#include <vector>

#include <signal.h>

#include <nlohmann/json.hpp>

#include "vesk/bounded_read.hpp"
#include "vesk/directory.hpp"
#include "vesk/file_descriptor.hpp"
#include "vesk/perch_index.hpp"

namespace vesk {
namespace {

struct PerchRecord {
    std::string session_id;
    std::optional<std::string> mode;
    std::optional<long long> pid;
    std::string started;  // "YYYY-MM-DD HH:MM:SS", or empty when the record has none such
};

// `started` as the host writes it, "2026-05-17 00:00:00 PDT": the date and time compare
// as text; the zone is left out, as the perches of one machine share it.
std::string comparable_start(const nlohmann::json& started) {
    constexpr std::string_view kShape = "dddd-dd-dd dd:dd:dd";
    if (!started.is_string()) {
        return {};
    }
    const auto& text = started.get_ref<const std::string&>();
    if (text.size() < kShape.size()) {
        return {};
    }
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) {
            return {};
        }
    }
    return text.substr(0, kShape.size());
}

// Throws with the reason when the perch's info.json cannot be used.
PerchRecord read_perch_record(const Directory& perch) {
    const auto info_file = perch / "info.json";
    auto contents = read_regular_file_if_present(perch, "info.json", kMaxPerchInfoBytes);
    if (!contents) {
        errno = ENOENT;
        throw_errno("cannot open " + info_file.string());
    }
    const auto json = nlohmann::json::parse(contents->bytes, nullptr,
                                            /*allow_exceptions=*/false);
    if (json.is_discarded() || !json.is_object()) {
        throw std::runtime_error(info_file.string() + " is not a JSON object");
    }
    const auto session = json.find("session_id");
    if (session == json.end() || !session->is_string()) {
        throw std::runtime_error(info_file.string() + " has no session_id string");
    }
    PerchRecord record{session->get<std::string>(), std::nullopt, std::nullopt, {}};
    if (const auto mode = json.find("mode"); mode != json.end() && mode->is_string()) {
        record.mode = mode->get<std::string>();
    }
    if (const auto pid = json.find("pid"); pid != json.end() && pid->is_number_integer()) {
        record.pid = pid->get<long long>();
    }
    if (const auto started = json.find("started"); started != json.end()) {
        record.started = comparable_start(*started);
    }
    return record;
}

// A record without a usable pid cannot be judged dead, so it counts as alive.
bool process_alive(const PerchRecord& record) {
    if (!record.pid) {
        return true;
    }
    if (*record.pid <= 0 || *record.pid > std::numeric_limits<pid_t>::max()) {
        return false;
    }
    return ::kill(static_cast<pid_t>(*record.pid), 0) == 0 || errno == EPERM;
}

struct Candidate {
    Perch perch;
    bool alive = false;
    std::string started;
};

// Alive before dead, then the newest start; the scan's name order breaks ties.
bool better(const Candidate& left, const Candidate& right) {
    return std::tie(left.alive, left.started) > std::tie(right.alive, right.started);
}

std::vector<std::string> sorted_entry_names(const Directory& veskery, Diagnostics& diagnostics) {
    std::vector<std::string> names;
    try {
        names = veskery.entry_names();
    } catch (const std::system_error& error) {
        diagnostics.note("cannot list perches in " + veskery.path().string() + ": " +
                         error.code().message());
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct ScanResult {
    std::optional<Perch> perch;
    bool unique = false;    // no other perch names the session
    bool complete = false;  // every perch directory had a usable info.json
};

ScanResult scan(const std::filesystem::path& veskery_path, std::string_view session_id,
                Diagnostics& diagnostics) {
    std::optional<Directory> veskery;
    try {
        veskery = Directory::open_if_present(veskery_path);
    } catch (const std::system_error& error) {
        diagnostics.note("cannot list perches in " + veskery_path.string() + ": " +
                         error.code().message());
    }
    if (!veskery) {
        return {};
    }
    std::vector<Candidate> candidates;
    bool complete = true;
    for (const auto& name : sorted_entry_names(*veskery, diagnostics)) {
        std::optional<Directory> dir;
        try {
            dir = veskery->child_if_present(name);
        } catch (const NotADirectory& refused) {
            // Files and links in veskery are not perches: no write goes through a link.
            diagnostics.note("skipping " + quote_for_note(name) + " in " + veskery_path.string() +
                             ": " + (refused.is_link() ? "a symbolic link" : "not a directory"));
            continue;
        } catch (const std::exception& failure) {
            diagnostics.note("skipping " + quote_for_note(name) + " in " + veskery_path.string() +
                             ": " + failure.what());
            complete = false;
            continue;
        }
        if (!dir) {
            continue;  // gone since the listing
        }
        PerchRecord record;
        try {
            record = read_perch_record(*dir);
        } catch (const std::exception& failure) {
            // A perch still being made (its info.json not written yet) may name the
            // session a moment later without a change to veskery: nothing is remembered.
            diagnostics.note("skipping perch " + quote_for_note(name) + ": " + failure.what());
            complete = false;
            continue;
        }
        if (record.session_id == session_id) {
            const bool alive = process_alive(record);
            candidates.push_back(Candidate{Perch{name, veskery_path / name, std::move(record.mode)},
                                           alive, record.started});
        }
    }
    if (candidates.empty()) {
        return {.perch = std::nullopt, .unique = false, .complete = complete};
    }
    const auto chosen = std::min_element(candidates.begin(), candidates.end(), better);
    for (const auto& other : candidates) {
        if (&other != &*chosen) {
            diagnostics.note("perch " + quote_for_note(other.perch.id) + " also names session " +
                             quote_for_note(session_id) + "; using " +
                             quote_for_note(chosen->perch.id) +
                             (chosen->alive && !other.alive     ? ", whose process is alive"
                              : chosen->started > other.started ? ", started later"
                                                                : ", the first by name"));
        }
    }
    return {std::move(chosen->perch), candidates.size() == 1, complete};
}

// Scans veskery and tells the index when the answer may be remembered. Only the
// session's one perch is kept: among several, their processes decide, so every turn
// scans and notes the others. A stamp of a veskery changed just now might survive a
// change still to come, so such an answer waits for a later turn; so does one found
// beside a perch without a usable info.json, which may yet name the session.
std::optional<Perch> scan_and_remember(const std::filesystem::path& veskery,
                                       std::string_view session_id,
                                       const std::optional<DirectoryStamp>& stamp,
                                       Diagnostics& diagnostics) {
    const PerchIndex index(veskery.parent_path() / ".vesk-perch-index");
    auto found = scan(veskery, session_id, diagnostics);
    index.remove_abandoned_temporaries();
    if (found.perch && found.unique && found.complete && stamp && stamp->settled) {
        index.remember(session_id, found.perch->id, *stamp);
    }
    return std::move(found.perch);
}

}  // namespace

std::optional<Perch> DirectoryPerchResolver::resolve(const std::filesystem::path& veskery,
                                                     std::string_view session_id,
                                                     Diagnostics& diagnostics) const {
    const PerchIndex index(veskery.parent_path() / ".vesk-perch-index");
    const auto stamp = stamp_directory(veskery);
    if (const auto id = stamp ? index.lookup(session_id, *stamp) : std::nullopt) {
        try {
            const auto dir = Directory::open(veskery).child_if_present(*id);
            PerchRecord record = dir ? read_perch_record(*dir) : PerchRecord{};
            if (dir && record.session_id == session_id && process_alive(record)) {
                return Perch{*id, veskery / *id, std::move(record.mode), true};
            }
        } catch (const std::exception&) {
            // The indexed perch is gone or broken: the scan finds the right one.
        }
    }
    return scan_and_remember(veskery, session_id, stamp, diagnostics);
}

std::optional<Perch> DirectoryPerchResolver::resolve_by_scan(const std::filesystem::path& veskery,
                                                             std::string_view session_id,
                                                             Diagnostics& diagnostics) const {
    const PerchIndex index(veskery.parent_path() / ".vesk-perch-index");
    const auto stamp = stamp_directory(veskery);
    auto found = scan(veskery, session_id, diagnostics);
    // The index gave this turn its first answer: an entry that still holds the scan's
    // answer is left as it is (rewriting it would cost the notice's turn), one that
    // holds another perch is replaced, or dropped where the answer may not be kept.
    const auto indexed = stamp ? index.lookup(session_id, *stamp) : std::nullopt;
    if (found.perch && found.unique && found.complete && stamp && stamp->settled) {
        if (indexed != found.perch->id) {
            index.remember(session_id, found.perch->id, *stamp);
        }
    } else if (indexed) {
        index.forget(session_id);
    }
    return std::move(found.perch);
}

}  // namespace vesk

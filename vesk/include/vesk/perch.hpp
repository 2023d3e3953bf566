#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "vesk/diagnostics.hpp"

namespace vesk {

// A perch: a directory in veskery named by its id, described by its info.json.
struct Perch {
    std::string id;
    std::filesystem::path dir;
    std::optional<std::string> mode;  // "listen", "live", "psyche", ...
    // Taken from the perch index, not from a scan of veskery.
    bool from_index = false;
};

inline constexpr std::size_t kMaxPerchInfoBytes = 64 * 1024;

class PerchResolver {
  public:
    virtual ~PerchResolver() = default;
    // The perch of the host session `session_id`, if there is one.
    [[nodiscard]] virtual std::optional<Perch> resolve(const std::filesystem::path& veskery,
                                                       std::string_view session_id,
                                                       Diagnostics& diagnostics) const = 0;
    // The same answer found without the index, for a turn about to queue a notice:
    // the index's stamp cannot cover a record rewritten in place in another perch.
    [[nodiscard]] virtual std::optional<Perch> resolve_by_scan(const std::filesystem::path& veskery,
                                                               std::string_view session_id,
                                                               Diagnostics& diagnostics) const {
        return resolve(veskery, session_id, diagnostics);
    }
};

// The perch of a session is looked up in a PerchIndex beside veskery (`.vesk-perch-index`
// in the product home) and taken when veskery has not changed since the entry was written
// and the perch's info.json still names the session and its process is alive, or names no
// process: one file read, however many perches there are. Otherwise the directories of
// veskery are scanned in name order for the one whose info.json names the session, and
// the index is told when that perch is the only one. Unreadable or garbled records are
// skipped with a note. When several perches name the session, the one whose process is
// alive wins, then the newest `started`, then the first by name; the others are noted.
// The index's stamp covers every perch added, removed or renamed, not a record rewritten
// in place inside another perch, so a turn that queues a notice resolves by the scan.
class DirectoryPerchResolver final : public PerchResolver {
  public:
    [[nodiscard]] std::optional<Perch> resolve(const std::filesystem::path& veskery,
                                               std::string_view session_id,
                                               Diagnostics& diagnostics) const override;
    [[nodiscard]] std::optional<Perch> resolve_by_scan(const std::filesystem::path& veskery,
                                                       std::string_view session_id,
                                                       Diagnostics& diagnostics) const override;
};

}  // namespace vesk

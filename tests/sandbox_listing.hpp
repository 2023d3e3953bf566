#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace vc_suite {

// What lies in a sandbox, by path relative to its root: each entry's kind,
// size and modification time. Links are listed, not followed.
struct SandboxEntry {
    enum class Kind { file, directory, link, other };
    Kind kind;
    std::uintmax_t size;
    std::int64_t modified_ns;

    bool operator==(const SandboxEntry&) const = default;
};
using SandboxListing = std::map<std::string, SandboxEntry>;

// At most this many entries are listed; a sandbox with more is cut there.
inline constexpr std::size_t kMaxListedEntries = 10'000;

// The listing of the tree under `root`; what cannot be read is left out.
SandboxListing list_sandbox(const std::filesystem::path& root);

// One line per entry a run created, changed (kind, size or time) or removed,
// with its size, in path order: "created veskery/a/spool.db (8192 bytes)",
// "changed last-seen-version.json (20 -> 21 bytes)", "removed x (3 bytes)".
// A directory only counts when it was created or removed.
std::vector<std::string> sandbox_changes(const SandboxListing& before, const SandboxListing& after);

}  // namespace vc_suite

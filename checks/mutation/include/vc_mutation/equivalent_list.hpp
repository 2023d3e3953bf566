#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "vc_mutation/mutant.hpp"

namespace vc_mutation {

// One mutant that behaves as the original does, with why.
struct EquivalentEntry {
    std::string key;
    std::string reason;
    std::size_t line;  // 1-based, in the list
};

// The checked-in list of equivalent mutants: one `<key> | <reason>` a line, split at the
// last " | " (a key's line text may hold one, a reason may not); blank lines and lines
// starting with # are left out.
class EquivalentList {
  public:
    EquivalentList() = default;

    // Throws std::invalid_argument "<origin>:<line>: <what is wrong>" for a line that is
    // not an entry, names no operator or column, or repeats a key.
    [[nodiscard]] static EquivalentList parse(std::string_view text, std::string_view origin);
    // Throws std::system_error when the file cannot be read, else as parse.
    [[nodiscard]] static EquivalentList load(const std::filesystem::path& file);

    [[nodiscard]] const std::vector<EquivalentEntry>& entries() const noexcept { return entries_; }
    // The entry for `key`, or nullptr.
    [[nodiscard]] const EquivalentEntry* find(std::string_view key) const noexcept;
    // The entries whose key is no candidate's, in list order: the source they were
    // written for has changed.
    [[nodiscard]] std::vector<EquivalentEntry> stale_entries(
        const std::vector<Mutant>& candidates) const;

  private:
    std::vector<EquivalentEntry> entries_;
};

}  // namespace vc_mutation

#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "vesk/directory.hpp"

namespace vesk {

// One state of a directory's list of entries: its device, inode and change time. Adding,
// removing or renaming an entry moves the change time, and no call can set it back.
struct DirectoryStamp {
    std::string text;  // "<device>:<inode>:<seconds>.<nanoseconds>"
    // Whether any later change is sure to give another stamp. A change within the file
    // system's clock tick of the one stamped keeps the time, so a stamp of a directory
    // changed just now is not settled.
    bool settled = false;
};

// The stamp of `directory` now; nothing when it cannot be examined.
[[nodiscard]] std::optional<DirectoryStamp> stamp_directory(const std::filesystem::path& directory);

// Which perch each host session was last resolved to, one small file per session in a
// directory outside veskery (other programs take every entry of veskery for a perch). An
// entry is a cache of the scan of veskery and holds the stamp veskery had before that
// scan: it counts only while veskery still has that stamp. The resolver also checks it
// against the perch's own info.json, and a lost, torn or stale entry just sends it back
// to the scan. So entries are written without flushing to disk. The index directory is
// opened once per use, never through a link, and its entries are read, written and swept
// relative to it.
class PerchIndex {
  public:
    explicit PerchIndex(std::filesystem::path dir) : dir_(std::move(dir)) {}

    // The perch id recorded for the session while veskery had the stamp `veskery`, if the
    // entry holds that stamp and a plain name.
    [[nodiscard]] std::optional<std::string> lookup(std::string_view session_id,
                                                    const DirectoryStamp& veskery) const;
    // Records the session's perch as the scan found it in veskery with the stamp `veskery`;
    // a failure is reported as false and changes nothing. The index directory is created
    // when missing and must be a directory of its own, not a link.
    bool remember(std::string_view session_id, std::string_view perch_id,
                  const DirectoryStamp& veskery) const noexcept;
    // Drops the session's entry, so that its next turns scan.
    void forget(std::string_view session_id) const noexcept;
    // Removes the temporary files that killed runs left in the index directory. Entries are
    // written outside the tool's lock, so a temporary file is only ever removed once its
    // writer, as its name says, is gone (or the file is old).
    void remove_abandoned_temporaries() const noexcept;

    // The file that holds the session's entry.
    [[nodiscard]] std::filesystem::path entry(std::string_view session_id) const;

  private:
    [[nodiscard]] std::optional<Directory> open_own() const;

    std::filesystem::path dir_;
};

}  // namespace vesk

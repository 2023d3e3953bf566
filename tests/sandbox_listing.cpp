/*
 * Takes a snapshot of a directory tree and turns two snapshots into text lines that tell how they
 * differ. The caller lists the tree before and after the event of interest; a listing is a plain
 * value and holds nothing open. The comparison walks the two maps side by side and relies on their
 * shared key order.
 */
#include "sandbox_listing.hpp"

#include <system_error>

#include <sys/stat.h>

namespace vc_suite {
namespace {

SandboxEntry::Kind kind_of(mode_t mode) {
    if (S_ISREG(mode)) {
        return SandboxEntry::Kind::file;
    }
    if (S_ISDIR(mode)) {
        return SandboxEntry::Kind::directory;
    }
    if (S_ISLNK(mode)) {
        return SandboxEntry::Kind::link;
    }
    return SandboxEntry::Kind::other;
}

std::string size_text(const SandboxEntry& entry) {
    switch (entry.kind) {
        case SandboxEntry::Kind::file:
            return std::to_string(entry.size) + " bytes";
        case SandboxEntry::Kind::directory:
            return "directory";
        case SandboxEntry::Kind::link:
            return "link";
        case SandboxEntry::Kind::other:
            break;
    }
    return "special file";
}

}  // namespace

SandboxListing list_sandbox(const std::filesystem::path& root) {
    SandboxListing listing;
    std::error_code error;
    std::filesystem::recursive_directory_iterator entries(
        root, std::filesystem::directory_options::skip_permission_denied, error);
    for (const std::filesystem::recursive_directory_iterator end;
         !error && entries != end && listing.size() < kMaxListedEntries; entries.increment(error)) {
        struct stat info {};
        // lstat describes a link itself; stat would report its target, and a dangling link would
        // drop out of the listing.
        if (::lstat(entries->path().c_str(), &info) != 0) {
            continue;
        }
        // Widened to 64 bits before multiplying; 2 s and 5 ns give 2'000'000'005.
        const std::int64_t modified_ns =
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
        listing.emplace(entries->path().lexically_relative(root).string(),
                        SandboxEntry{kind_of(info.st_mode),
                                     static_cast<std::uintmax_t>(info.st_size), modified_ns});
    }
    return listing;
}

std::vector<std::string> sandbox_changes(const SandboxListing& before,
                                         const SandboxListing& after) {
    std::vector<std::string> lines;
    auto old_entry = before.begin();
    auto new_entry = after.begin();
    // A merge of two sorted maps: {a, b} against {b, c} gives removed a, then a comparison of b,
    // then created c.
    while (old_entry != before.end() || new_entry != after.end()) {
        // The end tests come first, so neither iterator is dereferenced at the end of its map.
        if (new_entry == after.end() ||
            (old_entry != before.end() && old_entry->first < new_entry->first)) {
            lines.push_back("removed " + old_entry->first + " (" + size_text(old_entry->second) +
                            ")");
            ++old_entry;
        } else if (old_entry == before.end() || new_entry->first < old_entry->first) {
            lines.push_back("created " + new_entry->first + " (" + size_text(new_entry->second) +
                            ")");
            ++new_entry;
        } else {
            const SandboxEntry& was = old_entry->second;
            const SandboxEntry& is = new_entry->second;
            // Adding or removing an entry changes its directory's time, so without this test the
            // parent would be reported as well.
            const bool both_directories = was.kind == SandboxEntry::Kind::directory &&
                                          is.kind == SandboxEntry::Kind::directory;
            if (!both_directories && was != is) {
                // A change of time alone shows equal sides, such as (3 bytes -> 3 bytes).
                lines.push_back("changed " + new_entry->first + " (" + size_text(was) + " -> " +
                                size_text(is) + ")");
            }
            ++old_entry;
            ++new_entry;
        }
    }
    return lines;
}

}  // namespace vc_suite

#include "vesk/perch_index.hpp"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>

#include <sys/stat.h>

#include "vesk/atomic_file.hpp"
#include "vesk/bounded_read.hpp"
#include "vesk/directory.hpp"

namespace vesk {
namespace {

// Perch ids are directory names, far below this.
constexpr std::size_t kMaxEntryBytes = 4096;

// How far a file system's time stamps may lag behind the clock: they come from the
// kernel's clock of the last tick (at most 10 ms old), and a file system that keeps whole
// seconds only (its stamps say 0 nanoseconds) truncates them further, up to 2 s for FAT.
constexpr std::chrono::milliseconds kTickStampLag{50};
constexpr std::chrono::milliseconds kWholeSecondStampLag{2000};

// Session ids are the host's text, so entries are named by a hash of it: FNV-1a, 64 bits.
// Two sessions that share a hash only cost each other a scan now and then.
std::string hashed_name(std::string_view session_id) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : session_id) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    constexpr std::array<char, 16> hex{'0', '1', '2', '3', '4', '5', '6', '7',
                                       '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    std::string name(16, '0');
    for (auto at = name.rbegin(); at != name.rend(); ++at, hash >>= 4U) {
        *at = hex.at(hash & 0xfU);
    }
    return name;
}

bool is_plain_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

}  // namespace

std::optional<DirectoryStamp> stamp_directory(const std::filesystem::path& directory) {
    // The clock is read first: any change after the stat gets a time from then or later.
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct stat status {};
    if (::stat(directory.c_str(), &status) != 0) {
        return std::nullopt;
    }
    const auto as_duration = [](const struct timespec& time) {
        return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
    };
    const auto lag = status.st_ctim.tv_nsec == 0 ? kWholeSecondStampLag : kTickStampLag;
    return DirectoryStamp{
        .text = std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino) + ":" +
                std::to_string(status.st_ctim.tv_sec) + "." +
                std::to_string(status.st_ctim.tv_nsec),
        .settled = as_duration(status.st_ctim) + lag < as_duration(now),
    };
}

std::filesystem::path PerchIndex::entry(std::string_view session_id) const {
    return dir_ / hashed_name(session_id);
}

// The index directory itself, opened once for all that follows: a link there, or anything
// but a directory, is no index.
std::optional<Directory> PerchIndex::open_own() const {
    try {
        return Directory::open_own_if_present(dir_);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// An entry is the perch id, a line feed and the stamp.
std::optional<std::string> PerchIndex::lookup(std::string_view session_id,
                                              const DirectoryStamp& veskery) const {
    std::optional<RegularFileContents> contents;
    try {
        const auto index = open_own();
        if (!index) {
            return std::nullopt;
        }
        contents = read_regular_file_if_present(*index, hashed_name(session_id), kMaxEntryBytes);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!contents) {
        return std::nullopt;
    }
    const std::string_view bytes = contents->bytes;
    const auto end_of_id = bytes.find('\n');
    if (end_of_id == std::string_view::npos || bytes.substr(end_of_id + 1) != veskery.text ||
        !is_plain_name(bytes.substr(0, end_of_id))) {
        return std::nullopt;
    }
    return std::string(bytes.substr(0, end_of_id));
}

bool PerchIndex::remember(std::string_view session_id, std::string_view perch_id,
                          const DirectoryStamp& veskery) const noexcept {
    try {
        // 0777 before the umask, as any new directory; a link there is not followed.
        if (::mkdir(dir_.c_str(), 0777) != 0 && errno != EEXIST) {
            return false;
        }
        const auto index = open_own();
        if (!index) {
            return false;
        }
        replace_file_unflushed(*index, hashed_name(session_id),
                               std::string(perch_id) + "\n" + veskery.text);
        return true;
    } catch (...) {
        return false;
    }
}

void PerchIndex::forget(std::string_view session_id) const noexcept {
    try {
        if (const auto index = open_own()) {
            index->remove_file(hashed_name(session_id));
        }
    } catch (...) {
        // A stale entry stays: the resolver checks every entry against the perch it names.
    }
}

void PerchIndex::remove_abandoned_temporaries() const noexcept {
    try {
        if (const auto index = open_own()) {
            vesk::remove_abandoned_temporaries(*index);
        }
    } catch (...) {
        // Only litter stays: the next scan tries again.
    }
}

}  // namespace vesk

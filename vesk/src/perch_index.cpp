#include "vesk/perch_index.hpp"

#include <array>
#include <cerrno>
#include <cstdint>

#include <fcntl.h>
#include <unistd.h>

#include "vesk/bounded_read.hpp"
#include "vesk/file_descriptor.hpp"

namespace vesk {
namespace {

// Perch ids are directory names, far below this.
constexpr std::size_t kMaxEntryBytes = 4096;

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

std::filesystem::path PerchIndex::entry(std::string_view session_id) const {
    return dir_ / hashed_name(session_id);
}

std::optional<std::string> PerchIndex::lookup(std::string_view session_id) const {
    std::optional<RegularFileContents> contents;
    try {
        contents = read_regular_file_if_present(entry(session_id), kMaxEntryBytes);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!contents || !is_plain_name(contents->bytes)) {
        return std::nullopt;
    }
    return std::move(contents->bytes);
}

bool PerchIndex::remember(std::string_view session_id, std::string_view perch_id) const noexcept {
    try {
        std::filesystem::create_directories(dir_);
        const std::filesystem::path target = entry(session_id);
        std::filesystem::path temporary = target;
        temporary += "." + std::to_string(::getpid()) + ".tmp";
        {
            const FileDescriptor file =
                FileDescriptor::open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644);
            if (::write(file.get(), perch_id.data(), perch_id.size()) !=
                static_cast<ssize_t>(perch_id.size())) {
                ::unlink(temporary.c_str());
                return false;
            }
        }
        if (::rename(temporary.c_str(), target.c_str()) != 0) {
            ::unlink(temporary.c_str());
            return false;
        }
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace vesk

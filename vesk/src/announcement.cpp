#include "vesk/announcement.hpp"

#include <string_view>

#include "vesk/atomic_file.hpp"
#include "vesk/bounded_read.hpp"
#include "vesk/sentinel.hpp"

namespace vesk {
namespace {

// Two versions of a sentinel's size, a generation and a perch id fit in this.
constexpr std::size_t kMaxAnnouncementBytes = 3 * kMaxSentinelBytes;

bool is_plain_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0\n", 3)) == std::string_view::npos;
}

}  // namespace

// A record is the transition, a line feed, the perch id and a closing line feed, so a
// record cut short is never taken for one.
std::optional<Announcement> read_announcement(const std::filesystem::path& file) {
    std::optional<RegularFileContents> contents;
    try {
        contents = read_regular_file_if_present(file, kMaxAnnouncementBytes);
    } catch (const InputTooLarge&) {
        return std::nullopt;
    } catch (const NotARegularFile&) {
        return std::nullopt;
    }
    if (!contents) {
        return std::nullopt;
    }
    std::string_view bytes = contents->bytes;
    const auto end_of_transition = bytes.find('\n');
    if (end_of_transition == std::string_view::npos || !bytes.ends_with('\n')) {
        return std::nullopt;
    }
    const std::string_view transition = bytes.substr(0, end_of_transition);
    bytes.remove_prefix(end_of_transition + 1);
    bytes.remove_suffix(1);
    if (transition.empty() || !is_plain_name(bytes)) {
        return std::nullopt;
    }
    return Announcement{std::string(transition), std::string(bytes)};
}

void write_announcement(const std::filesystem::path& file, const Announcement& announcement) {
    remove_abandoned_temporaries_of(file);
    replace_file_name_unflushed(file,
                                announcement.transition + "\n" + announcement.perch_id + "\n");
}

}  // namespace vesk

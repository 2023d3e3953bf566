/*
 * Turns the small JSON record of the last seen version into a reading and back, and keeps that
 * record on disk. A read goes from a size-bounded file read through parse_sentinel and ends as
 * absent, unusable with a reason, or recorded with a generation. Both ways of writing clear
 * abandoned temporaries before they replace the file; write_after_notice leaves the flush to a
 * later make_durable.
 */
#include "vesk/sentinel.hpp"

#include <optional>
#include <string>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "vesk/atomic_file.hpp"
#include "vesk/bounded_read.hpp"

namespace vesk {
namespace {

// Every write replaces the file by rename, so inode and modification time
// change with each write; callers hold the tool's lock, so no write races a read.
std::string file_generation(const struct stat& status) {
    // The nanoseconds are not zero-padded (5 ns gives ".5"), so two generations can be compared
    // for equality but not ordered as text.
    return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino) + ":" +
           std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec);
}

}  // namespace

SentinelReading parse_sentinel(std::string_view contents) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // The mark is dropped before the emptiness test, so a file of just these three bytes reads as
    // empty rather than as invalid JSON.
    if (contents.starts_with(kByteOrderMark)) {
        contents.remove_prefix(kByteOrderMark.size());
    }
    if (contents.empty()) {
        return SentinelUnusable{"it is empty"};
    }
    // With exceptions off, a syntax error comes back as a discarded value, so bad text ends as a
    // reading and not as a throw.
    const auto json = nlohmann::json::parse(contents, nullptr, /*allow_exceptions=*/false,
                                            /*ignore_comments=*/false);
    if (json.is_discarded()) {
        return SentinelUnusable{"it is not valid JSON"};
    }
    if (!json.is_object()) {
        return SentinelUnusable{"it is not a JSON object"};
    }
    const auto member = json.find("version");
    if (member == json.end()) {
        return SentinelUnusable{"it has no version"};
    }
    // Must come before get_ref, which throws on a value of another type: {"version":3} stops here.
    if (!member->is_string()) {
        return SentinelUnusable{"its version is not a string"};
    }
    if (auto version = SemVer::parse(member->get_ref<const std::string&>())) {
        return SentinelRecorded{*std::move(version)};
    }
    return SentinelUnusable{"its version is not a valid semver version"};
}

std::optional<std::string> too_long_to_record(const SemVer& version) {
    if (version.text().size() <= kMaxRecordedVersionBytes) {
        return std::nullopt;
    }
    return std::to_string(version.text().size()) +
           " bytes long; the hook reads back a recorded version of at most " +
           std::to_string(kMaxRecordedVersionBytes) + " bytes";
}

std::string format_sentinel(const SemVer& version) {
    // The text goes in unescaped, which works because semver syntax allows only letters, digits,
    // dots, hyphens and plus signs.
    return R"({"version":")" + version.text() + R"("})";
}

SentinelReading FileSentinelStore::read(const std::filesystem::path& sentinel) const {
    // Open and read errors propagate: they say nothing of what the sentinel holds.
    std::optional<RegularFileContents> contents;
    try {
        contents = read_regular_file_if_present(sentinel, kMaxSentinelBytes);
    } catch (const InputTooLarge&) {
        return SentinelUnusable{"it is larger than " + std::to_string(kMaxSentinelBytes) +
                                " bytes"};
    } catch (const NotARegularFile&) {
        return SentinelUnusable{"it is not a regular file"};
    }
    if (!contents) {
        return SentinelAbsent{};
    }
    SentinelReading reading = parse_sentinel(contents->bytes);
    // parse_sentinel sees bytes alone, so the generation is filled in here, from the status
    // returned with those bytes; the other readings carry none.
    if (auto* recorded = std::get_if<SentinelRecorded>(&reading)) {
        recorded->generation = file_generation(contents->status);
    }
    return reading;
}

void FileSentinelStore::write(const std::filesystem::path& sentinel, const SemVer& version) const {
    remove_abandoned_temporaries_of(sentinel);
    replace_file_atomically(sentinel, format_sentinel(version));
}

void FileSentinelStore::write_after_notice(const std::filesystem::path& sentinel,
                                           const SemVer& version) const {
    remove_abandoned_temporaries_of(sentinel);
    replace_file_name_unflushed(sentinel, format_sentinel(version));
}

void FileSentinelStore::make_durable(const std::filesystem::path& sentinel) const {
    flush_file_and_name(sentinel);
}

}  // namespace vesk

#include "vesk/sentinel.hpp"

#include "vesk/atomic_file.hpp"
#include "vesk/bounded_read.hpp"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <system_error>

namespace vesk {
namespace {

// Every write replaces the file by rename, so inode and modification time
// change with each write; callers hold the tool's lock, so no write races a read.
std::string file_generation(const struct stat& status) {
    return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino) + ":" +
           std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec);
}

// A writer killed between creating its temporary file and renaming it leaves that file
// behind. Writes run under the tool's lock, so any such file belongs to a dead run.
void remove_abandoned_temporaries(const std::filesystem::path& sentinel) {
    const std::string prefix = sentinel.filename().string() + ".";
    const std::filesystem::path parent = sentinel.parent_path();
    std::error_code error;
    for (std::filesystem::directory_iterator entry(parent.empty() ? "." : parent, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.starts_with(prefix) && name.ends_with(".tmp")) {
            std::error_code ignored;
            std::filesystem::remove(entry->path(), ignored);
        }
    }
}

}  // namespace

SentinelReading parse_sentinel(std::string_view contents) {
    constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
    if (contents.starts_with(byte_order_mark)) {
        contents.remove_prefix(byte_order_mark.size());
    }
    if (contents.empty()) {
        return SentinelUnusable{"it is empty"};
    }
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
    if (!member->is_string()) {
        return SentinelUnusable{"its version is not a string"};
    }
    if (auto version = SemVer::parse(member->get_ref<const std::string&>())) {
        return SentinelRecorded{*std::move(version)};
    }
    return SentinelUnusable{"its version is not a valid semver version"};
}

std::string format_sentinel(const SemVer& version) {
    return R"({"version":")" + version.text() + R"("})";
}

SentinelReading FileSentinelStore::read(const std::filesystem::path& sentinel) const {
    std::optional<RegularFileContents> contents;
    try {
        contents = read_regular_file_if_present(sentinel, kMaxSentinelBytes);
    } catch (const std::exception& error) {
        return SentinelUnusable{error.what()};
    }
    if (!contents) {
        return SentinelAbsent{};
    }
    SentinelReading reading = parse_sentinel(contents->bytes);
    if (auto* recorded = std::get_if<SentinelRecorded>(&reading)) {
        recorded->generation = file_generation(contents->status);
    }
    return reading;
}

void FileSentinelStore::write(const std::filesystem::path& sentinel, const SemVer& version) const {
    remove_abandoned_temporaries(sentinel);
    replace_file_atomically(sentinel, format_sentinel(version));
}

}  // namespace vesk

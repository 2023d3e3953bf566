/*
 * Reads and writes one small JSON file in the home directory; the functions share sentinel_path,
 * so reader and writers agree on where it lies.
 */
#include "sentinel.hpp"

#include <string>

#include "file_io.hpp"

namespace vc_suite {

std::filesystem::path sentinel_path(const std::filesystem::path& home) {
    return home / "last-seen-version.json";
}

std::optional<Text> read_sentinel(const std::filesystem::path& home) {
    auto bytes = read_file(sentinel_path(home));
    if (!bytes || !is_valid_utf8(*bytes)) {
        return std::nullopt;
    }
    return Text(std::move(*bytes));
}

void write_sentinel_raw(const std::filesystem::path& home, std::string_view text,
                        std::source_location where) {
    write_file(sentinel_path(home), text, where);
}

void write_sentinel_version(const std::filesystem::path& home, std::string_view version,
                            std::source_location where) {
    // Version 1.2.3 gives {"version":"1.2.3"}; nothing is escaped, so a quote in the version would
    // end the JSON string early.
    std::string text = R"({"version":")";
    text += version;
    text += R"("})";
    write_file(sentinel_path(home), text, where);
}

}  // namespace vc_suite

#pragma once

#include <filesystem>
#include <string_view>

namespace vesk {

// Replaces the file at `path` with `contents`: written to a temporary file in the same
// directory, flushed to disk, renamed over `path`, and the directory flushed, so a reader
// sees either the old file or the whole new one, also after a crash.
void replace_file_atomically(const std::filesystem::path& path, std::string_view contents);

}  // namespace vesk

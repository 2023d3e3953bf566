#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>

#include "vesk/directory.hpp"

namespace vesk {

// Replaces the file at `path` with `contents`: written to a temporary file in the same
// directory, flushed to disk, renamed over `path`, and the directory flushed, so a reader
// sees either the old file or the whole new one, also after a crash.
void replace_file_atomically(const std::filesystem::path& path, std::string_view contents);
// Each of these also comes for the entry `name` of a directory already open: all its
// steps are then taken relative to that directory's descriptor.
void replace_file_atomically(const Directory& directory, std::string_view name,
                             std::string_view contents);

// The same replacement without the directory flush: the new file's data is on disk before
// the rename, so a reader, also after a power loss, sees the old file or the whole new one,
// but the old one may be back. Only for files whose return the next run can tell and repair.
void replace_file_name_unflushed(const std::filesystem::path& path, std::string_view contents);
void replace_file_name_unflushed(const Directory& directory, std::string_view name,
                                 std::string_view contents);

// The same replacement without any flush, for a file that only caches what can be found
// again: after a power loss it may be the old file, or empty or partial.
void replace_file_unflushed(const std::filesystem::path& path, std::string_view contents);
void replace_file_unflushed(const Directory& directory, std::string_view name,
                            std::string_view contents);

// Flushes the file at `path` and the directory entry that names it to disk, so what a
// reader found there survives a power loss. Cheap when both are on disk already.
void flush_file_and_name(const std::filesystem::path& path);
void flush_file_and_name(const Directory& directory, std::string_view name);

// Creates the file at `path` holding `contents`, the same way: a reader, also after a
// crash, finds no file or the whole one. Never replaces anything: returns false, with
// nothing changed, when `path` already exists. Where the file system refuses hard links,
// the file gets its name by a rename that replaces nothing (the caller holds the lock).
[[nodiscard]] bool create_file_atomically(const std::filesystem::path& path,
                                          std::string_view contents);
[[nodiscard]] bool create_file_atomically(const Directory& directory, std::string_view name,
                                          std::string_view contents);

// A writer holds its temporary file for one write and flush; a temporary file this old is
// abandoned whatever process now has the pid in its name.
inline constexpr std::chrono::minutes kAbandonedAfter{10};

// A writer killed between creating its temporary file and renaming it leaves that file
// behind. Removes every such file of `path` whose writer, named by the pid in the file's
// name, is no running process or this one, or that is older than kAbandonedAfter. Callers
// hold the tool's lock, so no other run of the tool is writing one of them.
void remove_abandoned_temporaries_of(const std::filesystem::path& path);

// The same for the temporary files of every target in `directory` when `target_name` is
// empty.
void remove_abandoned_temporaries(const std::filesystem::path& directory,
                                  std::string_view target_name = {});
void remove_abandoned_temporaries(const Directory& directory, std::string_view target_name = {});

}  // namespace vesk

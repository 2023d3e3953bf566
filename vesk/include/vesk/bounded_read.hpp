#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <sys/stat.h>

#include "vesk/directory.hpp"

namespace vesk {

// Raised when an input is larger than its reader allows.
class InputTooLarge : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Raised when a path names something other than a regular file (directory, FIFO, device).
class NotARegularFile : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads `fd` to its end. More than `limit` bytes throws InputTooLarge, so a runaway
// producer cannot make the tool buffer without bound. `what` names the input in errors.
std::string read_at_most(int fd, std::size_t limit, std::string_view what);

// Reads `fd` like read_at_most, but only until the JSON object or array it starts with
// has ended (with whatever the last read brought after it), and for at most `patience`:
// a writer that keeps its end open without finishing the value cannot hold the reader.
// It waits with poll(2), so no read blocks; running out of time throws, naming `what`.
std::string read_json_value(int fd, std::size_t limit, std::chrono::milliseconds patience,
                            std::string_view what);

// A regular file's contents and what fstat(2) said of it while it was open.
struct RegularFileContents {
    std::string bytes;
    struct stat status;
};

// Like read_regular_file, but a missing file yields nothing instead of an
// exception: the first run of every install takes that path, and the first
// throw in a statically linked process pays for sorting its unwind tables.
std::optional<RegularFileContents> read_regular_file_if_present(const std::filesystem::path& path,
                                                                std::size_t limit);

// Reads the regular file at `path` whole (at most `limit` bytes). Anything else there
// (directory, FIFO, device) is refused without blocking, as NotARegularFile. Open, fstat
// and read errors are std::system_error, so callers can tell a missing file by its error
// code, and a file that cannot be read from one whose contents are wrong.
std::string read_regular_file(const std::filesystem::path& path, std::size_t limit);

// The same for the entry `name` of an open directory, never through a link: a link there
// is NotARegularFile.
std::optional<RegularFileContents> read_regular_file_if_present(const Directory& directory,
                                                                std::string_view name,
                                                                std::size_t limit);

}  // namespace vesk

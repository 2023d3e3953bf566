#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <sys/stat.h>

namespace vesk {

// Raised when an input is larger than its reader allows.
class InputTooLarge : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads `fd` to its end. More than `limit` bytes throws InputTooLarge, so a runaway
// producer cannot make the tool buffer without bound. `what` names the input in errors.
std::string read_at_most(int fd, std::size_t limit, std::string_view what);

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
// (directory, FIFO, device) is refused without blocking. Open errors are
// std::system_error, so callers can tell a missing file by its error code.
std::string read_regular_file(const std::filesystem::path& path, std::size_t limit);

}  // namespace vesk

#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vc_testkit {

// Creates or truncates `path` (mode 0644) and writes exactly `bytes`. Throws
// std::system_error "cannot create <path>" or "cannot write <path>".
void write_file(const std::filesystem::path& path, std::string_view bytes);

// The whole of the regular file at `path`. Throws std::system_error
// "cannot read <path>" when it is missing, unreadable or not a regular file.
[[nodiscard]] std::string read_existing_file(const std::filesystem::path& path);

// The whole of the regular file at `path`, or nothing where read_existing_file
// throws. A FIFO planted at the path is not waited on.
[[nodiscard]] std::optional<std::string> read_file(const std::filesystem::path& path);

// The path an open descriptor of this process names ("" when it names none).
[[nodiscard]] std::string descriptor_path(int fd);

}  // namespace vc_testkit

#pragma once

#include <filesystem>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <system_error>

namespace vc_suite {

// Creates or truncates `path` and writes exactly `bytes`. A file-system error
// stops the test with the path and the operating system's error text.
void write_file(const std::filesystem::path& path, std::string_view bytes,
                std::source_location where = std::source_location::current());

// Creates `path`, which must not exist yet (not even as a link), with `mode`
// and writes exactly `bytes`; the error, if any. Never throws.
std::error_code write_new_file(const std::filesystem::path& path, std::string_view bytes,
                               unsigned mode) noexcept;

// The whole content of a regular file, or nothing when it cannot be read.
std::optional<std::string> read_file(const std::filesystem::path& path);

// Stops the test with "<what> <path>: <system error text>".
[[noreturn]] void fail_with_os_error(std::string_view what, const std::filesystem::path& path,
                                     int error_number, std::source_location where);

}  // namespace vc_suite

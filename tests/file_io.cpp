/*
 * Creates, writes and reads whole files, with a different answer to failure in each function:
 * write_file stops the test, write_new_file returns the error and read_file returns nothing. An
 * opened descriptor goes straight into a FileDescriptor, and its std::system_error is caught here
 * and turned into that function's own kind of report.
 */
#include "file_io.hpp"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include <vc_process/file_descriptor.hpp>
#include <vctest/check.hpp>

namespace vc_suite {

void fail_with_os_error(std::string_view what, const std::filesystem::path& path, int error_number,
                        std::source_location where) {
    std::string message(what);
    message += ' ';
    message += path.string();
    message += ": ";
    message += std::generic_category().message(error_number);
    message += " (os error ";
    message += std::to_string(error_number);
    message += ')';
    vctest::fail(std::move(message), where);
}

void write_file(const std::filesystem::path& path, std::string_view bytes,
                std::source_location where) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        fail_with_os_error("cannot create", path, errno, where);
    }
    vc_process::FileDescriptor file(fd);
    try {
        file.write_all(bytes);
    } catch (const std::system_error& error) {
        fail_with_os_error("cannot write", path, error.code().value(), where);
    }
}

std::error_code write_new_file(const std::filesystem::path& path, std::string_view bytes,
                               unsigned mode) noexcept {
    // O_EXCL makes the existence check and the creation a single step, so of two writers racing
    // for the same path only one succeeds. The process umask can still clear bits of the mode.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          static_cast<mode_t>(mode));
    if (fd < 0) {
        return std::error_code(errno, std::generic_category());
    }
    vc_process::FileDescriptor file(fd);
    try {
        file.write_all(bytes);
    } catch (const std::system_error& error) {
        return error.code();
    }
    return {};
}

std::optional<std::string> read_file(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    vc_process::FileDescriptor file(fd);
    try {
        // A directory opens for reading without error on Linux and fails only here, so a failed
        // read must give nothing just as a failed open does.
        return file.read_to_end();
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

}  // namespace vc_suite

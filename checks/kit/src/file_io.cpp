/*
 * Reads and writes whole files through descriptors and turns failures into std::system_error with
 * the path in the message. read_file wraps read_existing_file and gives nothing where that throws.
 */
#include "vc_testkit/file_io.hpp"

#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vc_process/errno_error.hpp"
#include "vc_process/file_descriptor.hpp"

namespace vc_testkit {

// The process's umask can still take bits away from the mode 0644 when the file is created.
void write_file(const std::filesystem::path& path, std::string_view bytes) {
    vc_process::FileDescriptor file(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!file.is_open()) {
        vc_process::throw_errno("cannot create " + path.string());
    }
    try {
        file.write_all(bytes);
    } catch (const std::system_error& error) {
        // Keeps the error code but replaces the text with one that names the path.
        throw std::system_error(error.code(), "cannot write " + path.string());
    }
}

std::string read_existing_file(const std::filesystem::path& path) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    vc_process::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    // fstat asks about the open descriptor, so the type checked is that of the very file read.
    // When the open failed, fstat is skipped and errno still holds the open's error.
    if (!file.is_open() || ::fstat(file.get(), &status) != 0) {
        vc_process::throw_errno("cannot read " + path.string());
    }
    if (!S_ISREG(status.st_mode)) {
        // No system call failed here, so the code is chosen by hand instead of taken from errno.
        throw std::system_error(std::make_error_code(std::errc::invalid_argument),
                                "cannot read " + path.string() + ": not a regular file");
    }
    try {
        return file.read_to_end();
    } catch (const std::system_error& error) {
        throw std::system_error(error.code(), "cannot read " + path.string());
    }
}

std::optional<std::string> read_file(const std::filesystem::path& path) {
    try {
        return read_existing_file(path);
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

std::string descriptor_path(int fd) {
    std::string path(4096, '\0');
    const ssize_t length =
        ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path.data(), path.size());
    // readlink adds no terminating null and returns the length, or -1 on failure, which becomes an
    // empty string.
    path.resize(length < 0 ? 0 : static_cast<std::size_t>(length));
    return path;
}

}  // namespace vc_testkit

#include "vesk/bounded_read.hpp"

#include <array>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vesk/file_descriptor.hpp"

namespace vesk {

std::string read_at_most(int fd, std::size_t limit, std::string_view what) {
    std::string contents;
    std::array<char, 64 * 1024>
        buffer;  // filled by read(2); zeroing it would cost more than the read
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw_errno("cannot read " + std::string(what));
        }
        if (got == 0) {
            return contents;
        }
        const auto size = static_cast<std::size_t>(got);
        if (contents.size() + size > limit) {
            throw InputTooLarge(std::string(what) + " is larger than " + std::to_string(limit) +
                                " bytes");
        }
        contents.append(buffer.data(), size);
    }
}

std::optional<RegularFileContents> read_regular_file_if_present(const std::filesystem::path& path,
                                                                std::size_t limit) {
    // O_NONBLOCK keeps a FIFO at the path from blocking the open; it does not affect
    // reads of a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        throw_errno("cannot open " + path.string());
    }
    const FileDescriptor file(fd);
    RegularFileContents contents{};
    if (::fstat(file.get(), &contents.status) != 0) {
        throw_errno("cannot examine " + path.string());
    }
    if (!S_ISREG(contents.status.st_mode)) {
        throw std::runtime_error(path.string() + " is not a regular file");
    }
    contents.bytes = read_at_most(file.get(), limit, path.string());
    return contents;
}

std::string read_regular_file(const std::filesystem::path& path, std::size_t limit) {
    auto contents = read_regular_file_if_present(path, limit);
    if (!contents) {
        errno = ENOENT;
        throw_errno("cannot open " + path.string());
    }
    return std::move(contents->bytes);
}

}  // namespace vesk

/*
 * Reads descriptors and regular files into strings, refusing input that exceeds a byte limit. The
 * reading goes through append_next_read, which read_at_most repeats until the end of the input.
 * read_json_value waits with poll before each read and stops as soon as JsonValueEnd sees the
 * top-level value close, so the writer need not close its end. The file functions open first and
 * then examine the open descriptor, so the type check and the bytes concern the same file. An
 * absent file gives nullopt, which read_regular_file turns into an ENOENT error.
 */
#include "vesk/bounded_read.hpp"

#include <cerrno>
#include <memory>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vesk/file_descriptor.hpp"

namespace vesk {

namespace {

constexpr std::size_t kReadBufferBytes = 64 * 1024;

// Where read(2) puts what it brings: on the heap, as a turn must work with a small stack,
// and not zeroed, which would cost more than the read.
using ReadBuffer = std::unique_ptr<char[]>;

ReadBuffer make_read_buffer() { return std::make_unique_for_overwrite<char[]>(kReadBufferBytes); }

// Appends what one read(2) of `fd` yields to `contents`; false at the end of the input.
bool append_next_read(int fd, const ReadBuffer& buffer, std::string& contents, std::size_t limit,
                      std::string_view what) {
    for (;;) {
        const ssize_t got = ::read(fd, buffer.get(), kReadBufferBytes);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw_errno("cannot read " + std::string(what));
        }
        if (got == 0) {
            return false;
        }
        const auto size = static_cast<std::size_t>(got);
        // Checked before appending, so the string never grows past the limit. With a limit of 10
        // and 8 bytes held, 2 more are accepted and 3 more throw.
        if (contents.size() + size > limit) {
            throw InputTooLarge(std::string(what) + " is larger than " + std::to_string(limit) +
                                " bytes");
        }
        contents.append(buffer.get(), size);
        return true;
    }
}

// Follows JSON text, fed in pieces, until its first top-level object or array closes.
class JsonValueEnd {
  public:
    // True once the bytes fed so far hold that end.
    bool feed(std::string_view bytes) {
        for (const char c : bytes) {
            if (in_string_) {
                if (escaped_) {
                    escaped_ = false;
                } else if (c == '\\') {
                    escaped_ = true;
                } else if (c == '"') {
                    in_string_ = false;
                }
            } else if (c == '"') {
                in_string_ = true;
            } else if (c == '{' || c == '[') {
                // Both kinds of bracket share one counter, since this finds the end and does not
                // check syntax. In {"a":"}"} the quoted brace is skipped and the last one brings
                // the depth from 1 to 0.
                ++depth_;
            } else if ((c == '}' || c == ']') && depth_ > 0 && --depth_ == 0) {
                return true;
            }
        }
        return false;
    }

  private:
    std::size_t depth_ = 0;
    bool in_string_ = false;
    bool escaped_ = false;
};

}  // namespace

std::string read_at_most(int fd, std::size_t limit, std::string_view what) {
    const ReadBuffer buffer = make_read_buffer();
    std::string contents;
    while (append_next_read(fd, buffer, contents, limit, what)) {}
    return contents;
}

std::string read_json_value(int fd, std::size_t limit, std::chrono::milliseconds patience,
                            std::string_view what) {
    using Clock = std::chrono::steady_clock;
    // One deadline covers all the reads, so a sender that trickles bytes cannot extend the wait
    // with each piece.
    const auto deadline = Clock::now() + patience;
    const ReadBuffer buffer = make_read_buffer();
    std::string contents;
    JsonValueEnd value_end;
    for (;;) {
        // Rounded up, as 0.4 ms cut down to 0 would count as expired too early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            throw std::runtime_error(std::string(what) + " did not end within " +
                                     std::to_string(patience.count()) + " ms");
        }
        pollfd wanted{.fd = fd, .events = POLLIN, .revents = 0};
        const int ready = ::poll(&wanted, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) {
            throw_errno("cannot wait for " + std::string(what));
        }
        // A timeout or an interrupted wait goes back to the deadline check, which decides whether
        // to give up.
        if (ready <= 0) {
            continue;
        }
        // poll reports a descriptor that is not open here, not as a failed call. A hang-up or
        // error condition goes on to read, which returns the end or the cause.
        if ((wanted.revents & POLLNVAL) != 0) {
            errno = EBADF;
            throw_errno("cannot read " + std::string(what));
        }
        // Only the new bytes are fed: feeding earlier ones again would count their brackets twice.
        const std::size_t before = contents.size();
        if (!append_next_read(fd, buffer, contents, limit, what) ||
            value_end.feed(std::string_view(contents).substr(before))) {
            // May hold bytes after the value that came with the same read or, at the end of the
            // input, an incomplete value.
            return contents;
        }
    }
}

namespace {

std::optional<RegularFileContents> read_open_regular_file(FileDescriptor file,
                                                          const std::filesystem::path& path,
                                                          std::size_t limit) {
    RegularFileContents contents{};
    if (::fstat(file.get(), &contents.status) != 0) {
        throw_errno("cannot examine " + path.string());
    }
    // Opening a directory or a FIFO for reading succeeds, so they are turned away here, before any
    // read.
    if (!S_ISREG(contents.status.st_mode)) {
        throw NotARegularFile(path.string() + " is not a regular file");
    }
    contents.bytes = read_at_most(file.get(), limit, path.string());
    return contents;
}

}  // namespace

std::optional<RegularFileContents> read_regular_file_if_present(const Directory& directory,
                                                                std::string_view name,
                                                                std::size_t limit) {
    const std::string text(name);
    int fd = -1;
    do {
        fd = ::openat(directory.fd(), text.c_str(),
                      O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        // O_NOFOLLOW makes a link as the last path component fail with ELOOP. The overload that
        // takes a whole path follows links instead.
        if (errno == ELOOP) {
            throw NotARegularFile((directory / text).string() + " is a symbolic link");
        }
        throw_errno("cannot open " + (directory / text).string());
    }
    return read_open_regular_file(FileDescriptor(fd), directory / text, limit);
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
    return read_open_regular_file(FileDescriptor(fd), path, limit);
}

std::string read_regular_file(const std::filesystem::path& path, std::size_t limit) {
    auto contents = read_regular_file_if_present(path, limit);
    if (!contents) {
        errno = ENOENT;
        throw_errno("cannot open " + path.string());
    }
    // Moved explicitly, as a member of a local is otherwise copied on return.
    return std::move(contents->bytes);
}

}  // namespace vesk

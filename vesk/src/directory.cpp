/*
 * Holds a directory open by descriptor and reaches its entries with the *at calls, so a rename of
 * the directory itself cannot send later operations elsewhere. The stored path only words error
 * messages and builds the paths of children. Opening comes in two kinds: one follows a symbolic
 * link at the last part of the path, the other refuses it with NotADirectory. Absence is an empty
 * optional where a caller may expect it, and other failures leave through throw_errno, which needs
 * errno still set by the failed call.
 */
#include "vesk/directory.hpp"

#include <cerrno>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace vesk {
namespace {

int open_at(int dir_fd, const char* name, int flags, mode_t mode) {
    int fd = -1;
    do {
        // A signal can interrupt the open, which is then simply repeated. O_CLOEXEC keeps the
        // descriptor out of programs started later by exec.
        fd = ::openat(dir_fd, name, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NONBLOCK;

// Where link(2) is refused as such, not for a name taken or a file missing: file systems
// without hard links (FAT, some network ones) and a file at its link limit.
bool no_hard_link_here(int error) {
    return error == EPERM || error == EOPNOTSUPP || error == EMLINK || error == ENOSYS;
}

}  // namespace

std::optional<Directory> Directory::open_if_present(const std::filesystem::path& path) {
    const int fd = open_at(AT_FDCWD, path.c_str(), kDirectoryFlags, 0);
    if (fd < 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        throw_errno("cannot open directory " + path.string());
    }
    return Directory(FileDescriptor(fd), path);
}

Directory Directory::open(const std::filesystem::path& path) {
    auto directory = open_if_present(path);
    if (!directory) {
        // The optional is empty only for ENOENT, so that cause is set again for throw_errno to
        // report.
        errno = ENOENT;
        throw_errno("cannot open directory " + path.string());
    }
    return *std::move(directory);
}

// O_NOFOLLOW covers just the last component of the name; links in earlier components are still
// followed.
std::optional<Directory> Directory::open_own_at(int dir_fd, const std::filesystem::path& name,
                                                std::filesystem::path path) {
    const int fd = open_at(dir_fd, name.c_str(), kDirectoryFlags | O_NOFOLLOW, 0);
    if (fd >= 0) {
        return Directory(FileDescriptor(fd), std::move(path));
    }
    if (errno == ENOENT) {
        return std::nullopt;
    }
    if (errno == ELOOP || errno == ENOTDIR) {
        // With O_DIRECTORY a link comes back as ENOTDIR: its own status tells.
        struct stat status {};
        // For a link, ENOTDIR leads to fstatat, which examines the link itself and gives true; a
        // regular file gives false. So does an entry that vanished in between, as fstatat then
        // fails.
        const bool is_link =
            errno == ELOOP || (::fstatat(dir_fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                               S_ISLNK(status.st_mode));
        throw NotADirectory(path, is_link);
    }
    throw_errno("cannot open directory " + path.string());
}

std::optional<Directory> Directory::open_own_if_present(const std::filesystem::path& path) {
    return open_own_at(AT_FDCWD, path, path);
}

std::optional<Directory> Directory::child_if_present(std::string_view name) const {
    return open_own_at(fd_.get(), name, path_ / name);
}

// The mode matters only when the flags create the file. The name is copied because a string_view
// need not end in the null byte that openat expects.
FileDescriptor Directory::open_file(std::string_view name, int flags, mode_t mode) const {
    const std::string text(name);
    const int fd = open_at(fd_.get(), text.c_str(), flags | O_NOFOLLOW, mode);
    if (fd < 0) {
        throw_errno("cannot open " + (path_ / text).string());
    }
    return FileDescriptor(fd);
}

std::optional<struct stat> Directory::status_of(std::string_view name) const {
    const std::string text(name);
    struct stat status {};
    if (::fstatat(fd_.get(), text.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        throw_errno("cannot examine " + (path_ / text).string());
    }
    return status;
}

// Opening "." anew also gives each listing its own read position, so a second call starts from the
// beginning; a dup would share the position.
std::vector<std::string> Directory::entry_names() const {
    // fdopendir takes over the descriptor it is given, so it gets one of its own that
    // names the same open directory.
    const int listed = open_at(fd_.get(), ".", kDirectoryFlags, 0);
    if (listed < 0) {
        throw_errno("cannot list " + path_.string());
    }
    struct Closer {
        void operator()(DIR* stream) const noexcept { ::closedir(stream); }
    };
    const std::unique_ptr<DIR, Closer> stream(::fdopendir(listed));
    // A null unique_ptr never runs its deleter, so the descriptor is closed by hand here;
    // otherwise closedir closes it.
    if (!stream) {
        ::close(listed);
        throw_errno("cannot list " + path_.string());
    }
    std::vector<std::string> names;
    for (;;) {
        // readdir returns null both at the end and on failure, and only errno tells them apart, so
        // it is cleared before each call.
        errno = 0;
        const dirent* entry = ::readdir(stream.get());
        if (entry == nullptr) {
            if (errno != 0) {
                throw_errno("cannot list " + path_.string());
            }
            return names;
        }
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
}

void Directory::rename(std::string_view from, std::string_view to) const {
    const std::string source(from);
    const std::string target(to);
    if (::renameat(fd_.get(), source.c_str(), fd_.get(), target.c_str()) != 0) {
        throw_errno("cannot replace " + (path_ / target).string());
    }
}

// Gives the file its new name without replacing an existing one: false means the target was taken
// and the source is still in place. It tries a hard link, then a rename that refuses to replace,
// then a check followed by a plain rename. That last way is two steps, so it relies on other
// writers holding the same lock.
bool Directory::link_or_move(std::string_view from, std::string_view to) const {
    const std::string source(from);
    const std::string target(to);
    if (::linkat(fd_.get(), source.c_str(), fd_.get(), target.c_str(), 0) == 0) {
        // Both names now mean the same file, so the result is true even if the old one cannot be
        // removed.
        remove_file(from);
        return true;
    }
    if (errno == EEXIST) {
        return false;
    }
    if (!no_hard_link_here(errno)) {
        throw_errno("cannot create " + (path_ / target).string());
    }
    if (::renameat2(fd_.get(), source.c_str(), fd_.get(), target.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno == EEXIST) {
        return false;
    }
    // These three errors mean the kernel or file system lacks the no-replace rename; others, such
    // as a missing source, are thrown.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
        throw_errno("cannot create " + (path_ / target).string());
    }
    // Nor a rename that refuses to replace: the name is checked first, under the lock.
    if (status_of(to)) {
        return false;
    }
    rename(from, to);
    return true;
}

void Directory::remove_file(std::string_view name) const noexcept {
    const std::string text(name);
    ::unlinkat(fd_.get(), text.c_str(), 0);
}

// Makes created, renamed and removed names durable; the contents of the files need their own
// fsync.
void Directory::flush() const {
    if (::fsync(fd_.get()) != 0) {
        throw_errno("cannot flush directory " + path_.string());
    }
}

}  // namespace vesk

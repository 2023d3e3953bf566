#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

#include "vesk/file_descriptor.hpp"

namespace vesk {

// A directory entry that is a symbolic link or not a directory where one was wanted.
class NotADirectory : public std::runtime_error {
  public:
    NotADirectory(const std::filesystem::path& path, bool is_link)
        : std::runtime_error(path.string() +
                             (is_link ? " is a symbolic link" : " is not a directory")),
          is_link_(is_link) {}
    [[nodiscard]] bool is_link() const noexcept { return is_link_; }

  private:
    bool is_link_;
};

// A directory opened once and then worked relative to its descriptor (openat, unlinkat,
// renameat, linkat, fdopendir): renaming it, or swapping it for a link, cannot send a
// later call anywhere else. Entries are never reached through a link.
class Directory {
  public:
    // Opens the directory at `path`, following a link at its name: the product home and
    // veskery may be links to another disk. Nothing when there is none.
    [[nodiscard]] static std::optional<Directory> open_if_present(
        const std::filesystem::path& path);
    // The same, but throws when there is none.
    [[nodiscard]] static Directory open(const std::filesystem::path& path);
    // The directory at `path` when it is one itself: a link at its name, or anything but
    // a directory, throws NotADirectory (links above it are followed).
    [[nodiscard]] static std::optional<Directory> open_own_if_present(
        const std::filesystem::path& path);

    // The directory `name` in this one, never through a link: a link or anything but a
    // directory throws NotADirectory, a missing one nothing.
    [[nodiscard]] std::optional<Directory> child_if_present(std::string_view name) const;

    // openat(2) of `name` with O_NOFOLLOW and O_CLOEXEC added; throws naming the file.
    [[nodiscard]] FileDescriptor open_file(std::string_view name, int flags, mode_t mode = 0) const;
    // lstat of the entry; nothing when it is missing.
    [[nodiscard]] std::optional<struct stat> status_of(std::string_view name) const;
    // The names of the entries, "." and ".." left out, unsorted.
    [[nodiscard]] std::vector<std::string> entry_names() const;

    void rename(std::string_view from, std::string_view to) const;
    // Gives `from` the name `to` unless that is taken: false then, and nothing changed.
    // Where the file system has no hard links, the name is given by a rename that
    // replaces nothing; callers hold the tool's lock, so no other run of the tool makes
    // `to` meanwhile.
    [[nodiscard]] bool link_or_move(std::string_view from, std::string_view to) const;
    // Removes the entry; a failure is ignored (only litter stays).
    void remove_file(std::string_view name) const noexcept;
    // Flushes the directory's entries to disk.
    void flush() const;

    [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }
    [[nodiscard]] int fd() const noexcept { return fd_.get(); }
    // The path of an entry, for messages and for libraries that take paths.
    [[nodiscard]] std::filesystem::path operator/(std::string_view name) const {
        return path_ / name;
    }

  private:
    // The directory `name` relative to `dir_fd`, known as `path`, never through a link.
    [[nodiscard]] static std::optional<Directory> open_own_at(int dir_fd,
                                                              const std::filesystem::path& name,
                                                              std::filesystem::path path);

    Directory(FileDescriptor fd, std::filesystem::path path)
        : fd_(std::move(fd)), path_(std::move(path)) {}

    FileDescriptor fd_;
    std::filesystem::path path_;
};

}  // namespace vesk

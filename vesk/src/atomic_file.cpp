#include "vesk/atomic_file.hpp"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vesk/directory.hpp"
#include "vesk/file_descriptor.hpp"

namespace vesk {
namespace {

// The kernel's entropy pool, read directly: std::random_device probes the processor on
// first use, which in a virtual machine costs more than the rest of a short run.
std::uint64_t random_number() {
    std::uint64_t value = 0;
    if (::getrandom(&value, sizeof value, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof value)) {
        // The name only needs to differ from a leftover of an earlier run with this pid.
        value =
            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
    return value;
}

// A temporary file that is removed again unless it was given its final name. Its name,
// `<target>.<pid>.<random number>.tmp`, says which process wrote it; it is made and
// named relative to its directory's descriptor.
class TemporaryFile {
  public:
    TemporaryFile(const Directory& directory, std::string_view target) : directory_(directory) {
        for (int attempt = 0; attempt < 16; ++attempt) {
            name_ = std::string(target) + "." + std::to_string(::getpid()) + "." +
                    std::to_string(random_number()) + ".tmp";
            try {
                // Always a new file of this process: whatever sits at the name (a link, a
                // FIFO, a leftover) is never opened. 0666 before the umask, as any new file.
                fd_ = directory_.open_file(name_, O_WRONLY | O_CREAT | O_EXCL, 0666);
                return;
            } catch (const std::system_error& error) {
                if (error.code() != std::errc::file_exists) {
                    throw;
                }
            }
        }
        throw std::runtime_error("cannot create a temporary file next to " +
                                 (directory_ / target).string());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (!named_) {
            directory_.remove_file(name_);
        }
    }

    void write_all(std::string_view contents) {
        write_bytes(contents);
        if (::fsync(fd_.get()) != 0) {
            throw_errno("cannot flush " + (directory_ / name_).string());
        }
        fd_.close();
    }

    // The bytes and the size that reaches them, not the time stamps: enough for the new
    // name, once it is on disk, to never show an empty or partial file.
    void write_data_flushed(std::string_view contents) {
        write_bytes(contents);
        if (::fdatasync(fd_.get()) != 0) {
            throw_errno("cannot flush " + (directory_ / name_).string());
        }
        fd_.close();
    }

    void write_unflushed(std::string_view contents) {
        write_bytes(contents);
        fd_.close();
    }

    void write_bytes(std::string_view contents) {
        while (!contents.empty()) {
            const ssize_t written = ::write(fd_.get(), contents.data(), contents.size());
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                throw_errno("cannot write " + (directory_ / name_).string());
            }
            contents.remove_prefix(static_cast<std::size_t>(written));
        }
    }

    void rename_to(std::string_view target) {
        directory_.rename(name_, target);
        named_ = true;
    }

    // Gives the file its final name unless that name is taken: false then, and nothing changed.
    [[nodiscard]] bool create_as(std::string_view target) {
        named_ = directory_.link_or_move(name_, target);
        return named_;
    }

  private:
    const Directory& directory_;
    std::string name_;
    FileDescriptor fd_;
    bool named_ = false;
};

// The directory that holds `path`: "." for a bare file name.
std::filesystem::path directory_of(const std::filesystem::path& path) {
    const std::filesystem::path parent = path.parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}

// The writer of a temporary file, as its name `<target>.<pid>.<n>.tmp` says; earlier
// versions named the perch index's `<target>.<pid>.tmp`.
struct TemporaryName {
    std::string_view target;
    std::uint64_t pid = 0;
};

// The number after the last dot of `text`, which then loses it; nothing when there is none.
std::optional<std::uint64_t> take_last_number(std::string_view& text) {
    const auto dot = text.rfind('.');
    if (dot == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view digits = text.substr(dot + 1);
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    text = text.substr(0, dot);
    return number;
}

std::optional<TemporaryName> parse_temporary_name(std::string_view name) {
    constexpr std::string_view kSuffix = ".tmp";
    if (!name.ends_with(kSuffix)) {
        return std::nullopt;
    }
    name.remove_suffix(kSuffix.size());
    auto pid = take_last_number(name);
    std::string_view before = name;
    if (const auto earlier = take_last_number(before); pid && earlier) {
        pid = earlier;
        name = before;
    }
    if (!pid || name.empty()) {
        return std::nullopt;
    }
    return TemporaryName{name, *pid};
}

// False only when no process can be writing the file any more. This process writes its
// own temporaries after the sweep, so one named by its pid was left by an earlier process
// that had the same number.
bool writer_may_be_running(std::uint64_t pid) {
    if (pid == 0 || pid > static_cast<std::uint64_t>(std::numeric_limits<pid_t>::max()) ||
        static_cast<pid_t>(pid) == ::getpid()) {
        return false;
    }
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

void replace_file_atomically(const Directory& directory, std::string_view name,
                             std::string_view contents) {
    TemporaryFile temporary(directory, name);
    temporary.write_all(contents);
    temporary.rename_to(name);
    directory.flush();
}

void replace_file_atomically(const std::filesystem::path& path, std::string_view contents) {
    replace_file_atomically(Directory::open(directory_of(path)), path.filename().string(),
                            contents);
}

void replace_file_name_unflushed(const Directory& directory, std::string_view name,
                                 std::string_view contents) {
    TemporaryFile temporary(directory, name);
    temporary.write_data_flushed(contents);
    temporary.rename_to(name);
}

void replace_file_name_unflushed(const std::filesystem::path& path, std::string_view contents) {
    replace_file_name_unflushed(Directory::open(directory_of(path)), path.filename().string(),
                                contents);
}

void flush_file_and_name(const Directory& directory, std::string_view name) {
    // Opened for reading only, so it may follow a link: a sentinel read through one is
    // flushed where it lies, and nothing is written through the link.
    const FileDescriptor file = FileDescriptor::open(directory / name, O_RDONLY | O_NONBLOCK);
    if (::fsync(file.get()) != 0) {
        throw_errno("cannot flush " + (directory / name).string());
    }
    directory.flush();
}

void flush_file_and_name(const std::filesystem::path& path) {
    flush_file_and_name(Directory::open(directory_of(path)), path.filename().string());
}

void replace_file_unflushed(const Directory& directory, std::string_view name,
                            std::string_view contents) {
    TemporaryFile temporary(directory, name);
    temporary.write_unflushed(contents);
    temporary.rename_to(name);
}

void replace_file_unflushed(const std::filesystem::path& path, std::string_view contents) {
    replace_file_unflushed(Directory::open(directory_of(path)), path.filename().string(), contents);
}

void remove_abandoned_temporaries_of(const std::filesystem::path& path) {
    remove_abandoned_temporaries(Directory::open(directory_of(path)), path.filename().string());
}

void remove_abandoned_temporaries(const std::filesystem::path& directory,
                                  std::string_view target_name) {
    remove_abandoned_temporaries(Directory::open(directory), target_name);
}

void remove_abandoned_temporaries(const Directory& directory, std::string_view target_name) {
    const auto now = std::chrono::system_clock::now();
    std::vector<std::string> names;
    try {
        names = directory.entry_names();
    } catch (const std::system_error&) {
        return;  // only litter stays: a later sweep tries again
    }
    for (const std::string& name : names) {
        const auto temporary = parse_temporary_name(name);
        if (!temporary || (!target_name.empty() && temporary->target != target_name)) {
            continue;
        }
        std::optional<struct stat> status;
        try {
            status = directory.status_of(name);
        } catch (const std::system_error&) {
            continue;
        }
        if (!status) {
            continue;
        }
        const auto modified = std::chrono::system_clock::from_time_t(status->st_mtim.tv_sec);
        if (!writer_may_be_running(temporary->pid) || now - modified > kAbandonedAfter) {
            directory.remove_file(name);
        }
    }
}

bool create_file_atomically(const Directory& directory, std::string_view name,
                            std::string_view contents) {
    bool created = false;
    {
        TemporaryFile temporary(directory, name);
        temporary.write_all(contents);
        created = temporary.create_as(name);
    }  // the temporary name goes before the directory is flushed
    if (created) {
        directory.flush();
    }
    return created;
}

bool create_file_atomically(const std::filesystem::path& path, std::string_view contents) {
    return create_file_atomically(Directory::open(directory_of(path)), path.filename().string(),
                                  contents);
}

}  // namespace vesk

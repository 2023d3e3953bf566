#include "vesk/atomic_file.hpp"

#include "vesk/file_descriptor.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>
#include <system_error>

namespace vesk {
namespace {

// A temporary file that is removed again unless it was renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::filesystem::path& target) {
        std::random_device entropy;
        for (int attempt = 0; attempt < 16; ++attempt) {
            path_ = target;
            path_ += "." + std::to_string(::getpid()) + "." + std::to_string(entropy()) + ".tmp";
            try {
                // 0666 before the umask: the same permissions any newly created file gets.
                fd_ = FileDescriptor::open(path_, O_WRONLY | O_CREAT | O_EXCL, 0666);
                return;
            } catch (const std::system_error& error) {
                if (error.code() != std::errc::file_exists) {
                    throw;
                }
            }
        }
        throw std::runtime_error("cannot create a temporary file next to " + target.string());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (!renamed_) {
            ::unlink(path_.c_str());
        }
    }

    void write_all(std::string_view contents) {
        while (!contents.empty()) {
            const ssize_t written = ::write(fd_.get(), contents.data(), contents.size());
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                throw_errno("cannot write " + path_.string());
            }
            contents.remove_prefix(static_cast<std::size_t>(written));
        }
        if (::fsync(fd_.get()) != 0) {
            throw_errno("cannot flush " + path_.string());
        }
        fd_.close();
    }

    void rename_to(const std::filesystem::path& target) {
        if (::rename(path_.c_str(), target.c_str()) != 0) {
            throw_errno("cannot replace " + target.string());
        }
        renamed_ = true;
    }

private:
    std::filesystem::path path_;
    FileDescriptor fd_;
    bool renamed_ = false;
};

void flush_directory(const std::filesystem::path& directory) {
    const FileDescriptor dir = FileDescriptor::open(directory, O_RDONLY | O_DIRECTORY);
    if (::fsync(dir.get()) != 0) {
        throw_errno("cannot flush directory " + directory.string());
    }
}

}  // namespace

void replace_file_atomically(const std::filesystem::path& path, std::string_view contents) {
    TemporaryFile temporary(path);
    temporary.write_all(contents);
    temporary.rename_to(path);
    const std::filesystem::path parent = path.parent_path();
    flush_directory(parent.empty() ? std::filesystem::path(".") : parent);
}

}  // namespace vesk

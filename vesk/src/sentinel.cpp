#include "vesk/sentinel.hpp"

#include <array>
#include <cerrno>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "vesk/atomic_file.hpp"
#include "vesk/bounded_read.hpp"
#include "vesk/file_descriptor.hpp"

namespace vesk {
namespace {

// Every write replaces the file by rename, so inode and modification time
// change with each write; callers hold the tool's lock, so no write races a read.
std::string file_generation(const struct stat& status) {
    return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino) + ":" +
           std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec);
}

// Copies JSON text with every run of blanks outside strings squeezed to one space, which
// keeps its meaning ("1 2" stays two tokens) and its size bounded by what is not padding.
class BlankSqueezer {
  public:
    explicit BlankSqueezer(std::size_t limit) : limit_(limit) {}

    void feed(std::string_view bytes) {
        for (const char c : bytes) {
            if (!in_string_ && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
                if (!text_.empty() && text_.back() == ' ') {
                    continue;
                }
                append(' ');
                continue;
            }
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
            }
            append(c);
        }
    }

    [[nodiscard]] std::string& text() { return text_; }

  private:
    void append(char c) {
        if (text_.size() >= limit_) {
            throw InputTooLarge("it holds more than " + std::to_string(limit_) +
                                " bytes besides blanks");
        }
        text_ += c;
    }

    std::size_t limit_;
    std::string text_;
    bool in_string_ = false;
    bool escaped_ = false;
};

struct SentinelFile {
    std::string squeezed;
    struct stat status;
};

// Nothing when the file does not exist; throws with the reason when it cannot be read.
std::optional<SentinelFile> read_squeezed(const std::filesystem::path& sentinel) {
    // O_NONBLOCK keeps a FIFO at the path from blocking the open.
    const int fd = ::open(sentinel.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        throw_errno("cannot open " + sentinel.string());
    }
    const FileDescriptor file(fd);
    SentinelFile contents{};
    if (::fstat(file.get(), &contents.status) != 0) {
        throw_errno("cannot examine " + sentinel.string());
    }
    if (!S_ISREG(contents.status.st_mode)) {
        throw std::runtime_error(sentinel.string() + " is not a regular file");
    }
    BlankSqueezer squeezer(kMaxSentinelBytes);
    std::array<char, 16 * 1024> buffer;  // filled by read(2)
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw_errno("cannot read " + sentinel.string());
        }
        if (got == 0) {
            contents.squeezed = std::move(squeezer.text());
            return contents;
        }
        squeezer.feed({buffer.data(), static_cast<std::size_t>(got)});
    }
}

}  // namespace

SentinelReading parse_sentinel(std::string_view contents) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (contents.starts_with(kByteOrderMark)) {
        contents.remove_prefix(kByteOrderMark.size());
    }
    if (contents.empty()) {
        return SentinelUnusable{"it is empty"};
    }
    const auto json = nlohmann::json::parse(contents, nullptr, /*allow_exceptions=*/false,
                                            /*ignore_comments=*/false);
    if (json.is_discarded()) {
        return SentinelUnusable{"it is not valid JSON"};
    }
    if (!json.is_object()) {
        return SentinelUnusable{"it is not a JSON object"};
    }
    const auto member = json.find("version");
    if (member == json.end()) {
        return SentinelUnusable{"it has no version"};
    }
    if (!member->is_string()) {
        return SentinelUnusable{"its version is not a string"};
    }
    if (auto version = SemVer::parse(member->get_ref<const std::string&>())) {
        return SentinelRecorded{*std::move(version)};
    }
    return SentinelUnusable{"its version is not a valid semver version"};
}

std::string format_sentinel(const SemVer& version) {
    return R"({"version":")" + version.text() + R"("})";
}

SentinelReading FileSentinelStore::read(const std::filesystem::path& sentinel) const {
    std::optional<SentinelFile> contents;
    try {
        contents = read_squeezed(sentinel);
    } catch (const std::exception& error) {
        return SentinelUnusable{error.what()};
    }
    if (!contents) {
        return SentinelAbsent{};
    }
    SentinelReading reading = parse_sentinel(contents->squeezed);
    if (auto* recorded = std::get_if<SentinelRecorded>(&reading)) {
        recorded->generation = file_generation(contents->status);
    }
    return reading;
}

void FileSentinelStore::write(const std::filesystem::path& sentinel, const SemVer& version) const {
    remove_abandoned_temporaries_of(sentinel);
    replace_file_atomically(sentinel, format_sentinel(version));
}

void FileSentinelStore::write_after_notice(const std::filesystem::path& sentinel,
                                           const SemVer& version) const {
    remove_abandoned_temporaries_of(sentinel);
    replace_file_name_unflushed(sentinel, format_sentinel(version));
}

void FileSentinelStore::make_durable(const std::filesystem::path& sentinel) const {
    flush_file_and_name(sentinel);
}

}  // namespace vesk

/*
 * Finds release headings such as "## [1.2.3] - 2024-05-06" in changelog text and reports each as a
 * ChangelogEntry. HeadingScanner cuts the bytes into lines and tries parse_release_heading on
 * them, passing over lines that do not match. parse_changelog feeds it a whole text and collects
 * the entries, while scan_changelog feeds it a file block by block, up to kMaxChangelogBytes, and
 * returns whether it reached the end. After the last feed, finish must be called, or a final line
 * without a newline is lost.
 */
#include "vesk/changelog.hpp"

#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vesk/file_descriptor.hpp"

namespace vesk {
namespace {

bool parse_digits(std::string_view digits, unsigned& value) {
    const auto* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value);
    // Digits must fill the whole field: "1a" stops early and is refused. For an unsigned value
    // from_chars accepts no sign either, so "-1" fails.
    return error == std::errc{} && stop == end;
}

bool is_calendar_date(std::string_view text) {
    // The length is tested first, which keeps the indexing and the substr calls below in range.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return false;
    }
    unsigned year = 0;
    unsigned month = 0;
    unsigned day = 0;
    if (!parse_digits(text.substr(0, 4), year) || !parse_digits(text.substr(5, 2), month) ||
        !parse_digits(text.substr(8, 2), day)) {
        return false;
    }
    const std::chrono::year_month_day date{std::chrono::year{static_cast<int>(year)},
                                           std::chrono::month{month}, std::chrono::day{day}};
    // Refuses well-formed text that names no real day, such as 2023-02-29 or month 13.
    return date.ok();
}

std::string_view trim_line_end(std::string_view line) {
    const auto last = line.find_last_not_of(" \t\r");
    return last == std::string_view::npos ? std::string_view{} : line.substr(0, last + 1);
}

// Splits bytes, fed in pieces of any size, into lines and hands each release heading on.
// Holds at most one line of kMaxHeadingLineBytes.
class HeadingScanner {
  public:
    explicit HeadingScanner(const std::function<void(const ChangelogEntry&)>& on_release)
        : on_release_(on_release) {}

    void feed(std::string_view bytes) {
        while (!bytes.empty()) {
            const auto line_end = bytes.find('\n');
            const std::string_view piece = bytes.substr(0, line_end);
            if (line_end == std::string_view::npos) {
                hold(piece);
                return;
            }
            // A line that lies wholly within this piece is parsed in place, without a copy. The
            // overlong_ test matters because dropping a line empties partial_: without it, the
            // tail of an overlong line would pass for a fresh line and could be reported as a
            // heading.
            if (partial_.empty() && !overlong_) {
                line(piece);
            } else {
                hold(piece);
                end_held_line();
            }
            bytes.remove_prefix(line_end + 1);
        }
    }

    void finish() {
        if (!partial_.empty() || overlong_) {
            end_held_line();
        }
    }

  private:
    void hold(std::string_view piece) {
        if (overlong_) {
            return;
        }
        // The bytes are dropped, but the flag stays set until the newline, so the rest of the line
        // is skipped as well.
        if (partial_.size() + piece.size() > kMaxHeadingLineBytes) {
            overlong_ = true;
            partial_.clear();
            return;
        }
        partial_ += piece;
    }

    void end_held_line() {
        // A dropped line still counts as the first, so a byte order mark is removed only at the
        // very start of the text.
        if (overlong_) {
            first_line_ = false;
        } else {
            line(partial_);
        }
        partial_.clear();
        overlong_ = false;
    }

    void line(std::string_view text) {
        // Left in place, the mark would keep a heading on the first line from matching "## [".
        constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
        if (first_line_ && text.starts_with(kByteOrderMark)) {
            text.remove_prefix(kByteOrderMark.size());
        }
        first_line_ = false;
        if (text.size() > kMaxHeadingLineBytes) {
            return;  // as a held line of that length would have been dropped
        }
        if (const auto entry = parse_release_heading(text)) {
            on_release_(*entry);
        }
    }

    // Held by reference, so the function passed to the constructor must outlive the scanner.
    const std::function<void(const ChangelogEntry&)>& on_release_;
    std::string partial_;
    bool overlong_ = false;
    bool first_line_ = true;
};

}  // namespace

std::optional<ChangelogEntry> parse_release_heading(std::string_view line) {
    constexpr std::string_view kOpening = "## [";
    constexpr std::string_view kSeparator = " - ";
    constexpr std::size_t kDateSize = 10;
    line = trim_line_end(line);
    if (!line.starts_with(kOpening)) {
        return std::nullopt;
    }
    line.remove_prefix(kOpening.size());
    const auto closing = line.find(']');
    if (closing == std::string_view::npos) {
        return std::nullopt;
    }
    auto version = SemVer::parse(line.substr(0, closing));
    line.remove_prefix(closing + 1);
    if (!version || !line.starts_with(kSeparator)) {
        return std::nullopt;
    }
    line.remove_prefix(kSeparator.size());
    // substr stops at the end of the line, so a short remainder gives a short date, which
    // is_calendar_date refuses.
    const std::string_view date = line.substr(0, kDateSize);
    const std::string_view rest = line.substr(date.size());
    // Text may follow the date only after a blank: "2024-05-06 [YANKED]" passes, "2024-05-067"
    // does not.
    if (!is_calendar_date(date) || (!rest.empty() && rest[0] != ' ' && rest[0] != '\t')) {
        return std::nullopt;
    }
    return ChangelogEntry{*std::move(version), std::string(date)};
}

std::vector<ChangelogEntry> parse_changelog(std::string_view text) {
    std::vector<ChangelogEntry> entries;
    // A named std::function, not the bare lambda: the scanner keeps a reference, and a temporary
    // made by conversion would be gone before feed runs.
    const std::function<void(const ChangelogEntry&)> collect =
        [&entries](const ChangelogEntry& entry) { entries.push_back(entry); };
    HeadingScanner scanner(collect);
    scanner.feed(text);
    scanner.finish();
    return entries;
}

bool scan_changelog(const std::filesystem::path& changelog,
                    const std::function<void(const ChangelogEntry&)>& on_release) {
    // O_NONBLOCK keeps a FIFO at the path from blocking the open.
    const FileDescriptor file = FileDescriptor::open(changelog, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        throw_errno("cannot examine " + changelog.string());
    }
    if (!S_ISREG(status.st_mode)) {
        throw std::runtime_error(changelog.string() + " is not a regular file");
    }
    HeadingScanner scanner(on_release);
    // Filled by read(2): on the heap, as a turn must work with a small stack, and not
    // zeroed, which would cost more than the read.
    constexpr std::size_t kBufferBytes = 64 * 1024;
    const auto buffer = std::make_unique_for_overwrite<char[]>(kBufferBytes);
    std::size_t total = 0;
    while (total < kMaxChangelogBytes) {
        // The last block shrinks to what is left, so the total never passes the bound.
        const std::size_t wanted = std::min(kBufferBytes, kMaxChangelogBytes - total);
        const ssize_t got = ::read(file.get(), buffer.get(), wanted);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw_errno("cannot read " + changelog.string());
        }
        if (got == 0) {
            scanner.finish();
            return true;
        }
        total += static_cast<std::size_t>(got);
        scanner.feed({buffer.get(), static_cast<std::size_t>(got)});
    }
    // At the bound: the end of the file counts as reached when nothing follows.
    char probe = 0;
    if (::read(file.get(), &probe, 1) == 0) {
        scanner.finish();
        return true;
    }
    // finish is not called here: a held line may have been cut at the bound, so it is not
    // reported.
    return false;
}

}  // namespace vesk

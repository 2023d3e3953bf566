#include "vesk/changelog.hpp"

#include <charconv>
#include <chrono>

#include "vesk/bounded_read.hpp"

namespace vesk {
namespace {

bool parse_digits(std::string_view digits, unsigned& value) {
    const auto* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value);
    return error == std::errc{} && stop == end;
}

bool is_calendar_date(std::string_view text) {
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
    return date.ok();
}

std::string_view trim_line_end(std::string_view line) {
    const auto last = line.find_last_not_of(" \t\r");
    return last == std::string_view::npos ? std::string_view{} : line.substr(0, last + 1);
}

std::optional<ChangelogEntry> parse_release_heading(std::string_view line) {
    constexpr std::string_view opening = "## [";
    constexpr std::string_view separator = " - ";
    line = trim_line_end(line);
    if (!line.starts_with(opening)) {
        return std::nullopt;
    }
    line.remove_prefix(opening.size());
    const auto closing = line.find(']');
    if (closing == std::string_view::npos) {
        return std::nullopt;
    }
    auto version = SemVer::parse(line.substr(0, closing));
    line.remove_prefix(closing + 1);
    if (!version || !line.starts_with(separator)) {
        return std::nullopt;
    }
    line.remove_prefix(separator.size());
    if (!is_calendar_date(line)) {
        return std::nullopt;
    }
    return ChangelogEntry{*std::move(version), std::string(line)};
}

}  // namespace

std::vector<ChangelogEntry> parse_changelog(std::string_view text) {
    std::vector<ChangelogEntry> entries;
    while (!text.empty()) {
        const auto line_end = text.find('\n');
        if (auto entry = parse_release_heading(text.substr(0, line_end))) {
            entries.push_back(*std::move(entry));
        }
        text.remove_prefix(line_end == std::string_view::npos ? text.size() : line_end + 1);
    }
    return entries;
}

std::optional<std::string> release_date(std::span<const ChangelogEntry> entries,
                                        const SemVer& version) {
    for (const auto& entry : entries) {
        if (same_precedence(entry.version, version)) {
            return entry.date;
        }
    }
    return std::nullopt;
}

std::vector<ChangelogEntry> load_changelog(const std::filesystem::path& changelog) {
    return parse_changelog(read_regular_file(changelog, kMaxChangelogBytes));
}

}  // namespace vesk

/*
 * Parses semantic versions and orders them by precedence. Parsing cuts the text from the back,
 * first build, then pre-release, then core, and keeps the numbers as strings. Comparison relies on
 * the checks made there, above all on the absence of leading zeros.
 */
#include "vesk/semver.hpp"

#include <algorithm>

namespace vesk {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool is_numeric(std::string_view identifier) {
    return !identifier.empty() && std::all_of(identifier.begin(), identifier.end(), is_digit);
}

bool is_identifier(std::string_view identifier) {
    return !identifier.empty() &&
           std::all_of(identifier.begin(), identifier.end(), is_identifier_char);
}

bool has_leading_zero(std::string_view number) {
    return number.size() > 1 && number.front() == '0';
}

// Empty parts are kept, so that callers can reject them: "1..2" gives "1", "" and "2", and an
// empty text gives one empty part.
std::vector<std::string_view> split_dots(std::string_view text) {
    std::vector<std::string_view> parts;
    for (;;) {
        const auto dot = text.find('.');
        parts.push_back(text.substr(0, dot));
        if (dot == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(dot + 1);
    }
}

bool valid_build(std::string_view build) {
    const auto identifiers = split_dots(build);
    return std::all_of(identifiers.begin(), identifiers.end(), is_identifier);
}

// Compares digit strings without converting them, so no number is too large. It needs both sides
// free of leading zeros: then the longer one is greater ("10" over "9"), and at equal length text
// order is numeric order.
std::weak_ordering compare_numbers(std::string_view left, std::string_view right) {
    if (left.size() != right.size()) {
        return left.size() <=> right.size();
    }
    return left <=> right;
}

// Numeric identifiers compare numerically and rank below alphanumeric ones, which
// compare in ASCII order.
std::weak_ordering compare_identifiers(std::string_view left, std::string_view right) {
    const bool left_numeric = is_numeric(left);
    const bool right_numeric = is_numeric(right);
    if (left_numeric && right_numeric) {
        return compare_numbers(left, right);
    }
    if (left_numeric != right_numeric) {
        return left_numeric ? std::weak_ordering::less : std::weak_ordering::greater;
    }
    return left <=> right;
}

}  // namespace

std::optional<SemVer> SemVer::parse(std::string_view text) {
    std::string_view rest = text;
    // The build has to go first because it may contain hyphens: in "1.0.0+a-b" the search below
    // would otherwise take "b" for a pre-release.
    if (const auto plus = rest.find('+'); plus != std::string_view::npos) {
        if (!valid_build(rest.substr(plus + 1))) {
            return std::nullopt;
        }
        rest = rest.substr(0, plus);
    }

    SemVer version;
    // The core holds only digits and dots, so the first hyphen starts the pre-release.
    if (const auto hyphen = rest.find('-'); hyphen != std::string_view::npos) {
        for (const auto identifier : split_dots(rest.substr(hyphen + 1))) {
            // The zero rule applies to purely numeric identifiers only: "1.0.0-01" is refused,
            // "1.0.0-0a" is accepted.
            if (!is_identifier(identifier) ||
                (is_numeric(identifier) && has_leading_zero(identifier))) {
                return std::nullopt;
            }
            version.prerelease_.emplace_back(identifier);
        }
        rest = rest.substr(0, hyphen);
    }

    const auto core = split_dots(rest);
    if (core.size() != version.core_.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < core.size(); ++i) {
        if (!is_numeric(core[i]) || has_leading_zero(core[i])) {
            return std::nullopt;
        }
        version.core_.at(i) = std::string(core[i]);
    }
    // Keeps the whole input, build included, although the build takes no part in comparison.
    version.text_ = std::string(text);
    return version;
}

std::weak_ordering compare_precedence(const SemVer& left, const SemVer& right) {
    for (std::size_t i = 0; i < left.core_.size(); ++i) {
        if (const auto order = compare_numbers(left.core_.at(i), right.core_.at(i)); order != 0) {
            return order;
        }
    }
    // A pre-release ranks below the release itself.
    if (left.prerelease_.empty() != right.prerelease_.empty()) {
        return left.prerelease_.empty() ? std::weak_ordering::greater : std::weak_ordering::less;
    }
    const std::size_t common = std::min(left.prerelease_.size(), right.prerelease_.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (const auto order = compare_identifiers(left.prerelease_[i], right.prerelease_[i]);
            order != 0) {
            return order;
        }
    }
    // With all shared identifiers equal, the longer list ranks higher: 1.0.0-alpha is below
    // 1.0.0-alpha.1, and both are below 1.0.0.
    return left.prerelease_.size() <=> right.prerelease_.size();
}

bool same_precedence(const SemVer& left, const SemVer& right) {
    return compare_precedence(left, right) == 0;
}

}  // namespace vesk

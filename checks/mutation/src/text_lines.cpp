/*
 * Trims and splits text without copying; the results are views into the caller's text, which must
 * outlive them.
 */
#include "vc_mutation/text_lines.hpp"

namespace vc_mutation {

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r";
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        lines.push_back(text.substr(0, end));
        // The text a, newline, newline, b, newline gives the lines a, empty and b: a final newline
        // adds no empty line after it.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

}  // namespace vc_mutation

/*
 * Judges what a hook run printed and queued by plain text searches. is_clean_notice cuts each
 * checked field out with notice_field, matches it whole against a pattern, then strips the known
 * tags and looks for angle brackets left over. are_hook_notes walks standard error line by line.
 * Both return gtest assertion results, so a failed test shows the offending text; no state is kept
 * between calls.
 */
#include "outcome_checks.hpp"

#include <array>
#include <regex>

#include "sandbox.hpp"

namespace vc_robustness {
namespace {

// Tags that are stripped before the search for stray markup. A notice using a tag absent here
// fails as carrying markup of its own.
constexpr std::array<std::string_view, 8> kNoticeTags{
    "kvr-version-changelog", "old",         "old_date", "new", "new_date", "step_count",
    "changelog_path",        "instructions"};

bool fully_matches(const std::string& text, const char* pattern) {
    // regex_match has to consume the whole text, so a date with one extra character after it is
    // refused.
    return std::regex_match(text, std::regex(pattern));
}

std::string without_notice_tags(std::string_view body) {
    std::string rest(body);
    for (const auto tag : kNoticeTags) {
        for (const std::string& marker :
             {"<" + std::string(tag) + ">", "</" + std::string(tag) + ">"}) {
            // The search resumes at the cut, because the text after the marker has moved there:
            // "<old>1.10.9</old>" ends as "1.10.9".
            for (auto at = rest.find(marker); at != std::string::npos; at = rest.find(marker, at)) {
                rest.erase(at, marker.size());
            }
        }
    }
    return rest;
}

}  // namespace

std::optional<std::string> notice_field(std::string_view body, std::string_view tag) {
    const std::string opening = "<" + std::string(tag) + ">";
    const std::string closing = "</" + std::string(tag) + ">";
    const auto start = body.find(opening);
    if (start == std::string_view::npos) {
        return std::nullopt;
    }
    const auto value_start = start + opening.size();
    // Searching from the value's start ignores a closing tag that comes earlier. An empty element
    // gives an empty string, not nothing.
    const auto end = body.find(closing, value_start);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(body.substr(value_start, end - value_start));
}

::testing::AssertionResult is_clean_notice(std::string_view body) {
    constexpr const char* semver =
        R"((0|[1-9][0-9]*)\.(0|[1-9][0-9]*)\.(0|[1-9][0-9]*)(-[0-9A-Za-z.-]+)?(\+[0-9A-Za-z.-]+)?)";
    constexpr const char* date = R"([0-9]{4}-[0-9]{2}-[0-9]{2}|unknown)";
    const std::array<std::pair<std::string_view, const char*>, 5> fields{{
        {"old", semver},
        {"new", semver},
        {"old_date", date},
        {"new_date", date},
        {"step_count", "[1-9][0-9]*"},
    }};
    for (const auto& [tag, pattern] : fields) {
        const auto value = notice_field(body, tag);
        if (!value) {
            return ::testing::AssertionFailure() << "the notice has no <" << tag << ">:\n" << body;
        }
        if (!fully_matches(*value, pattern)) {
            return ::testing::AssertionFailure() << "<" << tag << "> holds '" << *value << "':\n"
                                                 << body;
        }
    }
    // Covers what no pattern above looks at: a bracket inside the path, the instructions or the
    // text between fields.
    if (const auto rest = without_notice_tags(body);
        rest.find_first_of("<>") != std::string::npos) {
        return ::testing::AssertionFailure() << "the notice carries markup of its own:\n" << body;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult are_hook_notes(std::string_view errors) {
    while (!errors.empty()) {
        const auto end = errors.find('\n');
        // Without a line feed, end is npos and substr takes all that is left, so the prefix is
        // still checked before the missing line end is reported.
        const auto line = errors.substr(0, end);
        if (!line.starts_with(kNotePrefix)) {
            return ::testing::AssertionFailure()
                   << "a line of standard error is not a hook note: '" << line << "'";
        }
        if (end == std::string_view::npos) {
            return ::testing::AssertionFailure()
                   << "the last note has no line end: '" << line << "'";
        }
        errors.remove_prefix(end + 1);
    }
    return ::testing::AssertionSuccess();
}

bool is_blank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
}

}  // namespace vc_robustness

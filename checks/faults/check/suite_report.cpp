/*
 * Reads the suite's textual report in one forward pass and builds a SuiteReport from it. One line
 * index moves through three stages: the result lines, the blocks of the failed tests, then the
 * summary. Each stage starts where the one before stopped, so their order matters. The lines are
 * views into the caller's text, and what goes into the result is copied into strings. Checks at
 * the end reject a report that is cut short or contradicts itself.
 */
#include "suite_report.hpp"

#include <vector>

namespace vc_faults {
namespace {

constexpr std::string_view kResultPrefix = "test ";
constexpr std::string_view kResultSeparator = " ... ";
constexpr std::string_view kFailuresHeading = "failures:";
constexpr std::string_view kBlockPrefix = "---- ";
constexpr std::string_view kBlockSuffix = " stdout ----";
constexpr std::string_view kSummaryPrefix = "test result: ";
constexpr std::string_view kNotePrefix = "note: run with `VCTEST_BACKTRACE=1`";

// Empty lines inside the text are kept, but a final line end adds none: "a\n\nb\n" gives a, an
// empty line and b.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    return lines;
}

// The message of a stop report: the lines after "thread '<name>' (<id>) failed at <place>:"
// up to the backtrace note, less the line end the runner puts after the message.
std::string stop_message(std::string_view name, const std::vector<std::string_view>& block) {
    const std::string thread_start = "thread '" + std::string(name) + "' (";
    std::size_t first = 0;
    while (first < block.size() && !(block[first].starts_with(thread_start) &&
                                     block[first].find(") failed at ") != std::string_view::npos)) {
        ++first;
    }
    // Searches backwards, so a similar line inside the message does not cut it short. On success
    // note is one past the note's line; without a note it falls to first, which the next check
    // rejects.
    std::size_t note = block.size();
    while (note > first && !block[note - 1].starts_with(kNotePrefix)) {
        --note;
    }
    if (first == block.size() || note == first) {
        throw MalformedReport("no stop report in the block of " + std::string(name));
    }
    std::string message;
    for (std::size_t line = first + 1; line + 1 < note; ++line) {
        if (line > first + 1) {
            message += '\n';
        }
        message += block[line];
    }
    return message;
}

}  // namespace

SuiteReport parse_pretty_report(std::string_view report) {
    const std::vector<std::string_view> lines = split_lines(report);
    SuiteReport parsed;
    std::size_t line = 0;

    for (; line < lines.size(); ++line) {
        const std::string_view text = lines[line];
        // The summary also begins with "test ", so it must be recognised before the result lines;
        // skipped here, it would be missed by the last stage too.
        if (text == kFailuresHeading || text.starts_with(kSummaryPrefix)) {
            break;
        }
        if (!text.starts_with(kResultPrefix)) {
            continue;
        }
        const std::size_t separator = text.find(kResultSeparator);
        if (separator == std::string_view::npos) {
            continue;
        }
        const std::string_view name =
            text.substr(kResultPrefix.size(), separator - kResultPrefix.size());
        const std::string_view outcome = text.substr(separator + kResultSeparator.size());
        // Any outcome other than exactly "ok" is stored as not passed and must then have a failure
        // block.
        parsed.passed.insert_or_assign(std::string(name), outcome == "ok");
    }

    if (line < lines.size() && lines[line] == kFailuresHeading) {
        ++line;
        std::string name;
        std::vector<std::string_view> block;
        // Must run before name changes, since it files the collected lines under the current name.
        // Lines ahead of the first block header have no name and are dropped.
        const auto finish_block = [&] {
            if (!name.empty()) {
                parsed.failure_messages.insert_or_assign(name, stop_message(name, block));
            }
            block.clear();
        };
        // A second "failures:" line ends the blocks.
        for (; line < lines.size() && lines[line] != kFailuresHeading; ++line) {
            const std::string_view text = lines[line];
            if (text.starts_with(kBlockPrefix) && text.ends_with(kBlockSuffix)) {
                finish_block();
                name = text.substr(kBlockPrefix.size(),
                                   text.size() - kBlockPrefix.size() - kBlockSuffix.size());
            } else {
                block.push_back(text);
            }
        }
        finish_block();
    }

    for (; line < lines.size(); ++line) {
        if (lines[line].starts_with(kSummaryPrefix)) {
            parsed.summary_ok = lines[line].substr(kSummaryPrefix.size()).starts_with("ok.");
            break;
        }
    }
    // The loop breaks on the summary, so reaching the end means that there was none.
    if (line == lines.size()) {
        throw MalformedReport("the report has no summary line");
    }
    if (parsed.passed.empty()) {
        throw MalformedReport("the report names no test");
    }
    for (const auto& [test, passed] : parsed.passed) {
        if (!passed && !parsed.failure_messages.contains(test)) {
            throw MalformedReport("the failed test " + test + " has no block under failures:");
        }
    }
    return parsed;
}

}  // namespace vc_faults

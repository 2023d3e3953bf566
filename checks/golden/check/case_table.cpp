/*
 * Turns the text of a golden table into GoldenCase rows. Each line is cut at '|' into five trimmed
 * fields, and the last three are cut again at commas or blanks. Substitution runs after that
 * cutting, so a replacement containing blanks stays within one argument or value. The first
 * malformed line throws with its file and line number, so a caller gets the whole table or
 * nothing.
 */
#include "case_table.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vc_golden {
namespace {

const std::set<std::string> known_flags{"close-stdout",   "mask-seed",    "mask-locations",
                                        "mask-backtrace", "mask-sandbox", "json",
                                        "junit",          "logfile"};

std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Fields cut at '|' have meaning by position, so empty ones are kept. For commas and blanks empty
// parts are dropped, which lets several blanks separate two arguments.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) {
        part = trim(part);
        if (!part.empty() || separator == '|') {
            parts.push_back(part);
        }
    }
    // getline reports no empty part after a final separator: "n | p | | |" gives four parts, and
    // this adds the fifth.
    if (separator == '|' && !text.empty() && text.back() == '|') {
        parts.emplace_back();
    }
    return parts;
}

std::string substitute(std::string text, const std::map<std::string, std::string>& substitutions) {
    for (const auto& [key, value] : substitutions) {
        const std::string marker = "@" + key + "@";
        // The search resumes behind the inserted value, so a value that contains its own marker
        // cannot loop forever.
        for (auto at = text.find(marker); at != std::string::npos;
             at = text.find(marker, at + value.size())) {
            text.replace(at, marker.size(), value);
        }
    }
    return text;
}

}  // namespace

std::vector<GoldenCase> read_case_table(const std::filesystem::path& table,
                                        const std::map<std::string, std::string>& substitutions) {
    std::ifstream in(table);
    if (!in) {
        throw std::runtime_error("cannot read the case table " + table.string());
    }
    std::vector<GoldenCase> cases;
    std::string line;
    // Skipped lines are counted too, so the number in an error is the line's place in the file.
    for (int number = 1; std::getline(in, line); ++number) {
        if (trim(line).empty() || trim(line).front() == '#') {
            continue;
        }
        const std::vector<std::string> fields = split(line, '|');
        const std::string where = table.string() + ":" + std::to_string(number);
        if (fields.size() != 5) {
            throw std::runtime_error(where + ": expected 5 fields separated by '|'");
        }
        GoldenCase golden_case;
        golden_case.name = fields[0];
        golden_case.program = fields[1];
        for (const std::string& flag : split(fields[2], ',')) {
            if (!known_flags.contains(flag)) {
                throw std::runtime_error(where + ": unknown flag '" + flag + "'");
            }
            golden_case.flags.insert(flag);
        }
        for (const std::string& entry : split(fields[3], ' ')) {
            const auto equals = entry.find('=');
            if (equals == std::string::npos) {
                throw std::runtime_error(where + ": environment entry without '='");
            }
            // Only the first '=' separates, so A=b=c sets A to b=c. A name given twice keeps its
            // last value.
            golden_case.environment[entry.substr(0, equals)] =
                substitute(entry.substr(equals + 1), substitutions);
        }
        for (const std::string& argument : split(fields[4], ' ')) {
            golden_case.arguments.push_back(substitute(argument, substitutions));
        }
        cases.push_back(std::move(golden_case));
    }
    return cases;
}

}  // namespace vc_golden

/*
 * Reads a list of mutants held to be equivalent, one `<key> | <reason>` per line, and answers
 * lookups by key. load hands a file's text to parse, which throws std::invalid_argument with
 * origin and line number at the first bad line, so a list it returns has passed the key checks.
 * stale_entries compares the list with freshly generated mutants and returns the entries whose key
 * no longer occurs among them.
 */
#include "vc_mutation/equivalent_list.hpp"

#include <algorithm>
#include <set>
#include <stdexcept>

#include <vc_testkit/file_io.hpp>

#include "vc_mutation/text_lines.hpp"

namespace vc_mutation {
namespace {

// What is wrong with `key` as path|operator|column|line text, or nothing.
std::string key_fault(std::string_view key) {
    // npos is handed on from search to search, so testing `third` also covers a key with no bar or
    // one. Further bars belong to the line text, as in `a.cpp|logical-swap|9|if (x || y)`.
    const auto first = key.find('|');
    const auto second = first == std::string_view::npos ? first : key.find('|', first + 1);
    const auto third = second == std::string_view::npos ? second : key.find('|', second + 1);
    if (third == std::string_view::npos || first == 0 || third + 1 == key.size()) {
        return "the key is not <path>|<operator>|<column>|<line text>";
    }
    const std::string_view name = key.substr(first + 1, second - first - 1);
    if (!operator_named(name)) {
        return "no mutation operator is named '" + std::string(name) + "'";
    }
    const std::string_view column = key.substr(second + 1, third - second - 1);
    // Refusing a leading 0 leaves one spelling per column, the one std::to_string gives in
    // base_key: "7" passes, "07" and "0" do not.
    if (column.empty() || column.front() == '0' ||
        !std::all_of(column.begin(), column.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return "the column '" + std::string(column) + "' is not a positive number";
    }
    return {};
}

[[noreturn]] void fail_at(std::string_view origin, std::size_t line, const std::string& what) {
    throw std::invalid_argument(std::string(origin) + ":" + std::to_string(line) + ": " + what);
}

}  // namespace

EquivalentList EquivalentList::parse(std::string_view text, std::string_view origin) {
    EquivalentList list;
    std::size_t number = 0;
    for (const std::string_view raw_line : lines_of(text)) {
        const std::string_view line = trimmed(raw_line);
        // Counted before blank and comment lines are skipped, so that messages name the line of
        // the file.
        ++number;
        if (line.empty() || line.front() == '#') {
            continue;
        }
        // The last " | " splits the line because the key's source text may hold one itself; a
        // reason therefore cannot contain it.
        const auto separator = line.rfind(" | ");
        if (separator == std::string_view::npos) {
            fail_at(origin, number, "expected '<key> | <reason>'");
        }
        const std::string_view key = trimmed(line.substr(0, separator));
        const std::string_view reason = trimmed(line.substr(separator + 3));
        if (key.empty() || reason.empty()) {
            fail_at(origin, number, "expected '<key> | <reason>'");
        }
        if (const std::string fault = key_fault(key); !fault.empty()) {
            fail_at(origin, number, fault);
        }
        if (const EquivalentEntry* earlier = list.find(key)) {
            fail_at(origin, number,
                    "the key is listed already on line " + std::to_string(earlier->line));
        }
        list.entries_.push_back(EquivalentEntry{std::string(key), std::string(reason), number});
    }
    return list;
}

EquivalentList EquivalentList::load(const std::filesystem::path& file) {
    return parse(vc_testkit::read_existing_file(file), file.string());
}

const EquivalentEntry* EquivalentList::find(std::string_view key) const noexcept {
    const auto entry = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const EquivalentEntry& e) { return e.key == key; });
    // The pointer leads into entries_ and holds while the list lives unchanged.
    return entry == entries_.end() ? nullptr : &*entry;
}

std::vector<EquivalentEntry> EquivalentList::stale_entries(
    const std::vector<Mutant>& candidates) const {
    // Views into the candidates' keys, which outlive this set.
    std::set<std::string_view> keys;
    for (const Mutant& candidate : candidates) {
        keys.insert(candidate.key);
    }
    std::vector<EquivalentEntry> stale;
    std::copy_if(entries_.begin(), entries_.end(), std::back_inserter(stale),
                 [&](const EquivalentEntry& entry) { return !keys.contains(entry.key); });
    return stale;
}

}  // namespace vc_mutation

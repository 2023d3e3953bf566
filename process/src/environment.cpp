/*
 * Edits a child's environment as a plain list of entries with unique names. The constructor
 * establishes that uniqueness, and set keeps it by removing the old entry before it appends the
 * new one.
 */
#include "vc_process/environment.hpp"

#include <functional>
#include <set>

extern char** environ;

namespace vc_process {
namespace {

// Only the first '=' separates, so "A=b=c" has the name "A".
std::string_view name_of(std::string_view entry) { return entry.substr(0, entry.find('=')); }

}  // namespace

std::string environment_entry(std::string_view name, std::string_view value) {
    std::string entry(name);
    entry += '=';
    entry += value;
    return entry;
}

Environment Environment::inherited() {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        entries.emplace_back(*entry);
    }
    return Environment(entries);
}

Environment::Environment(const std::vector<std::string>& entries) {
    // The views point into the argument, not into entries_, whose strings may move as it grows.
    // {"A=1", "B=2", "A=3", "X"} leaves "A=1" and "B=2".
    std::set<std::string_view, std::less<>> names;
    for (const std::string& entry : entries) {
        if (entry.find('=') != std::string::npos && names.insert(name_of(entry)).second) {
            entries_.push_back(entry);
        }
    }
}

Environment& Environment::set(std::string_view name, std::string_view value) {
    remove(name);
    entries_.push_back(environment_entry(name, value));
    return *this;
}

Environment& Environment::remove(std::string_view name) {
    std::erase_if(entries_, [&](const std::string& entry) { return name_of(entry) == name; });
    return *this;
}

// The prefix is compared with the name alone, never the value; an empty prefix removes every
// entry.
Environment& Environment::remove_prefixed(std::string_view prefix) {
    std::erase_if(entries_,
                  [&](const std::string& entry) { return name_of(entry).starts_with(prefix); });
    return *this;
}

Environment& Environment::apply(const EnvironmentChanges& changes) {
    for (const auto& [name, value] : changes) {
        if (value) {
            set(name, *value);
        } else {
            remove(name);
        }
    }
    return *this;
}

}  // namespace vc_process

/*
 * Builds lists of "NAME=value" entries: one function copies the process's own variables minus
 * unwanted prefixes, the other overrides one name in such a list.
 */
#include "environment.hpp"

#include <algorithm>

extern char** environ;

namespace vc_bench {
namespace {

// Without a '=' the whole entry counts as the name, since substr clamps npos.
std::string_view name_of(std::string_view entry) { return entry.substr(0, entry.find('=')); }

}  // namespace

std::vector<std::string> inherited_environment(
    std::initializer_list<std::string_view> dropped_prefixes) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view name = name_of(*entry);
        const bool dropped =
            std::any_of(dropped_prefixes.begin(), dropped_prefixes.end(),
                        [&](std::string_view prefix) { return name.starts_with(prefix); });
        if (!dropped) {
            environment.emplace_back(*entry);
        }
    }
    return environment;
}

void set_variable(std::vector<std::string>& environment, std::string_view name,
                  std::string_view value) {
    // `name` and `value` must not view into `environment`: erasing moves or destroys the strings
    // they would point at.
    std::erase_if(environment, [&](const std::string& entry) { return name_of(entry) == name; });
    environment.push_back(std::string(name) + "=" + std::string(value));
}

}  // namespace vc_bench

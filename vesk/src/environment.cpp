/*
 * Reads variables from the process environment as copies, and offers a lookup that gives the same
 * answer for a variable set to nothing as for one that is unset.
 */
#include "vesk/environment.hpp"

#include <cstdlib>
#include <string>

namespace vesk {

std::optional<std::string> ProcessEnvironment::get(std::string_view name) const {
    const std::string key(name);
    if (const char* value = std::getenv(key.c_str())) {
        return std::string(value);
    }
    return std::nullopt;
}

std::optional<std::string> non_empty_variable(const Environment& environment,
                                              std::string_view name) {
    auto value = environment.get(name);
    if (value && value->empty()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace vesk

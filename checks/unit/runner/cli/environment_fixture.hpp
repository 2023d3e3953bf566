#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "cli/command_line.hpp"
#include "cli/environment.hpp"

namespace vctest::testing {

// An environment that holds exactly `variables`.
inline EnvironmentLookup fixed(std::map<std::string, std::string, std::less<>> variables) {
    return [variables = std::move(variables)](std::string_view name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        if (found == variables.end()) {
            return std::nullopt;
        }
        return found->second;
    };
}

// The message of the UsageError that `action` throws, or "no error".
inline std::string usage_error(const std::function<void()>& action) {
    try {
        action();
    } catch (const UsageError& error) {
        return error.what();
    }
    return "no error";
}

}  // namespace vctest::testing

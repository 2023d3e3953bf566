#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vesk {

// Read access to environment variables, so commands can run against a fixed set in tests.
class Environment {
  public:
    virtual ~Environment() = default;
    [[nodiscard]] virtual std::optional<std::string> get(std::string_view name) const = 0;
};

// The process environment.
class ProcessEnvironment final : public Environment {
  public:
    [[nodiscard]] std::optional<std::string> get(std::string_view name) const override;
};

// The variable's value when it is set and not empty; an empty variable counts as unset.
[[nodiscard]] std::optional<std::string> non_empty_variable(const Environment& environment,
                                                            std::string_view name);

}  // namespace vesk

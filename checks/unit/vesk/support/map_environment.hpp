#pragma once

#include <map>
#include <string>

#include "vesk/environment.hpp"

namespace vesk::testing {

// A fixed environment: exactly the variables in the map are set.
class MapEnvironment final : public Environment {
  public:
    explicit MapEnvironment(std::map<std::string, std::string, std::less<>> variables)
        : variables_(std::move(variables)) {}

    [[nodiscard]] std::optional<std::string> get(std::string_view name) const override {
        if (const auto found = variables_.find(name); found != variables_.end()) {
            return found->second;
        }
        return std::nullopt;
    }

  private:
    std::map<std::string, std::string, std::less<>> variables_;
};

}  // namespace vesk::testing

#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vc_process {

// Changes by name: a value to set, or nothing to remove the variable.
using EnvironmentChanges = std::map<std::string, std::optional<std::string>>;

// "NAME=value".
[[nodiscard]] std::string environment_entry(std::string_view name, std::string_view value);

// A child's environment as "NAME=value" entries, one per name. Entries keep
// the order they came in; one set anew goes to the end. Of several entries
// with the same name only the first stays (the one getenv finds), and an
// entry without '=' is dropped (no name can find it).
class Environment {
  public:
    // This process's own environment.
    [[nodiscard]] static Environment inherited();

    explicit Environment(const std::vector<std::string>& entries);

    // NAME=value in place of any entry of that name.
    Environment& set(std::string_view name, std::string_view value);
    Environment& remove(std::string_view name);
    // Removes every variable whose name starts with `prefix`.
    Environment& remove_prefixed(std::string_view prefix);
    // Each change in name order.
    Environment& apply(const EnvironmentChanges& changes);

    [[nodiscard]] const std::vector<std::string>& entries() const& noexcept { return entries_; }
    [[nodiscard]] std::vector<std::string> entries() && noexcept { return std::move(entries_); }

  private:
    std::vector<std::string> entries_;
};

}  // namespace vc_process

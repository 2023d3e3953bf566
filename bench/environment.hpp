#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace vc_bench {

// The driver's own environment as "NAME=value" entries, without those whose
// names start with one of `dropped_prefixes`.
std::vector<std::string> inherited_environment(
    std::initializer_list<std::string_view> dropped_prefixes);

// Sets NAME to `value`, replacing an entry of that name if there is one.
void set_variable(std::vector<std::string>& environment, std::string_view name,
                  std::string_view value);

}  // namespace vc_bench

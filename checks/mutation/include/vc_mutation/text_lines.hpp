#pragma once

#include <string_view>
#include <vector>

namespace vc_mutation {

// `text` without the blanks (space, tab, carriage return) at either end.
[[nodiscard]] std::string_view trimmed(std::string_view text);

// The lines of `text` without their line feeds; a last line without one counts.
[[nodiscard]] std::vector<std::string_view> lines_of(std::string_view text);

}  // namespace vc_mutation

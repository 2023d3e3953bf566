#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vctest {

// An unsigned decimal number, or the reason it is not one ("invalid digit
// found in string", "cannot parse integer from empty string", "number too
// large to fit in target type").
struct ParsedUnsigned {
    std::optional<std::uint64_t> value;
    std::string error;
};

ParsedUnsigned parse_unsigned(std::string_view text);

}  // namespace vctest

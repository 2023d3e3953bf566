#pragma once

#include <string>
#include <string_view>

namespace vctest {

// Decodes bytes as UTF-8, replacing each maximal invalid subpart by U+FFFD.
std::string decode_utf8_lossy(std::string_view bytes);

}  // namespace vctest

#pragma once

#include <string>
#include <string_view>

namespace vctest {

// Decodes bytes as UTF-8, replacing each maximal invalid subpart (as the
// Unicode standard defines it) by U+FFFD; well-formed sequences are kept as
// they are. The runner shows captured output this way.
std::string decode_utf8_lossy(std::string_view bytes);

}  // namespace vctest

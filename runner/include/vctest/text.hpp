#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vctest {

// One step of lenient UTF-8 decoding: the well-formed sequence at the start
// of some bytes, or their maximal invalid subpart (as the Unicode standard
// defines it), which a lenient decoder replaces by one U+FFFD.
struct Utf8Step {
    char32_t code_point;  // U+FFFD for an invalid subpart
    std::size_t length;   // bytes taken, at least 1
    bool valid;
};

// The step at `at`, which must be less than bytes.size().
Utf8Step decode_utf8_step(std::string_view bytes, std::size_t at);

// Decodes bytes as UTF-8, replacing each maximal invalid subpart by U+FFFD;
// well-formed sequences are kept as they are. The runner shows captured
// output this way.
std::string decode_utf8_lossy(std::string_view bytes);

}  // namespace vctest

#pragma once

#include <string>
#include <string_view>

namespace vc_suite {

// A UTF-8 text as the scenarios inspect it: searched by substring, trimmed of
// Unicode white space, compared whole.
class Text : public std::string {
  public:
    using std::string::string;
    Text() = default;
    explicit Text(std::string text) : std::string(std::move(text)) {}

    bool contains(std::string_view needle) const { return find(needle) != npos; }
};

// The text without Unicode white space (the White_Space property) at either end.
std::string_view trim_unicode_whitespace(std::string_view text);

// True when nothing but white space remains after trimming.
inline bool is_blank(std::string_view text) { return trim_unicode_whitespace(text).empty(); }

// ASCII capitals A-Z turned into lower case, every other byte kept.
std::string ascii_lowercase(std::string_view text);

// Lower-cases the text the way a search for a lower-case ASCII word needs:
// no character outside ASCII lower-cases to one of "a"-"z" except the Kelvin
// sign (to "k") and the dotted capital I (to "i" plus a combining dot), so
// folding ASCII and those two gives the same matches as full Unicode folding.
std::string lowercase_for_search(std::string_view text);

// Decodes bytes as UTF-8, replacing each maximal invalid subpart with U+FFFD
// (the runner's decoder, as a Text).
Text decode_utf8_lenient(std::string_view bytes);

// True when the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

}  // namespace vc_suite

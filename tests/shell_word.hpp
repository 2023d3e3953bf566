#pragma once

#include <string>
#include <string_view>

namespace vc_suite {

// The text as one word for sh, in single quotes; a quote inside becomes '\''.
// Safe to paste whatever the text holds.
std::string shell_word(std::string_view text);

}  // namespace vc_suite

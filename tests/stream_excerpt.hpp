#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vc_suite {

// How much of one output stream a person is shown: a longer stream shows its
// first and last half of this, around a line that counts what is left out.
inline constexpr std::size_t kShownStreamBytes = std::size_t{4} << 10;

// The text whole when it is at most kShownStreamBytes long; else its head and
// tail, each cut at a UTF-8 character boundary, around
// "\n[... <n> bytes left out ...]\n".
std::string stream_excerpt(std::string_view text);

}  // namespace vc_suite

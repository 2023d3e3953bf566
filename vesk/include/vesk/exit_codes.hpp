#pragma once

namespace vesk::exit_code {

inline constexpr int kSuccess = 0;
inline constexpr int kInvalidVersion = 1;  // version-remind: VERSION is not semver
inline constexpr int kUsage = 2;           // the command line could not be parsed
inline constexpr int kCannotRecord = 3;    // version-remind: the sentinel could not be written

}  // namespace vesk::exit_code

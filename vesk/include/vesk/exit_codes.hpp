#pragma once

namespace vesk::exit_code {

inline constexpr int success = 0;
inline constexpr int invalid_version = 1;  // version-remind: VERSION is not semver
inline constexpr int usage = 2;            // the command line could not be parsed
inline constexpr int cannot_record = 3;    // version-remind: the sentinel could not be written

}  // namespace vesk::exit_code

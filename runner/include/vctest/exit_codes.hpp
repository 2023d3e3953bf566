#pragma once

namespace vctest {

// The exit status of a run that failed: a test failed, the command line or an
// environment variable was rejected, or the report could not be written. A run
// ended by a signal ends by that signal instead, and a passing run exits 0.
inline constexpr int kExitFailure = 101;

}  // namespace vctest

#pragma once

#include <string_view>

#include <vctest/test_descriptor.hpp>

namespace vctest {

// The exit status of a run that failed: a test failed, the command line or an
// environment variable was rejected, or the report could not be written.
inline constexpr int kExitFailure = 101;

// Parses the command line, selects, runs and reports the registry's tests.
// Returns the process exit status: 0 when every selected test passed or was
// ignored (and after --help or a listing), exit_failure otherwise.
// `suite_help`, the suite's own settings, follows the runner's text in --help.
int run_main(int argc, const char* const* argv, Registry registry,
             std::string_view suite_help = {});

}  // namespace vctest

#pragma once

#include <string_view>

#include <vctest/exit_codes.hpp>
#include <vctest/test_descriptor.hpp>

namespace vctest {

// Parses the command line, selects, runs and reports the registry's tests.
// Returns the process exit status: 0 when every selected test passed or was
// ignored (and after --help or a listing), kExitFailure otherwise.
// `suite_help`, the suite's own settings, follows the runner's text in --help.
int run_main(int argc, const char* const* argv, Registry registry,
             std::string_view suite_help = {});

}  // namespace vctest

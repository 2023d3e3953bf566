#pragma once

#include <vctest/test_descriptor.hpp>

namespace vctest {

// Parses the command line, selects, runs and reports the registry's tests.
// Returns the process exit status: 0 when every selected test passed or was
// ignored (and after --help or a listing), 101 otherwise.
int run_main(int argc, const char* const* argv, Registry registry);

}  // namespace vctest

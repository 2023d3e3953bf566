#pragma once

#include <ostream>
#include <string>

#include <vctest/test_descriptor.hpp>

#include "kernel/test_result.hpp"

namespace vctest {

// The lines the pretty and terse reports share while the run goes on.

// "running <n> tests" (with the shuffle seed, if any) after a blank line.
void write_run_header(std::ostream& out, const RunStart& start);

// The notice for a test still running after 60 seconds.
std::string long_running_line(const TestDescriptor& test);

}  // namespace vctest

#pragma once

#include <optional>

#include <vctest/test_descriptor.hpp>

namespace vctest {

// When this process is a child the runner started for one test (its
// environment names the test, see child_protocol.hpp): takes the protocol's
// variables out of the environment, so the test and its own children never
// see them, runs the test and reports its result on the result descriptor.
// Returns the exit status for the process then, and nothing in every other
// process.
std::optional<int> run_requested_child_test(Registry registry);

}  // namespace vctest

#pragma once

#include <string_view>

#include <vctest/test_descriptor.hpp>

// Tests that the runner's own unit tests run, in this process or in a child
// process of the unit-test executable (whose main() hands such a child its
// test); a child finds its test in child_registry() by name.
namespace vctest::testing {

// Outcomes that worker threads and child processes report alike.
extern const TestDescriptor child_passes;
extern const TestDescriptor child_fails_check;
extern const TestDescriptor child_throws_runtime_error;
extern const TestDescriptor child_throws_int;
extern const TestDescriptor child_expected_failure_fails;
extern const TestDescriptor child_expected_message_missing;
extern const TestDescriptor child_writes_output;
extern const TestDescriptor child_sleeps;

// Each waits (for ten seconds at most) until all of them are running; they
// pass only when they ran at the same time. UNIT_RENDEZVOUS_DIR names an
// empty directory for the run.
extern const TestDescriptor child_rendezvous_a;
extern const TestDescriptor child_rendezvous_b;
extern const TestDescriptor child_rendezvous_c;
extern const TestDescriptor child_rendezvous_d;
inline constexpr std::string_view kRendezvousDirVariable = "UNIT_RENDEZVOUS_DIR";

// Only a child process survives these.
extern const TestDescriptor child_segfaults;
extern const TestDescriptor child_aborts;
extern const TestDescriptor child_exits_with_status_3;
extern const TestDescriptor child_exits_before_reporting;
extern const TestDescriptor child_writes_through_every_layer;
extern const TestDescriptor child_checks_protocol_is_hidden;
extern const TestDescriptor child_leaves_a_process_holding_its_output;

Registry child_registry();

}  // namespace vctest::testing

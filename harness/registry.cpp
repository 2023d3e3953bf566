#include "registry.hpp"

#include <array>

#include "version_changelog.hpp"

namespace vc_suite {
namespace {

const std::array<const vctest::TestDescriptor*, 16> all_tests{
    &block_reason_matches_reference_invariants_descriptor,
    &echo_commune_does_not_spawn_when_version_block_fires_descriptor,
    &first_install_silent_writes_sentinel_descriptor,
    &malformed_sentinel_treated_as_first_install_descriptor,
    &multi_step_mismatch_emits_block_with_step_count_descriptor,
    &no_perch_skips_emission_descriptor,
    &sentinel_equal_no_emit_descriptor,
    &single_step_mismatch_emits_block_descriptor,
    &step_count_floors_to_one_when_changelog_missing_new_entry_descriptor,
    &stop_hook_active_skips_emission_descriptor,
    &stop_hook_produces_no_stdout_on_mismatch_descriptor,
    &version_remind_missing_arg_exits_nonzero_descriptor,
    &version_remind_non_semver_exits_1_descriptor,
    &version_remind_rollback_round_trip_descriptor,
    &vesk_echo_commune_guard_skips_emission_descriptor,
    &vesk_message_lands_on_self_perch_spool_descriptor,
};

}  // namespace

vctest::Registry registry() { return all_tests; }

}  // namespace vc_suite

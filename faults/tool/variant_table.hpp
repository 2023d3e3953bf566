#pragma once

// The variants of vesk, one function each. A variant executable is variant_main.cpp built
// with VESK_VARIANT naming one of them, so it runs exactly that variant and nothing
// decides at run time. The bodies are compiled once, in variant_table.cpp. Fault variants carry one
// fault each; benign variants differ from the real tool only where its contract leaves a choice.
// The names match the table in faults/CMakeLists.txt and the expectations of fault_check.

namespace vc_faults::variants {

int notice_on_stdout(int argc, char** argv);
int notice_printed_not_spooled(int argc, char** argv);
int stdout_noise(int argc, char** argv);
int spool_at_wrong_path(int argc, char** argv);
int wrong_row_kind(int argc, char** argv);
int second_version_change_row(int argc, char** argv);
int notice_to_psyche_perch(int argc, char** argv);
int companion_after_emission_psyche(int argc, char** argv);
int companion_after_emission_live(int argc, char** argv);
int emission_exits_2(int argc, char** argv);
int quiet_outcomes_exit_1(int argc, char** argv);
int first_install_on_stdout(int argc, char** argv);
int first_install_enqueues(int argc, char** argv);
int first_install_skips_sentinel(int argc, char** argv);
int override_ignored(int argc, char** argv);
int step_count_zero(int argc, char** argv);
int step_count_no_floor(int argc, char** argv);
int step_count_one_too_many(int argc, char** argv);
int step_count_one_too_few(int argc, char** argv);
int step_count_rendered_twice(int argc, char** argv);
int sentinel_kept_after_emission(int argc, char** argv);
int sentinel_removed_after_emission(int argc, char** argv);
int equal_version_reemits(int argc, char** argv);
int equal_version_rewrites_sentinel(int argc, char** argv);
int echo_commune_guard_ignored(int argc, char** argv);
int echo_commune_guard_checked_late(int argc, char** argv);
int no_perch_enqueues_elsewhere(int argc, char** argv);
int no_perch_touches_sentinel(int argc, char** argv);
int stop_hook_active_ignored(int argc, char** argv);
int stop_hook_active_checked_late(int argc, char** argv);
int malformed_sentinel_emits(int argc, char** argv);
int malformed_sentinel_echoed(int argc, char** argv);
int malformed_sentinel_left_unrewritten(int argc, char** argv);
int malformed_sentinel_deleted(int argc, char** argv);
int malformed_sentinel_keeps_garbage(int argc, char** argv);
int malformed_json_sentinel_emits(int argc, char** argv);
int malformed_json_sentinel_echoed(int argc, char** argv);
int malformed_json_sentinel_left_unrewritten(int argc, char** argv);
int init_signoff_event_upper(int argc, char** argv);
int init_signoff_event_lower(int argc, char** argv);
int envelope_tag_renamed(int argc, char** argv);
int closing_tag_missing(int argc, char** argv);
int versions_swapped(int argc, char** argv);
int plugin_root_expanded(int argc, char** argv);
int answer_options_unquoted(int argc, char** argv);
int highlights_option_renamed(int argc, char** argv);
int skip_option_unquoted(int argc, char** argv);
int read_instruction_reworded(int argc, char** argv);
int placeholder_old(int argc, char** argv);
int placeholder_new(int argc, char** argv);
int placeholder_step_count(int argc, char** argv);
int placeholder_old_date(int argc, char** argv);
int placeholder_new_date(int argc, char** argv);
int rollback_refused(int argc, char** argv);
int rollback_silently_ignored(int argc, char** argv);
int rollback_clears_sentinel(int argc, char** argv);
int rollback_blank_after_colon(int argc, char** argv);
int missing_arg_exits_0(int argc, char** argv);
int missing_arg_prints_nothing(int argc, char** argv);
int non_semver_exits_2(int argc, char** argv);
int non_semver_accepted(int argc, char** argv);
int error_text_without_semver(int argc, char** argv);
int sentinel_written_before_validation(int argc, char** argv);
int stderr_chatter(int argc, char** argv);
int stdout_blanks(int argc, char** argv);
int other_row_kinds(int argc, char** argv);
int wal_spool(int argc, char** argv);
int sentinel_extra_keys(int argc, char** argv);
int veskery_extras(int argc, char** argv);
int remind_usage_exit_64(int argc, char** argv);
int notice_reworded(int argc, char** argv);

}  // namespace vc_faults::variants

/*
 * Builds a table that pairs each variant of a tool with the tests it should fail and the text
 * expected in their messages. Small helpers make the failure lists that are shared or follow a
 * pattern, and build_expectations() joins them with a name, a kind and a description. Rows of kind
 * fault list at least one failure, benign rows none. expectations() builds the table on its first
 * call and hands out a view of it, while test_labels() and label_of() work on a separate constant
 * list that maps full test names to short labels.
 */
#include "expectations.hpp"

#include <array>

namespace vc_faults {
namespace {

// The suite's tests.
constexpr std::string_view kFirstInstall = "first_install_silent_writes_sentinel";
// The step here is from 1.10.9 to 1.10.10 with a step count of 1, which is why the faulty counts
// in the table are 0 and 2. The table and kLabels both refer to these constants, so a renamed test
// needs a new text in one place only.
constexpr std::string_view kSingleStep = "single_step_mismatch_emits_block";
// Its message names the expected count, 5, whatever count was found, so the rows for wrong counts
// can share one text.
constexpr std::string_view kMultiStep = "multi_step_mismatch_emits_block_with_step_count";
constexpr std::string_view kEqual = "sentinel_equal_no_emit";
// Without the floor the count in this test is 0, as the row step_count_no_floor shows; the right
// result is 1.
constexpr std::string_view kFloor = "step_count_floors_to_one_when_changelog_missing_new_entry";
// Two effects are told apart here: a queued row when the guard is ignored, and a changed sentinel
// when the guard is checked only at the enqueue.
constexpr std::string_view kGuard = "vesk_echo_commune_guard_skips_emission";
constexpr std::string_view kNoPerch = "no_perch_skips_emission";
constexpr std::string_view kStopActive = "stop_hook_active_skips_emission";
// Covers two unusable sentinels, JSON whose version is "$(echo pwned)" and text that is not JSON.
// Some of its messages read the same for both, so the rows add a piece of the old text to show
// which one is meant.
constexpr std::string_view kMalformed = "malformed_sentinel_treated_as_first_install";
constexpr std::string_view kNoStdout = "stop_hook_produces_no_stdout_on_mismatch";
constexpr std::string_view kSelfSpool = "vesk_message_lands_on_self_perch_spool";
constexpr std::string_view kNoSpawn = "echo_commune_does_not_spawn_when_version_block_fires";
// Ends with a sentinel that must hold 1.10.9. The comparison includes the spacing: {"version":
// "1.10.9"} with a blank after the colon is listed as a failure.
constexpr std::string_view kRollback = "version_remind_rollback_round_trip";
constexpr std::string_view kMissingArg = "version_remind_missing_arg_exits_nonzero";
// Requires exit status 1 exactly, so 0 and 2 both have a row of their own.
constexpr std::string_view kNonSemver = "version_remind_non_semver_exits_1";
// Names the required substring that is missing. With old and new swapped both elements are wrong,
// yet the row expects the <old> one, so the table relies on <old> being looked for before <new>.
constexpr std::string_view kReference = "block_reason_matches_reference_invariants";

// One entry per test constant above, the label first and the full name second. The array's size is
// deduced from the entries, so a new test needs no count changed, but every entry must spell out
// TestLabel for the deduction to work. A test left out here still passes through label_of(), which
// then returns its full name.
constexpr std::array kLabels{
    TestLabel{"first_install", kFirstInstall},
    TestLabel{"single_step", kSingleStep},
    TestLabel{"multi_step", kMultiStep},
    TestLabel{"equal", kEqual},
    TestLabel{"floor", kFloor},
    TestLabel{"guard", kGuard},
    TestLabel{"no_perch", kNoPerch},
    TestLabel{"stop_active", kStopActive},
    TestLabel{"malformed", kMalformed},
    TestLabel{"no_stdout", kNoStdout},
    TestLabel{"self_spool", kSelfSpool},
    TestLabel{"no_spawn", kNoSpawn},
    TestLabel{"rollback", kRollback},
    TestLabel{"missing_arg", kMissingArg},
    TestLabel{"non_semver", kNonSemver},
    TestLabel{"reference", kReference},
};

// Messages that several variants provoke.
constexpr std::string_view kStatusAssertion = "assertion failed: output.status.success()";
// Stops right after the old version, so it fits bodies that go wrong further down, such as in
// <new> or <step_count>. Variants that alter the opening tag or the old version differ within this
// text and therefore carry their own start.
constexpr std::string_view kBodyStart = "got: <kvr-version-changelog>\n<old>1.10.9</old>";
// Serves the tests whose wording is identical; kNoSpawn and kReference word the same finding
// differently and need the next two constants.
constexpr std::string_view kNotInSpool = "version-change message must be in spool";
constexpr std::string_view kLiveNotInSpool =
    "expected version-change message in spool (mismatch present + perch resolved + sentinel "
    "mismatched)";
constexpr std::string_view kReferenceNotInSpool = "version-change body must be in spool";
// Ends just before the location, so the table does not depend on where a run keeps its spool.
constexpr std::string_view kSpoolMissing = "spool DB must exist at ";

// The three stdout texts differ only in wording, but a start must fit its test's message to the
// letter. All end at "got: ", and the rows add what was printed: the notice's opening tag or the
// line "vesk: idle turn checked".
constexpr std::string_view kSingleStepStdout =
    "Stop hook must produce no stdout (transport changed to spool, hotfix-260517-6om); got: ";
constexpr std::string_view kHotfixStdout =
    "Stop hook must produce no stdout (hotfix-260517-6om); got: ";
constexpr std::string_view kNoStdoutStdout =
    "Stop hook must produce empty stdout on mismatch (hotfix-260517-6om transport); got: ";
// This assertion asks for 1.10.10 in the sentinel, so it fails both when the old version is kept
// and when the built-in version is recorded instead.
constexpr std::string_view kNoStdoutSentinel = "assertion failed: sentinel.contains(\"1.10.10\")";
constexpr std::string_view kSingleStepSentinel = "sentinel must be rewritten to NEW version; got: ";
constexpr std::string_view kNoSpawnSentinel =
    "sentinel must be rewritten to NEW version on the mismatch path; got: ";
// Used alone when the wrong version is recorded, and with a piece of the old text when the
// sentinel was left as it was.
constexpr std::string_view kMalformedRewrite =
    "sentinel must be silently rewritten to current version; got: ";
// The exit statuses follow after the captured stderr, whose length is open, so they go into the
// second text: "left: 2" is the status found and "right: 1" the one required.
constexpr std::string_view kSemverExit =
    "assertion `left == right` failed: non-semver arg must exit 1; stderr=";
constexpr std::string_view kRolledBack = "sentinel rolled back to 1.10.9; got: ";

// The second text is for a part of the message whose distance from the start is not fixed. For the
// missing floor, the start ends at "got: " and the second text is "<step_count>0</step_count>",
// which skips the lines of the notice in between. It can be left out where the start alone tells
// the failure apart.
ExpectedFailure fails(std::string_view test, std::string_view message_start,
                      std::string_view message_contains = {}) {
    return ExpectedFailure{test, message_start, message_contains};
}

// The notice printed on standard output, in every test that looks there after an emission.
std::vector<ExpectedFailure> notice_seen_on_stdout() {
    // kFloor and kSelfSpool emit too but are not listed, because a notice that is also queued
    // satisfies them. The row notice_printed_not_spooled repeats these five entries and adds those
    // two, since there the spool stays without the notice. The five keep their stdout message in
    // that row, so the table relies on stdout being checked before the spool in these tests.
    return {
        fails(kSingleStep, kSingleStepStdout, "<kvr-version-changelog>"),
        fails(kMultiStep, kHotfixStdout, "<kvr-version-changelog>"),
        fails(kNoStdout, kNoStdoutStdout, "<kvr-version-changelog>"),
        fails(kNoSpawn, kHotfixStdout, "<kvr-version-changelog>"),
        fails(kReference, kHotfixStdout, "<kvr-version-changelog>"),
    };
}

// No version-change row where the emission tests look for one.
std::vector<ExpectedFailure> notice_not_found(std::string_view self_spool_message) {
    // Only kSelfSpool's message depends on the cause. With the spool kept at another path it finds
    // no database and reports kSpoolMissing; with a wrong from_id the database is there but holds
    // no matching row, so it reports kNotInSpool. kNoStdout is left out although it emits, as a
    // missing row does not make it fail.
    return {
        fails(kSingleStep, kNotInSpool),  fails(kMultiStep, kNotInSpool),
        fails(kFloor, kNotInSpool),       fails(kSelfSpool, self_spool_message),
        fails(kNoSpawn, kLiveNotInSpool), fails(kReference, kReferenceNotInSpool),
    };
}

// A wrong step count in the three tests that check it for a changelog that has both versions.
std::vector<ExpectedFailure> wrong_step_count(std::string_view single_step_count) {
    // The argument goes to kSingleStep alone, because its start, kBodyStart, says nothing about
    // the count. The other messages state the count they wanted, so one text fits a result of 0 as
    // well as 2. For kReference, the line end after </step_count> closes the quoted substring and
    // belongs to the text to match.
    return {
        fails(kSingleStep, kBodyStart, single_step_count),
        fails(kMultiStep, "expected step_count=5; got: "),
        fails(kFloor, "step_count must floor to 1 (defect 1); got: "),
        fails(kReference, "reason missing required substring: <step_count>1</step_count>\n"),
    };
}

// Spares a row with a single failure a nested list.
std::vector<ExpectedFailure> only(ExpectedFailure failure) { return {failure}; }

// The rows differ only in the placeholder named at the start; the closing remark about the
// template is the same for all of them.
std::vector<ExpectedFailure> reference_placeholder(std::string_view message_start) {
    return only(fails(kReference, message_start, "the block's text template has regressed"));
}

// A row holds the variant's name, its kind, what it changes and the failures to expect. A list
// names a test at most once, so when a variant upsets several checks of one test, the row carries
// the message of just one. With the override ignored, kSingleStep is listed with the notice's
// body, while kNoSpawn is listed with the sentinel. Reordering the checks inside a test can
// therefore call for another text here, even when the tool behaves as before.
std::vector<Expectation> build_expectations() {
    using enum VariantKind;
    // The two exit code rows share no test: seven tests emit a notice and six stay quiet, and the
    // remaining three concern version-remind. Several rules are split over two rows, one for a
    // check that is absent and one for a check that comes too late, because the first shows as an
    // extra row in the spool and the second only as a changed sentinel. The benign rows at the end
    // have empty lists, so a failure there means a test is stricter than the contract, for example
    // about extra keys in the sentinel or rows of other kinds.
    return {
        // Where the notice travels
        {"notice_on_stdout", fault, "notice queued and also printed on stdout",
         notice_seen_on_stdout()},
        {"notice_printed_not_spooled",
         fault,
         "notice printed on stdout instead of queued",
         {
             fails(kSingleStep, kSingleStepStdout, "<kvr-version-changelog>"),
             fails(kMultiStep, kHotfixStdout, "<kvr-version-changelog>"),
             fails(kFloor, kNotInSpool),
             fails(kNoStdout, kNoStdoutStdout, "<kvr-version-changelog>"),
             fails(kSelfSpool, kSpoolMissing, "(transport regression \u2014 hotfix-260517-6om)"),
             fails(kNoSpawn, kHotfixStdout, "<kvr-version-changelog>"),
             fails(kReference, kHotfixStdout, "<kvr-version-changelog>"),
         }},
        {"stdout_noise",
         fault,
         "every hook run prints a line on stdout",
         {
             fails(kFirstInstall,
                   "first-install must produce empty stdout (hotfix-260517-6om); got stdout: "
                   "vesk: idle turn checked\n stderr: "),
             fails(kSingleStep, kSingleStepStdout, "vesk: idle turn checked"),
             fails(kMultiStep, kHotfixStdout, "vesk: idle turn checked"),
             fails(
                 kEqual,
                 "match must produce no stdout (hotfix-260517-6om); got: vesk: idle turn checked"),
             fails(kGuard, "guard must produce no stdout; got: vesk: idle turn checked"),
             fails(kNoPerch, "no-perch must produce no stdout; got: vesk: idle turn checked"),
             fails(kStopActive,
                   "stop_hook_active must produce no stdout; got: vesk: idle turn checked"),
             fails(kMalformed,
                   "malformed sentinel must NOT trigger stdout (hotfix-260517-6om); got: vesk: "
                   "idle turn checked"),
             fails(kNoStdout, kNoStdoutStdout, "vesk: idle turn checked"),
             fails(kNoSpawn, kHotfixStdout, "vesk: idle turn checked"),
             fails(kReference, kHotfixStdout, "vesk: idle turn checked"),
         }},
        {"spool_at_wrong_path", fault, "spool.db kept in veskery, not in the perch",
         notice_not_found(kSpoolMissing)},
        {"wrong_row_kind", fault, "notice queued with from_id version_change",
         notice_not_found(kNotInSpool)},
        {"second_version_change_row", fault, "notice queued twice",
         only(fails(kFloor,
                    "assertion `left == right` failed: exactly one version-change row expected\n  "
                    "left: 2"))},
        {"notice_to_psyche_perch", fault, "live perch's notice queued in its psyche perch",
         only(fails(kNoSpawn, kLiveNotInSpool))},
        {"companion_after_emission_psyche", fault,
         "companion marker left in the psyche perch after emission",
         only(fails(kNoSpawn, ".more-done was created at ", "REVIEW-FIX #2 broken"))},
        {"companion_after_emission_live", fault,
         "companion marker left in the live perch after emission",
         only(fails(kNoSpawn, ".more-done found at ", "early-return on Emitted is broken"))},

        // Exit codes of the hook
        {"emission_exits_2",
         fault,
         "hook exits 2 after an emission",
         {
             fails(kSingleStep, "exit non-zero: ExitStatus(ExitStatus(2))"),
             fails(kMultiStep, "exit non-zero: ExitStatus(ExitStatus(2))"),
             fails(kFloor, "exit non-zero: ExitStatus(ExitStatus(2))"),
             fails(kNoStdout, kStatusAssertion),
             fails(kSelfSpool, kStatusAssertion),
             fails(kNoSpawn, "exit non-zero: ExitStatus(ExitStatus(2))"),
             fails(kReference, "vesk exited non-zero: ExitStatus(ExitStatus(2)) stderr="),
         }},
        {"quiet_outcomes_exit_1",
         fault,
         "hook exits 1 whenever it emits nothing",
         {
             fails(kFirstInstall, "exit non-zero: ExitStatus(ExitStatus(1)) stderr="),
             fails(kEqual, kStatusAssertion),
             fails(kGuard, kStatusAssertion),
             fails(kNoPerch, kStatusAssertion),
             fails(kStopActive, kStatusAssertion),
             fails(kMalformed, kStatusAssertion),
         }},

        // First install and the current version
        {"first_install_on_stdout", fault, "first install announced on stdout",
         only(fails(kFirstInstall,
                    "first-install must produce empty stdout (hotfix-260517-6om); got stdout: "
                    "first install: recorded 1.10.10"))},
        {"first_install_enqueues", fault, "first install treated as an upgrade from 0.0.0",
         only(fails(kFirstInstall,
                    "assertion `left == right` failed: first-install must not enqueue "
                    "version-change rows\n  left: 1"))},
        {"first_install_skips_sentinel", fault, "first install records no sentinel",
         only(fails(kFirstInstall, "sentinel must be created; perch dir exists? stderr="))},
        {"override_ignored",
         fault,
         "KVR_OVERRIDE_PKG_VERSION ignored: the built-in version is current",
         {
             fails(kFirstInstall, "sentinel must contain current version; got: {\"version\":\""),
             fails(kSingleStep, kBodyStart, "<new>"),
             fails(kMultiStep, "expected step_count=5; got: "),
             fails(kEqual,
                   "assertion `left == right` failed: match must not enqueue a version-change row"),
             fails(kMalformed, kMalformedRewrite),
             fails(kNoStdout, kNoStdoutSentinel),
             fails(kSelfSpool, kBodyStart),
             fails(kNoSpawn, kNoSpawnSentinel),
             fails(kReference, "reason missing required substring: <new>1.10.10</new>\n"),
         }},

        // Step count
        {"step_count_zero", fault, "step count always 0",
         wrong_step_count("<step_count>0</step_count>")},
        {"step_count_no_floor", fault, "step count not floored to 1",
         only(fails(kFloor,
                    "step_count must floor to 1 (defect 1); got: ", "<step_count>0</step_count>"))},
        {"step_count_one_too_many", fault, "step count one too high",
         wrong_step_count("<step_count>2</step_count>")},
        {"step_count_one_too_few", fault, "step count one too low",
         wrong_step_count("<step_count>0</step_count>")},
        {"step_count_rendered_twice", fault, "a second, unfloored step_count element",
         only(fails(kFloor, "step_count must NEVER render 0 for a real transition; got: "))},

        // The sentinel after an emission and at an equal version
        {"sentinel_kept_after_emission",
         fault,
         "sentinel not rewritten after an emission",
         {
             fails(kSingleStep, kSingleStepSentinel, "1.10.9"),
             fails(kNoStdout, kNoStdoutSentinel),
             fails(kNoSpawn, kNoSpawnSentinel, "1.10.9"),
         }},
        {"sentinel_removed_after_emission",
         fault,
         "sentinel deleted instead of rewritten after an emission",
         {
             fails(kSingleStep, "sentinel must still exist"),
             fails(kNoStdout, "called `require_value` on an absent value"),
             fails(kNoSpawn, "sentinel must exist"),
         }},
        {"equal_version_reemits", fault, "equal version announced as a change",
         only(fails(kEqual,
                    "assertion `left == right` failed: match must not enqueue a version-change "
                    "row\n  left: 1"))},
        {"equal_version_rewrites_sentinel", fault, "equal version recorded again with a line end",
         only(fails(kEqual, "assertion `left == right` failed: sentinel must be unchanged\n"))},

        // Suppression
        {"echo_commune_guard_ignored", fault, "VESK_ECHO_COMMUNE never checked",
         only(fails(kGuard,
                    "assertion `left == right` failed: guard must skip spool enqueue\n  left: 1"))},
        {"echo_commune_guard_checked_late", fault, "VESK_ECHO_COMMUNE checked only at the enqueue",
         only(fails(
             kGuard,
             "assertion `left == right` failed: guard runs BEFORE mismatch check + sentinel write "
             "\u2014 sentinel must be unchanged\n"))},
        {"no_perch_enqueues_elsewhere", fault, "no perch: notice queued in a made-up perch",
         only(fails(kNoPerch,
                    "assertion `left == right` failed: no-perch case must not create any "
                    "version-change spool row "
                    "(found one at ",
                    "fallback)"))},
        {"no_perch_touches_sentinel", fault, "no perch: current version recorded anyway",
         only(fails(
             kNoPerch,
             "assertion `left == right` failed: sentinel must be unchanged when perch absent\n"))},
        {"stop_hook_active_ignored", fault, "stop_hook_active never checked",
         only(fails(kStopActive,
                    "assertion `left == right` failed: stop_hook_active must short-circuit before "
                    "spool enqueue (Pitfall 4)\n  left: 1"))},
        {"stop_hook_active_checked_late", fault, "stop_hook_active checked only at the enqueue",
         only(
             fails(kStopActive, "assertion `left == right` failed: sentinel must be unchanged\n"))},

        // Malformed sentinels
        {"malformed_sentinel_emits", fault, "unusable sentinel treated as version 0.0.0",
         only(fails(kMalformed,
                    "assertion `left == right` failed: malformed sentinel must not enqueue a "
                    "version-change row"))},
        {"malformed_sentinel_echoed", fault, "unusable sentinel's text printed on stdout",
         only(fails(kMalformed,
                    "malformed sentinel must NOT trigger stdout (hotfix-260517-6om); got: "
                    "{\"version\":\"$(echo pwned)\"}"))},
        {"malformed_sentinel_left_unrewritten", fault, "unusable sentinel left as it was",
         only(fails(kMalformed, kMalformedRewrite, "$(echo pwned)"))},
        {"malformed_sentinel_deleted", fault, "unusable sentinel deleted, not rewritten",
         only(fails(kMalformed, "sentinel must be rewritten"))},
        {"malformed_sentinel_keeps_garbage", fault, "rewritten sentinel keeps the old text",
         only(fails(kMalformed,
                    "rewritten sentinel must not retain garbage; got: ", "$(echo pwned)"))},
        {"malformed_json_sentinel_emits", fault, "non-JSON sentinel treated as version 0.0.0",
         only(fails(kMalformed,
                    "assertion `left == right` failed: malformed JSON sentinel must not enqueue a "
                    "version-change row"))},
        {"malformed_json_sentinel_echoed", fault, "non-JSON sentinel's text printed on stdout",
         only(fails(kMalformed,
                    "malformed JSON sentinel must NOT trigger stdout (hotfix-260517-6om); got: "
                    "not-json-at-all-just-garbage"))},
        {"malformed_json_sentinel_left_unrewritten", fault, "non-JSON sentinel left as it was",
         only(fails(kMalformed, kMalformedRewrite, "not-json-at-all-just-garbage"))},

        // The notice text
        {"init_signoff_event_upper", fault, "notice holds an INIT_SIGNOFF event in capitals",
         only(fails(kSelfSpool, "version-change body must not match INIT_SIGNOFF envelope shape: ",
                    "<EVENT TYPE=\"INIT_SIGNOFF\"/>"))},
        {"init_signoff_event_lower", fault, "notice holds an init_signoff event",
         only(fails(kSelfSpool, "version-change body must not match INIT_SIGNOFF envelope shape: ",
                    "<event type=\"init_signoff\"/>"))},
        {"envelope_tag_renamed",
         fault,
         "opening tag <kvr-version-change>",
         {
             fails(kSingleStep, "got: <kvr-version-change>\n"),
             fails(kSelfSpool, "got: <kvr-version-change>\n"),
             fails(kNoSpawn, "got: <kvr-version-change>\n"),
             fails(kReference, "reason missing required substring: <kvr-version-changelog>\n"),
         }},
        {"closing_tag_missing", fault, "no closing tag",
         only(fails(kReference, "reason missing required substring: </kvr-version-changelog>\n"))},
        {"versions_swapped",
         fault,
         "old and new version swapped",
         {
             fails(kSingleStep, "got: <kvr-version-changelog>\n<old>1.10.10</old>"),
             fails(kSelfSpool, "got: <kvr-version-changelog>\n<old>1.10.10</old>"),
             fails(kReference, "reason missing required substring: <old>1.10.9</old>\n"),
         }},
        {"plugin_root_expanded", fault, "$CLAUDE_PLUGIN_ROOT expanded to the sandbox path",
         only(fails(kReference,
                    "reason missing required substring: "
                    "<changelog_path>$CLAUDE_PLUGIN_ROOT/CHANGELOG.md</changelog_path>\n"))},
        {"answer_options_unquoted", fault, "answer options without double quotes",
         only(fails(kReference, "reason missing required substring: \"Yes, full changelog\"\n"))},
        {"highlights_option_renamed", fault, "second answer option reworded",
         only(fails(kReference, "reason missing required substring: \"Yes, highlights only\"\n"))},
        {"skip_option_unquoted", fault, "third answer option without double quotes",
         only(fails(kReference, "reason missing required substring: \"Skip\"\n"))},
        {"read_instruction_reworded", fault,
         "no \"read $CLAUDE_PLUGIN_ROOT/CHANGELOG.md\" instruction",
         only(fails(kReference,
                    "reason missing required substring: read $CLAUDE_PLUGIN_ROOT/CHANGELOG.md\n"))},
        {"placeholder_old", fault, "{old} left in the notice",
         reference_placeholder("reason contains "
                               "unsubstituted placeholder {old} ")},
        {"placeholder_new", fault, "{new} left in the notice",
         reference_placeholder("reason contains unsubstituted placeholder {new} ")},
        {"placeholder_step_count", fault, "{step_count} left in the notice",
         reference_placeholder("reason contains unsubstituted placeholder {step_count} ")},
        {"placeholder_old_date", fault, "{old_date} left in the notice",
         reference_placeholder("reason contains unsubstituted placeholder {old_date} ")},
        {"placeholder_new_date", fault, "{new_date} left in the notice",
         reference_placeholder("reason contains unsubstituted placeholder {new_date} ")},

        // version-remind
        {"rollback_refused", fault, "version-remind refuses to record an older version",
         only(fails(kRollback, "exit non-zero: ExitStatus(ExitStatus(3))"))},
        {"rollback_silently_ignored", fault, "version-remind keeps a newer version, exit 0",
         only(fails(kRollback, kRolledBack, "{\"version\":\"1.10.10\"}"))},
        {"rollback_clears_sentinel", fault, "version-remind deletes the sentinel on a rollback",
         only(fails(kRollback, "sentinel must exist"))},
        {"rollback_blank_after_colon", fault, "rollback written as {\"version\": \"1.10.9\"}",
         only(fails(kRollback, kRolledBack, "{\"version\": \"1.10.9\"}"))},
        {"missing_arg_exits_0", fault, "version-remind without VERSION exits 0",
         only(fails(
             kMissingArg,
             "a missing positional argument must make the tool's argument parser exit non-zero; "
             "got: ExitStatus(ExitStatus(0))"))},
        {"missing_arg_prints_nothing", fault, "version-remind without VERSION prints nothing",
         only(fails(kMissingArg,
                    "the tool's argument parser must print usage or an error to stderr"))},
        {"non_semver_exits_2", fault, "non-semver VERSION exits 2",
         only(fails(kNonSemver, kSemverExit, "\n  left: 2\n right: 1"))},
        {"non_semver_accepted", fault, "non-semver VERSION recorded, exit 0",
         only(fails(kNonSemver, kSemverExit, "\n  left: 0\n right: 1"))},
        {"error_text_without_semver", fault, "error text does not say \"semver\"",
         only(fails(kNonSemver, "stderr must mention `semver`; got: "))},
        {"sentinel_written_before_validation", fault,
         "sentinel written before VERSION is validated",
         only(fails(kNonSemver, "sentinel must not be written on validation failure"))},

        // Benign: choices the contract leaves to the tool
        {"as_built", benign, "the tool as built", {}},
        {"stderr_chatter", benign, "over 100 KiB on stderr, not all UTF-8", {}},
        {"stdout_blanks",
         benign,
         "only (Unicode) white space on stdout, more than a pipe holds",
         {}},
        {"other_row_kinds", benign, "rows of other kinds in the spool, also after the notice", {}},
        {"wal_spool", benign, "spool in WAL mode, notice still in the log", {}},
        {"sentinel_extra_keys", benign, "sentinel rewritten with extra keys and a line end", {}},
        {"veskery_extras",
         benign,
         "veskery holds a file, an empty directory, a spool without notices",
         {}},
        {"remind_usage_exit_64", benign, "version-remind: usage exit 64, text on stdout", {}},
        {"notice_reworded", benign, "notice reworded outside the required substrings", {}},
    };
}

}  // namespace

// The table is a local static, so it is built once, on the first call, even if threads arrive
// together, and it lives until the program ends. That is what keeps the returned span valid: a
// span over a vector local to the call would dangle as soon as the function returned. The table is
// const, so its elements do not move afterwards.
std::span<const Expectation> expectations() {
    static const std::vector<Expectation> table = build_expectations();
    return table;
}

// kLabels is a constant with static storage, so this view stays valid throughout the program, and
// the labels come in the order written there.
std::span<const TestLabel> test_labels() { return kLabels; }

// Compares the whole name, case included: "sentinel_equal_no_emit" gives "equal", while a mere
// part of that name gives no label. The list is short enough for a plain search from the front.
std::string_view label_of(std::string_view test) {
    for (const TestLabel& entry : kLabels) {
        if (entry.test == test) {
            return entry.label;
        }
    }
    // An unknown name comes back unchanged, so a report can still show it. The result then points
    // into the caller's own text and is valid only as long as that text, unlike a label, which is
    // a literal.
    return test;
}

}  // namespace vc_faults

// The integration tests of vesk's version-changelog behaviour. Every
// body runs inside one SandboxPass: ENV_LOCK held, a fresh sandbox root as
// home, product home and plugin root, the suite environment pointed at it.

#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <vctest/check.hpp>
#include <vctest/test_descriptor.hpp>

#include "captured_run.hpp"
#include "changelog.hpp"
#include "file_io.hpp"
#include "perch.hpp"
#include "reference_scenario.hpp"
#include "run_captured.hpp"
#include "sandbox_pass.hpp"
#include "sentinel.hpp"
#include "spool.hpp"
#include "stream_excerpt.hpp"
#include "text.hpp"
#include "tool_command.hpp"

namespace vc_suite {
namespace {

namespace fs = std::filesystem;
using vctest::check;
using vctest::check_eq;
using vctest::require_value;

// As plain text 1.10.10 sorts before 1.10.9, although it is the later version. Several tests also
// spell these versions out in literals such as <old>1.10.9</old>, so a change here must be carried
// into them.
constexpr std::string_view kCurrentVersion = "1.10.10";
constexpr std::string_view kPreviousVersion = "1.10.9";
constexpr std::string_view kTestPerch = "test-vesk";
constexpr std::string_view kSessionDocument = R"({"session_id":"test-session"})";
constexpr std::string_view kHookFailure = "vesk hook-idle subprocess";
constexpr std::string_view kRemindFailure = "vesk version-remind subprocess";

// Builds a new hook-idle command for each call, always with kCurrentVersion, and feeds `document`
// to it on standard input. A test that needs another environment variable has to build the command
// itself, as vesk_echo_commune_guard_skips_emission does.
CapturedRun run_hook(const fs::path& root, std::string_view document) {
    ToolCommand command = hook_idle_command(root, kCurrentVersion);
    command.stdin_document(std::string(document));
    return run_captured(std::move(command), kHookFailure);
}

// `args` may be empty: the missing-argument test relies on running the command with no version at
// all.
CapturedRun run_version_remind(const fs::path& root, const std::vector<std::string>& args) {
    return run_captured(version_remind_command(root, args), kRemindFailure);
}

// The plain one-step mismatch: perch "test-vesk", the six-entry changelog and
// the sentinel one entry behind the current version.
void lay_out_single_step(const fs::path& root) {
    // Several tests share this layout and expect opposite results from it, so a change here
    // affects both those that want a notice and those that want silence. Tests that vary one of
    // the three pieces call the helpers directly.
    make_perch(root, kTestPerch);
    write_full_changelog(root);
    write_sentinel_version(root, kPreviousVersion);
}

// A long observed text shows its head and tail only.
std::string got(std::string_view prefix, std::string_view observed) {
    return std::string(prefix) + stream_excerpt(observed);
}

// Calls `visit` with the path of every directory directly under `veskery`
// (links followed), silently passing over what cannot be listed or read.
template <class Visit>
void for_each_perch_dir(const fs::path& root, Visit visit) {
    std::error_code error;
    // When the veskery directory does not exist, `visit` is not called at all, so checks made
    // inside it hold trivially. Callers need another check that does not depend on the walk.
    fs::directory_iterator entries(root / "veskery", error);
    if (error) {
        return;
    }
    for (const fs::directory_iterator end; entries != end; entries.increment(error)) {
        if (error) {
            return;
        }
        // An error code of its own per entry keeps one unreadable entry from ending the walk,
        // which the shared `error` would do.
        std::error_code entry_error;
        if (!entries->is_directory(entry_error) || entry_error) {
            continue;
        }
        visit(entries->path());
    }
}

}  // namespace

// Group emission: version-change emission

VCTEST_INTEGRATION_TEST(first_install_silent_writes_sentinel) {
    // No sentinel is written before the run; its absence is what makes this a first install.
    SandboxPass pass(kCurrentVersion);
    const fs::path& root = pass.root();
    make_perch(root, kTestPerch);
    write_full_changelog(root);

    const CapturedRun output = run_hook(root, kSessionDocument);
    const Text stdout_text = output.stdout_text();
    const Text stderr_text = output.stderr_text();

    check(output.status.success(), "exit non-zero: " + output.status.text() +
                                       " stderr=" + stream_excerpt(stderr_text) +
                                       " stdout=" + stream_excerpt(stdout_text));
    check(is_blank(stdout_text),
          "first-install must produce empty stdout (hotfix-260517-6om); got stdout: " +
              stream_excerpt(stdout_text) + " stderr: " + stream_excerpt(stderr_text));
    // Checked apart from stdout because the notice travels through the spool: an empty stdout
    // alone would not show that nothing was emitted.
    check_eq(count_version_change_rows(root, kTestPerch), 0,
             "first-install must not enqueue version-change rows");
    const Text sentinel = require_value(
        read_sentinel(root),
        "sentinel must be created; perch dir exists? stderr=" + stream_excerpt(stderr_text) +
            " stdout=" + stream_excerpt(stdout_text));
    // The search covers the raw sentinel text, so its other content is left open. An old version
    // cannot satisfy it, since "1.10.9" does not contain "1.10.10".
    check(sentinel.contains(kCurrentVersion),
          got("sentinel must contain current version; got: ", sentinel));
}

VCTEST_INTEGRATION_TEST(single_step_mismatch_emits_block) {
    SandboxPass pass(kCurrentVersion);
    const fs::path& root = pass.root();
    lay_out_single_step(root);

    const CapturedRun output = run_hook(root, kSessionDocument);

    check(output.status.success(), "exit non-zero: " + output.status.text());
    const Text stdout_text = output.stdout_text();
    check(is_blank(stdout_text), got("Stop hook must produce no stdout (transport changed to "
                                     "spool, hotfix-260517-6om); got: ",
                                     stdout_text));
    // The notice is looked up under the perch that lay_out_single_step created, so one queued for
    // a different perch would not satisfy this.
    const Text body = require_value(latest_version_change_body(root, kTestPerch),
                                    "version-change message must be in spool");
    // Each needle is searched separately, so the order of the elements and the text between them
    // are not fixed. The step from 1.10.9 to 1.10.10 is one entry, hence a count of 1.
    for (const std::string_view needle : {"<kvr-version-changelog>", "<old>1.10.9</old>",
                                          "<new>1.10.10</new>", "<step_count>1</step_count>"}) {
        check(body.contains(needle), got("got: ", body));
    }
    // The layout left 1.10.9 in the sentinel, so finding the current version now shows that this
    // run rewrote it.
    const Text sentinel = require_value(read_sentinel(root), "sentinel must still exist");
    check(sentinel.contains(kCurrentVersion),
          got("sentinel must be rewritten to NEW version; got: ", sentinel));
}

VCTEST_INTEGRATION_TEST(multi_step_mismatch_emits_block_with_step_count) {
    SandboxPass pass(kCurrentVersion);
    const fs::path& root = pass.root();
    make_perch(root, kTestPerch);
    write_full_changelog(root);
    // From 1.10.5 the steps are 1.10.6, 1.10.7, 1.10.8, 1.10.9 and 1.10.10, which gives the count
    // of 5 expected below. Changing this version or kCurrentVersion changes that number.
    write_sentinel_version(root, "1.10.5");

    const CapturedRun output = run_hook(root, kSessionDocument);

    check(output.status.success(), "exit non-zero: " + output.status.text());
    const Text stdout_text = output.stdout_text();
    check(is_blank(stdout_text),
          got("Stop hook must produce no stdout (hotfix-260517-6om); got: ", stdout_text));
    const Text body = require_value(latest_version_change_body(root, kTestPerch),
                                    "version-change message must be in spool");
    check(body.contains("<step_count>5</step_count>"), got("expected step_count=5; got: ", body));
}

VCTEST_INTEGRATION_TEST(sentinel_equal_no_emit) {
    SandboxPass pass(kCurrentVersion);
    const fs::path& root = pass.root();
    make_perch(root, kTestPerch);
    write_full_changelog(root);
    write_sentinel_version(root, kCurrentVersion);
    // The text is read back from disk instead of being rebuilt from the version, so the comparison
    // after the run covers the whole sentinel and not just its version.
    const Text before = require_value(read_sentinel(root));

    const CapturedRun output = run_hook(root, kSessionDocument);

    VCTEST_ASSERT(output.status.success());
    const Text stdout_text = output.stdout_text();
    check(is_blank(stdout_text),
          got("match must produce no stdout (hotfix-260517-6om); got: ", stdout_text));
    // The changelog and the perch are both in place, so the matching sentinel is what must hold
    // the notice back here.
    check_eq(count_version_change_rows(root, kTestPerch), 0,
             "match must not enqueue a version-change row");
    const Text after = require_value(read_sentinel(root));
    check_eq(before, after, "sentinel must be unchanged");
}

VCTEST_INTEGRATION_TEST(step_count_floors_to_one_when_changelog_missing_new_entry) {
    SandboxPass pass(kCurrentVersion);
    const fs::path& root = pass.root();
    make_perch(root, kTestPerch);
    // A changelog with a single entry replaces the full one. The transition is still 1.10.9 to
    // 1.10.10, so the expected count remains 1 whatever the changelog lists.
    write_file(changelog_path(root), kSingleEntryChangelogText);
    write_sentinel_version(root, kPreviousVersion);

    const CapturedRun output = run_hook(root, kSessionDocument);

    check(output.status.success(), "exit non-zero: " + output.status.text());
    const Text body = require_value(latest_version_change_body(root, kTestPerch),
                                    "version-change message must be in spool");
    check(body.contains("<step_count>1</step_count>"),
          got("step_count must floor to 1 (defect 1); got: ", body));
    // Not implied by the check above: a body that carried both a count of 1 and a count of 0 would
    // pass that one.
    check(!body.contains("<step_count>0</step_count>"),
          got("step_count must NEVER render 0 for a real transition; got: ", body));
    check_eq(count_version_change_rows(root, kTestPerch), 1,
             "exactly one version-change row expected");
}

// Group suppression: what keeps the notice back

VCTEST_INTEGRATION_TEST(vesk_echo_commune_guard_skips_emission) {
    SandboxPass pass(kCurrentVersion);
    const fs::path& root = pass.root();
    lay_out_single_step(root);
    // Read after the layout and before the run, so any difference found later comes from the hook.
    const Text before = require_value(read_sentinel(root));

    ToolCommand command = hook_idle_command(root, kCurrentVersion);
    // Layout, version and document are those of single_step_mismatch_emits_block, which does emit.
    // This variable is the only difference, so the silence can be put down to it.
    command.env("VESK_ECHO_COMMUNE", "1");
    command.stdin_document(std::string(kSessionDocument));
    const CapturedRun output = run_captured(std::move(command), kHookFailure);

    VCTEST_ASSERT(output.status.success());
    const Text stdout_text = output.stdout_text();
    check(is_blank(stdout_text), got("guard must produce no stdout; got: ", stdout_text));
    check_eq(count_version_change_rows(root, kTestPerch), 0, "guard must skip spool enqueue");
    const Text after = require_value(read_sentinel(root));
    // The sentinel must still name 1.10.9: a suppressed notice may not mark the new version as
    // already seen.
    check_eq(before, after,
             "guard runs BEFORE mismatch check + sentinel write \u2014 sentinel must be unchanged");
}

VCTEST_INTEGRATION_TEST(no_perch_skips_emission) {
    SandboxPass pass(kCurrentVersion);
    const fs::path& root = pass.root();
    // The changelog and an outdated sentinel are present, so a transition is pending; just the
    // perch is left out.
    write_full_changelog(root);
    write_sentinel_version(root, kPreviousVersion);
    const Text before = require_value(read_sentinel(root));

    // The empty object also leaves out the session_id that the other hook tests pass.
    const CapturedRun output = run_hook(root, "{}");

    VCTEST_ASSERT(output.status.success());
    const Text stdout_text = output.stdout_text();
    check(is_blank(stdout_text), got("no-perch must produce no stdout; got: ", stdout_text));
    // No perch name is known in advance, so each directory found is taken as an id and its spool
    // is counted. If the run created no directory, nothing is checked here and the sentinel
    // comparison below carries the test.
    for_each_perch_dir(root, [&](const fs::path& dir) {
        const Text vesk_id = decode_utf8_lenient(dir.filename().string());
        check_eq(count_version_change_rows(root, vesk_id), 0,
                 "no-perch case must not create any version-change spool row (found one at " +
                     dir.string() + ")");
    });
    const Text after = require_value(read_sentinel(root));
    check_eq(before, after, "sentinel must be unchanged when perch absent");
}

VCTEST_INTEGRATION_TEST(stop_hook_active_skips_emission) {
    SandboxPass pass(kCurrentVersion);
    const fs::path& root = pass.root();
    lay_out_single_step(root);
    const Text before = require_value(read_sentinel(root));

    // This is kSessionDocument with stop_hook_active added. Since the layout is the one that emits
    // in the single-step test, the flag alone must cause the silence.
    const CapturedRun output =
        run_hook(root, R"({"session_id":"test-session","stop_hook_active":true})");

    VCTEST_ASSERT(output.status.success());
    const Text stdout_text = output.stdout_text();
    check(is_blank(stdout_text),
          got("stop_hook_active must produce no stdout; got: ", stdout_text));
    check_eq(count_version_change_rows(root, kTestPerch), 0,
             "stop_hook_active must short-circuit before spool enqueue (Pitfall 4)");
    // Rewriting the sentinel without queuing a row would lose the notice, so both the row count
    // and the sentinel are checked.
    const Text after = require_value(read_sentinel(root));
    check_eq(before, after, "sentinel must be unchanged");
}

VCTEST_INTEGRATION_TEST(malformed_sentinel_treated_as_first_install) {
    struct MalformedSentinel {
        std::string_view text;
        std::string_view garbage;  // the part that must never come back
        std::string_view kind;     // how the messages name this sentinel
        // When false, the last check of the loop is skipped; the current version must appear in
        // the rewritten sentinel in either case.
        bool rewrite_must_drop_garbage;
    };
    // The first text is well-formed JSON whose version is no version number, the second is not
    // JSON at all, so both parsing and validating the version are exercised.
    constexpr MalformedSentinel cases[] = {
        {R"json({"version":"$(echo pwned)"})json", "$(echo pwned)", "malformed sentinel", true},
        {"not-json-at-all-just-garbage", "not-json-at-all-just-garbage", "malformed JSON sentinel",
         false},
    };
    // Each case is a whole pass of its own: lock, sandbox and environment.
    for (const MalformedSentinel& malformed : cases) {
        // Declared inside the loop so that it is destroyed before the next case builds its own;
        // the sentinel written by one case cannot reach the next.
        SandboxPass pass(kCurrentVersion);
        const fs::path& root = pass.root();
        make_perch(root, kTestPerch);
        write_full_changelog(root);
        // Written as raw text, because the helper that takes a version is used for sentinels that
        // are meant to be valid.
        write_sentinel_raw(root, malformed.text);

        const CapturedRun output = run_hook(root, kSessionDocument);

        VCTEST_ASSERT(output.status.success());
        const Text stdout_text = output.stdout_text();
        const std::string kind(malformed.kind);
        check(is_blank(stdout_text),
              got(kind + " must NOT trigger stdout (hotfix-260517-6om); got: ", stdout_text));
        check(!stdout_text.contains(malformed.garbage),
              got("garbage string must NOT leak to stdout; got: ", stdout_text));
        // A first install is expected to queue nothing, and an unreadable version must be treated
        // the same way, not as a mismatch.
        check_eq(count_version_change_rows(root, kTestPerch), 0,
                 kind + " must not enqueue a version-change row");
        const Text sentinel = require_value(read_sentinel(root), "sentinel must be rewritten");
        check(sentinel.contains(kCurrentVersion),
              got("sentinel must be silently rewritten to current version; got: ", sentinel));
        if (malformed.rewrite_must_drop_garbage) {
            check(!sentinel.contains(malformed.garbage),
                  got("rewritten sentinel must not retain garbage; got: ", sentinel));
        }
    }
}

// Group transport: where the notice goes

VCTEST_INTEGRATION_TEST(stop_hook_produces_no_stdout_on_mismatch) {
    SandboxPass pass(kCurrentVersion);
    const fs::path& root = pass.root();
    lay_out_single_step(root);

    const CapturedRun output = run_hook(root, kSessionDocument);

    VCTEST_ASSERT(output.status.success());
    const Text stdout_text = output.stdout_text();
    check(
        is_blank(stdout_text),
        got("Stop hook must produce empty stdout on mismatch (hotfix-260517-6om transport); got: ",
            stdout_text));
    // The suppressed cases leave the sentinel at 1.10.9. Finding 1.10.10 here shows that the hook
    // handled the mismatch, so the empty stdout does not merely come from an early exit.
    const Text sentinel = require_value(read_sentinel(root));
    VCTEST_ASSERT(sentinel.contains("1.10.10"));
}

VCTEST_INTEGRATION_TEST(vesk_message_lands_on_self_perch_spool) {
    SandboxPass pass(kCurrentVersion);
    const fs::path& root = pass.root();
    lay_out_single_step(root);

    const CapturedRun output = run_hook(root, kSessionDocument);

    VCTEST_ASSERT(output.status.success());
    // The path is put together by hand, which fixes the place of the spool itself:
    // <root>/veskery/test-vesk/spool.db.
    const fs::path spool = root / "veskery" / kTestPerch / "spool.db";
    std::error_code error;
    // symlink_status does not follow links, so a dangling link would count as present. With the
    // error code a missing file gives false instead of an exception.
    check(fs::exists(fs::symlink_status(spool, error)),
          "spool DB must exist at " + spool.string() +
              " (transport regression \u2014 hotfix-260517-6om)");
    const Text body = require_value(latest_version_change_body(root, kTestPerch),
                                    "version-change message must be in spool");
    for (const std::string_view needle :
         {"<kvr-version-changelog>", "<old>1.10.9</old>", "<new>1.10.10</new>"}) {
        check(body.contains(needle), got("got: ", body));
    }
    // The body is lowercased first so that case cannot hide a match, which means the needle must
    // stay in lower case. It stops before the closing bracket and so also matches an element with
    // further attributes.
    check(!Text(ascii_lowercase(body)).contains(R"(<event type="init_signoff")"),
          got("version-change body must not match INIT_SIGNOFF envelope shape: ", body));
}

VCTEST_INTEGRATION_TEST(echo_commune_does_not_spawn_when_version_block_fires) {
    SandboxPass pass(kCurrentVersion);
    const fs::path& root = pass.root();
    // The id is spelled once and reused for the pair, the spool lookup and the derived
    // "test-live-psyche" directory, so the three cannot drift apart.
    const std::string live_id = "test-live";
    make_perch_pair(root, live_id);
    write_full_changelog(root);
    write_sentinel_version(root, kPreviousVersion);

    const CapturedRun output = run_hook(root, R"({"session_id":"test-session-live"})");

    check(output.status.success(), "exit non-zero: " + output.status.text());
    const Text stdout_text = output.stdout_text();
    check(is_blank(stdout_text),
          got("Stop hook must produce no stdout (hotfix-260517-6om); got: ", stdout_text));
    // The notice has to be found first: if the block had not fired, a missing .more-done marker
    // would prove nothing about the early return.
    const Text body = require_value(latest_version_change_body(root, live_id),
                                    "expected version-change message in spool (mismatch present + "
                                    "perch resolved + sentinel mismatched)");
    check(body.contains("<kvr-version-changelog>"), got("got: ", body));

    const std::string psyche_id = live_id + "-psyche";
    const fs::path psyche_marker = root / "veskery" / psyche_id / ".more-done";
    std::error_code error;
    // The link itself is examined, not its target, so even a dangling .more-done link fails the
    // test.
    check(!fs::exists(fs::symlink_status(psyche_marker, error)),
          ".more-done was created at " + psyche_marker.string() +
              " \u2014 version-block emission should have early-returned BEFORE "
              "spawn_echo_commune_if_live (REVIEW-FIX #2 broken)");
    // Widens the check from the psyche perch to every directory that can be listed, including
    // test-live itself. The direct check above is still needed because this walk passes silently
    // over what it cannot read.
    for_each_perch_dir(root, [](const fs::path& dir) {
        const fs::path marker = dir / ".more-done";
        std::error_code marker_error;
        check(
            !fs::exists(fs::symlink_status(marker, marker_error)),
            ".more-done found at " + marker.string() + " \u2014 early-return on Emitted is broken");
    });

    const Text sentinel = require_value(read_sentinel(root), "sentinel must exist");
    check(sentinel.contains(kCurrentVersion),
          got("sentinel must be rewritten to NEW version on the mismatch path; got: ", sentinel));
}

// Group version-remind: recording the last version seen

VCTEST_INTEGRATION_TEST(version_remind_rollback_round_trip) {
    SandboxPass pass(kCurrentVersion);
    const fs::path& root = pass.root();
    // Starting at the current version makes 1.10.9 a step backwards, so the test shows that the
    // command accepts an older version than the one recorded.
    write_sentinel_version(root, kCurrentVersion);

    const CapturedRun output = run_version_remind(root, {"1.10.9"});

    check(output.status.success(), "exit non-zero: " + output.status.text());
    const Text sentinel = require_value(read_sentinel(root), "sentinel must exist");
    // The needle fixes the compact JSON form, with no space after the colon. Its closing quote
    // also keeps a longer version such as 1.10.90 from matching.
    check(sentinel.contains(R"("version":"1.10.9")"),
          got("sentinel rolled back to 1.10.9; got: ", sentinel));
}

VCTEST_INTEGRATION_TEST(version_remind_missing_arg_exits_nonzero) {
    SandboxPass pass(std::nullopt);
    const fs::path& root = pass.root();

    const CapturedRun output = run_version_remind(root, {});

    // Any failing status is accepted, as the code belongs to the argument parser; the non-semver
    // test below pins its code to 1.
    check(
        !output.status.success(),
        "a missing positional argument must make the tool's argument parser exit non-zero; got: " +
            output.status.text());
    // Only the presence of some text is required, so the parser's wording can change freely.
    check(!output.stderr_text().empty(),
          "the tool's argument parser must print usage or an error to stderr when the version is "
          "missing");
}

VCTEST_INTEGRATION_TEST(version_remind_non_semver_exits_1) {
    SandboxPass pass(std::nullopt);
    const fs::path& root = pass.root();

    const CapturedRun output = run_version_remind(root, {"not-a-version"});
    const Text stderr_text = output.stderr_text();

    // Here the exact code matters, unlike for a missing argument: the value was parsed and then
    // rejected.
    check_eq(output.status.code_for_comparison(), 1,
             got("non-semver arg must exit 1; stderr=", stderr_text));
    // Lowercasing the output first lets a spelling such as "SemVer" pass too.
    check(Text(lowercase_for_search(stderr_text)).contains("semver"),
          got("stderr must mention `semver`; got: ", stderr_text));
    // The test writes no sentinel into its fresh sandbox, so one found here could only come from
    // this run.
    check(!read_sentinel(root).has_value(), "sentinel must not be written on validation failure");
}

// Group reference: the notice against its invariants and reference copy

VCTEST_INTEGRATION_TEST(block_reason_matches_reference_invariants) {
    SandboxPass pass(kCurrentVersion);
    const fs::path& root = pass.root();

    // Unlike the other hook tests, this one lays out nothing itself and leaves that to
    // run_reference_hook; the notice is therefore looked up under kReferencePerchId, not
    // kTestPerch.
    const CapturedRun output = run_reference_hook(root);

    check(output.status.success(), "vesk exited non-zero: " + output.status.text() +
                                       " stderr=" + stream_excerpt(output.stderr_text()));
    const Text stdout_text = output.stdout_text();
    check(is_blank(stdout_text),
          got("Stop hook must produce no stdout (hotfix-260517-6om); got: ", stdout_text));
    const Text reason = require_value(latest_version_change_body(root, kReferencePerchId),
                                      "version-change body must be in spool");

    // $CLAUDE_PLUGIN_ROOT is matched literally: the notice must carry the variable's name, not the
    // path of this sandbox. An expanded path would fail both needles that contain it.
    for (const std::string_view required : {
             "<kvr-version-changelog>",
             "</kvr-version-changelog>",
             "<old>1.10.9</old>",
             "<new>1.10.10</new>",
             "<step_count>1</step_count>",
             "<changelog_path>$CLAUDE_PLUGIN_ROOT/CHANGELOG.md</changelog_path>",
             R"("Yes, full changelog")",
             R"("Yes, highlights only")",
             R"("Skip")",
             "read $CLAUDE_PLUGIN_ROOT/CHANGELOG.md",
         }) {
        check(reason.contains(required), "reason missing required substring: " +
                                             std::string(required) + "\nfull reason:\n" + reason);
    }
    // The list above has no needle for the two dates, so this loop is what notices when {old_date}
    // or {new_date} is left unfilled.
    for (const std::string_view placeholder :
         {"{old}", "{new}", "{step_count}", "{old_date}", "{new_date}"}) {
        check(!reason.contains(placeholder),
              "reason contains unsubstituted placeholder " + std::string(placeholder) +
                  " \u2014 the block's text template has regressed\nfull reason:\n" + reason);
    }

    // The reference copy only informs the developer; it never decides the outcome.
    const std::vector<fs::path> places = reference_file_places();
    // `places` must not be empty, since its first and last elements are used below without a
    // check. Whitespace is trimmed from both ends of both texts before comparing, so a final
    // newline makes no difference while a change inside the text does.
    const auto reference = read_reference_file(places);
    if (!reference) {
        // With no file found there is no path to name, so the suggested command writes to the last
        // place in the list.
        std::cerr << "NOTE: reference file at " << kReferenceFilePath
                  << " missing. Regenerate via `" << regeneration_command(places.back()) << "`.\n";
    } else if (trim_unicode_whitespace(reference->text) != trim_unicode_whitespace(reason)) {
        // The file it compared: the one under the working directory by its
        // relative name, else the installed one.
        const std::string compared = reference->path == places.front()
                                         ? std::string(kReferenceFilePath)
                                         : reference->path.string();
        // The suggested command takes the path that was actually read, so regenerating updates the
        // same copy that was found to differ.
        std::cerr << "NOTE: reference file at " << compared
                  << " differs from live output. Regenerate via `"
                  << regeneration_command(reference->path) << "`.\n";
    }
}

}  // namespace vc_suite

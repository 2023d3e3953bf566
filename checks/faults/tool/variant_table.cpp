// The variants of vesk: what each function of variant_table.hpp wires in.

#include "variant_table.hpp"

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "benign_collaborators.hpp"
#include "faulty_hook_inputs.hpp"
#include "faulty_notice_renderers.hpp"
#include "faulty_sentinel_stores.hpp"
#include "faulty_spools.hpp"
#include "faulty_step_counters.hpp"
#include "process_facts.hpp"
#include "run_memory.hpp"
#include "variant_support.hpp"
#include "vesk/atomic_file.hpp"
#include "vesk/environment.hpp"
#include "vesk/exit_codes.hpp"

namespace vc_faults {
namespace {

// The real command line with the notice text edited.
int run_with_edited_notice(int argc, char** argv, std::vector<TextEdit> edits) {
    // Capturing `edits` by reference works because run_with calls the lambda before it returns.
    // The edits are moved out, so the lambda is good for one call.
    return run_with(argc, argv, [&edits](vesk::Components& c) {
        c.notice_renderer =
            std::make_unique<EditingRenderer>(std::move(c.notice_renderer), std::move(edits));
    });
}

// The real command line with `placeholder` left in the notice, unsubstituted.
int run_with_placeholder_left(int argc, char** argv, const std::string& placeholder) {
    // The edit searches for the closing tag and puts the placeholder and a line end before it, so
    // "{old}" ends up inside the envelope, directly above the closing tag.
    return run_with_edited_notice(
        argc, argv, {{"</kvr-version-changelog>", placeholder + "\n</kvr-version-changelog>"}});
}

}  // namespace
}  // namespace vc_faults

namespace vc_faults::variants {

using vesk::Components;
using vesk::HookOutcome;

// Where the notice travels

int notice_on_stdout(int argc, char** argv) {
    // The default spool is moved into the wrapper before the pointer is reassigned, so the wrapper
    // owns it and can still pass work on. Most swaps below follow this pattern.
    return run_with(argc, argv, [](Components& c) {
        c.spool = std::make_unique<NoticeEchoingSpool>(std::move(c.spool));
    });
}

int notice_printed_not_spooled(int argc, char** argv) {
    // This spool gets no inner one, so the assignment destroys the default spool and nothing in
    // the run can queue through it.
    return run_with(argc, argv,
                    [](Components& c) { c.spool = std::make_unique<NoticePrintingSpool>(); });
}

int stdout_noise(int argc, char** argv) {
    // Limited to a bare hook-idle, so other commands keep a clean standard output. The line goes
    // out before the command runs and therefore precedes anything the command prints.
    if (is_command(argc, argv, "hook-idle", 0)) {
        write_all(STDOUT_FILENO, "vesk: idle turn checked\n");
    }
    return run_as_built(argc, argv);
}

int spool_at_wrong_path(int argc, char** argv) {
    return run_with(argc, argv, [](Components& c) {
        c.spool = std::make_unique<MisplacedSpool>(std::move(c.spool));
    });
}

int wrong_row_kind(int argc, char** argv) {
    return run_with(argc, argv, [](Components& c) {
        c.spool = std::make_unique<MislabellingSpool>(std::move(c.spool));
    });
}

int second_version_change_row(int argc, char** argv) {
    return run_with(argc, argv, [](Components& c) {
        c.spool = std::make_unique<DuplicatingSpool>(std::move(c.spool));
    });
}

int notice_to_psyche_perch(int argc, char** argv) {
    return run_with(argc, argv, [](Components& c) {
        c.spool = std::make_unique<PsycheRedirectingSpool>(std::move(c.spool));
    });
}

// Differs from companion_after_emission_live only in the Where value, which selects the perch; a
// change to the marker itself belongs in the shared spool class.
int companion_after_emission_psyche(int argc, char** argv) {
    return run_with(argc, argv, [](Components& c) {
        c.spool = std::make_unique<MarkerLeavingSpool>(std::move(c.spool),
                                                       MarkerLeavingSpool::Where::psyche_perch);
    });
}

int companion_after_emission_live(int argc, char** argv) {
    return run_with(argc, argv, [](Components& c) {
        c.spool = std::make_unique<MarkerLeavingSpool>(std::move(c.spool),
                                                       MarkerLeavingSpool::Where::live_perch);
    });
}

// Exit codes of the hook

int emission_exits_2(int argc, char** argv) {
    // The outcome alone decides the code: emitted gives 2, every other outcome gives 0. Commands
    // other than hook-idle keep their real codes, because run_hook_with_exit_codes passes them on.
    return run_hook_with_exit_codes(
        argc, argv, [](HookOutcome outcome) { return outcome == HookOutcome::emitted ? 2 : 0; });
}

int quiet_outcomes_exit_1(int argc, char** argv) {
    // The reverse split of emission_exits_2: emitted keeps 0, and whatever else the hook reports
    // becomes 1.
    return run_hook_with_exit_codes(
        argc, argv, [](HookOutcome outcome) { return outcome == HookOutcome::emitted ? 0 : 1; });
}

// First install

int first_install_on_stdout(int argc, char** argv) {
    // A sentinel fault is chosen on two axes: the When value says in which situation it applies,
    // the WriteFault or ReadFault value says what happens then. Here the situation is a missing
    // sentinel.
    return run_with(argc, argv, [](Components& c) {
        c.sentinel_store = std::make_unique<SentinelWriteFault>(
            std::move(c.sentinel_store), When::no_sentinel, WriteFault::announce_on_stdout);
    });
}

int first_install_enqueues(int argc, char** argv) {
    // The fault sits on the reading side: a missing sentinel is presented as version 0.0.0, so the
    // hook sees an upgrade from 0.0.0 where it should see a first install.
    return run_with(argc, argv, [](Components& c) {
        c.sentinel_store = std::make_unique<SentinelReadFault>(
            std::move(c.sentinel_store), When::no_sentinel, ReadFault::pretend_version_zero);
    });
}

int first_install_skips_sentinel(int argc, char** argv) {
    // Same situation as first_install_on_stdout, but the write is dropped, so the next run finds
    // no sentinel either.
    return run_with(argc, argv, [](Components& c) {
        c.sentinel_store = std::make_unique<SentinelWriteFault>(
            std::move(c.sentinel_store), When::no_sentinel, WriteFault::skip);
    });
}

int override_ignored(int argc, char** argv) {
    // Only readers that go through c.environment lose the variable. Code that builds its own
    // ProcessEnvironment, such as current_version_of_process, still sees the override.
    return run_with(argc, argv, [](Components& c) {
        c.environment = std::make_unique<HidingEnvironment>(std::move(c.environment),
                                                            "KVR_OVERRIDE_PKG_VERSION");
    });
}

// Step count

int step_count_zero(int argc, char** argv) {
    // The fixed counter consults no inner counter, so the default one is discarded and the count
    // is 0 for any pair of versions.
    return run_with(argc, argv,
                    [](Components& c) { c.step_counter = std::make_unique<FixedStepCounter>(0); });
}

int step_count_no_floor(int argc, char** argv) {
    // Differs from step_count_zero in that the changelog is still counted; the result drops to 0
    // only when no release falls between the versions, where the real counter would give 1.
    return run_with(argc, argv, [](Components& c) {
        c.step_counter = std::make_unique<UnflooredStepCounter>();
    });
}

int step_count_one_too_many(int argc, char** argv) {
    // Wraps the default counter instead of replacing it, so the error follows the real count: 3
    // releases are reported as 4.
    return run_with(argc, argv, [](Components& c) {
        c.step_counter = std::make_unique<OffByOneStepCounter>(
            std::move(c.step_counter), OffByOneStepCounter::Direction::one_more);
    });
}

int step_count_one_too_few(int argc, char** argv) {
    // With the same wrapper, 3 releases are reported as 2, and a real count of 1 comes out as 0.
    return run_with(argc, argv, [](Components& c) {
        c.step_counter = std::make_unique<OffByOneStepCounter>(
            std::move(c.step_counter), OffByOneStepCounter::Direction::one_less);
    });
}

int step_count_rendered_twice(int argc, char** argv) {
    return run_with(argc, argv, [](Components& c) {
        // Counter and renderer must hold the same object: the counter leaves the unfloored count
        // there and the renderer picks it up. Each keeps a shared_ptr, so the memory outlives this
        // lambda.
        auto memory = std::make_shared<RunMemory>();
        c.step_counter =
            std::make_unique<UnflooredRememberingStepCounter>(std::move(c.step_counter), memory);
        c.notice_renderer =
            std::make_unique<UnflooredStepCountRenderer>(std::move(c.notice_renderer), memory);
    });
}

// The sentinel after an emission and at an equal version

int sentinel_kept_after_emission(int argc, char** argv) {
    return run_with(argc, argv, [](Components& c) {
        // The spool wrapper records that a notice was queued and the store wrapper acts on that
        // record. Given separate memories, the store would not learn of the notice and the fault
        // would not fire.
        auto memory = std::make_shared<RunMemory>();
        c.spool = std::make_unique<RememberingSpool>(std::move(c.spool), memory);
        c.sentinel_store = std::make_unique<SentinelWriteFault>(
            std::move(c.sentinel_store), When::after_notice, WriteFault::skip, memory);
    });
}

int sentinel_removed_after_emission(int argc, char** argv) {
    // Wired like sentinel_kept_after_emission, shared memory included; only the action differs,
    // removing the sentinel instead of leaving the old one in place.
    return run_with(argc, argv, [](Components& c) {
        auto memory = std::make_shared<RunMemory>();
        c.spool = std::make_unique<RememberingSpool>(std::move(c.spool), memory);
        c.sentinel_store = std::make_unique<SentinelWriteFault>(
            std::move(c.sentinel_store), When::after_notice, WriteFault::remove, memory);
    });
}

int equal_version_reemits(int argc, char** argv) {
    // Applies when the sentinel already holds the current version. Reading it as 0.0.0 turns an
    // equal version into an apparent upgrade, so the hook has a reason to emit again.
    return run_with(argc, argv, [](Components& c) {
        c.sentinel_store = std::make_unique<SentinelReadFault>(
            std::move(c.sentinel_store), When::current_sentinel, ReadFault::pretend_version_zero);
    });
}

int equal_version_rewrites_sentinel(int argc, char** argv) {
    // Chosen as a read fault because an equal version gives the hook no cause to write; the
    // rewrite has to hang on the read to happen at all.
    return run_with(argc, argv, [](Components& c) {
        c.sentinel_store = std::make_unique<SentinelReadFault>(
            std::move(c.sentinel_store), When::current_sentinel, ReadFault::rewrite_with_line_end);
    });
}

// Suppression: the echo-commune guard, a missing perch, stop_hook_active

int echo_commune_guard_ignored(int argc, char** argv) {
    // With the variable hidden from c.environment, the hook's own guard finds it unset and does
    // not hold back.
    return run_with(argc, argv, [](Components& c) {
        c.environment =
            std::make_unique<HidingEnvironment>(std::move(c.environment), "VESK_ECHO_COMMUNE");
    });
}

int echo_commune_guard_checked_late(int argc, char** argv) {
    return run_with(argc, argv, [](Components& c) {
        // Hiding the variable disables the early guard, so the run gets as far as the spool, where
        // the same guard is applied after all.
        c.environment =
            std::make_unique<HidingEnvironment>(std::move(c.environment), "VESK_ECHO_COMMUNE");
        c.spool = std::make_unique<LateGuardSpool>(std::move(c.spool), [] {
            // Reads the process environment directly, since c.environment hides this variable by
            // now and would report it as unset.
            const auto value = vesk::ProcessEnvironment{}.get("VESK_ECHO_COMMUNE");
            // Unset, empty and "0" leave the guard off; any other value, such as "1" or even
            // "false", turns it on.
            return value && !value->empty() && *value != "0";
        });
    });
}

int no_perch_enqueues_elsewhere(int argc, char** argv) {
    // Parser and resolver are both replaced. The parser wrapper is the one
    // no_perch_touches_sentinel uses too, so the two variants differ only in what their resolver
    // does without a perch.
    return run_with(argc, argv, [](Components& c) {
        c.hook_input_parser =
            std::make_unique<SessionlessInputParser>(std::move(c.hook_input_parser));
        c.perch_resolver = std::make_unique<FallbackPerchResolver>(std::move(c.perch_resolver));
    });
}

int no_perch_touches_sentinel(int argc, char** argv) {
    return run_with(argc, argv, [](Components& c) {
        c.hook_input_parser =
            std::make_unique<SessionlessInputParser>(std::move(c.hook_input_parser));
        c.perch_resolver =
            std::make_unique<RecordingWithoutPerchResolver>(std::move(c.perch_resolver));
    });
}

int stop_hook_active_ignored(int argc, char** argv) {
    // The null memory means that the dropped flag is recorded nowhere, so no later collaborator
    // can act on it.
    return run_with(argc, argv, [](Components& c) {
        c.hook_input_parser =
            std::make_unique<StopFlagDroppingParser>(std::move(c.hook_input_parser), nullptr);
    });
}

int stop_hook_active_checked_late(int argc, char** argv) {
    return run_with(argc, argv, [](Components& c) {
        // Carries the flag from the parser, which hides it from the hook, to the spool, which
        // checks it late. Without this link the variant would behave like
        // stop_hook_active_ignored.
        auto memory = std::make_shared<RunMemory>();
        c.hook_input_parser =
            std::make_unique<StopFlagDroppingParser>(std::move(c.hook_input_parser), memory);
        // The predicate reads the flag when the spool calls it. Read during wiring it would be
        // false, as no input has been parsed yet. Capturing the pointer by value keeps the memory
        // alive for that call.
        c.spool = std::make_unique<LateGuardSpool>(std::move(c.spool),
                                                   [memory] { return memory->stop_hook_active; });
    });
}

// Malformed sentinels: both kinds, or only the one that is not JSON

int malformed_sentinel_emits(int argc, char** argv) {
    // Treats an unusable sentinel like a last seen version of 0.0.0, so the hook takes the upgrade
    // path instead of recovering quietly.
    return run_with(argc, argv, [](Components& c) {
        c.sentinel_store = std::make_unique<SentinelReadFault>(
            std::move(c.sentinel_store), When::unusable_sentinel, ReadFault::pretend_version_zero);
    });
}

int malformed_sentinel_echoed(int argc, char** argv) {
    return run_with(argc, argv, [](Components& c) {
        c.sentinel_store = std::make_unique<SentinelReadFault>(
            std::move(c.sentinel_store), When::unusable_sentinel, ReadFault::echo_on_stdout);
    });
}

int malformed_sentinel_left_unrewritten(int argc, char** argv) {
    // The bad sentinel stays as it is, so the next run meets the same malformed text again.
    return run_with(argc, argv, [](Components& c) {
        c.sentinel_store = std::make_unique<SentinelWriteFault>(
            std::move(c.sentinel_store), When::unusable_sentinel, WriteFault::skip);
    });
}

int malformed_sentinel_deleted(int argc, char** argv) {
    // Ends with no sentinel at all, so the next run looks like a first install, unlike
    // malformed_sentinel_left_unrewritten, where the bad text remains.
    return run_with(argc, argv, [](Components& c) {
        c.sentinel_store = std::make_unique<SentinelWriteFault>(
            std::move(c.sentinel_store), When::unusable_sentinel, WriteFault::remove);
    });
}

int malformed_sentinel_keeps_garbage(int argc, char** argv) {
    return run_with(argc, argv, [](Components& c) {
        c.sentinel_store = std::make_unique<SentinelWriteFault>(
            std::move(c.sentinel_store), When::unusable_sentinel, WriteFault::keep_old_text);
    });
}

// Narrower than malformed_sentinel_emits: a sentinel that is valid JSON but otherwise unusable is
// handled correctly here, so only a case with non-JSON text exposes this variant.
int malformed_json_sentinel_emits(int argc, char** argv) {
    return run_with(argc, argv, [](Components& c) {
        c.sentinel_store = std::make_unique<SentinelReadFault>(
            std::move(c.sentinel_store), When::non_json_sentinel, ReadFault::pretend_version_zero);
    });
}

int malformed_json_sentinel_echoed(int argc, char** argv) {
    return run_with(argc, argv, [](Components& c) {
        c.sentinel_store = std::make_unique<SentinelReadFault>(
            std::move(c.sentinel_store), When::non_json_sentinel, ReadFault::echo_on_stdout);
    });
}

int malformed_json_sentinel_left_unrewritten(int argc, char** argv) {
    // The write is dropped for non-JSON text only; a sentinel that parses as JSON but is unusable
    // is still rewritten.
    return run_with(argc, argv, [](Components& c) {
        c.sentinel_store = std::make_unique<SentinelWriteFault>(
            std::move(c.sentinel_store), When::non_json_sentinel, WriteFault::skip);
    });
}

// The notice text

int init_signoff_event_upper(int argc, char** argv) {
    // The event goes in front of the closing tag, so it lies inside the envelope. Tag, attribute
    // and value are all upper case; init_signoff_event_lower inserts the same event in lower case.
    return run_with_edited_notice(
        argc, argv,
        {{"</kvr-version-changelog>", "<EVENT TYPE=\"INIT_SIGNOFF\"/>\n</kvr-version-changelog>"}});
}

int init_signoff_event_lower(int argc, char** argv) {
    return run_with_edited_notice(
        argc, argv,
        {{"</kvr-version-changelog>", "<event type=\"init_signoff\"/>\n</kvr-version-changelog>"}});
}

int envelope_tag_renamed(int argc, char** argv) {
    // The search text starts with the opening bracket directly before the name, so the closing
    // tag, which has a slash there, does not match. The envelope opens under one name and closes
    // under another.
    return run_with_edited_notice(argc, argv,
                                  {{"<kvr-version-changelog>", "<kvr-version-change>"}});
}

int closing_tag_missing(int argc, char** argv) {
    // An empty replacement deletes the tag and leaves the text before it untouched.
    return run_with_edited_notice(argc, argv, {{"</kvr-version-changelog>", ""}});
}

int versions_swapped(int argc, char** argv) {
    return run_with(argc, argv, [](Components& c) {
        c.notice_renderer = std::make_unique<SwappingRenderer>(std::move(c.notice_renderer));
    });
}

int plugin_root_expanded(int argc, char** argv) {
    // The path is looked up before the run starts and replaces the literal variable name, so the
    // notice shows a path of this machine where the reader's shell variable belongs.
    return run_with_edited_notice(
        argc, argv, {{"$CLAUDE_PLUGIN_ROOT", places_of_process().plugin_root.string()}});
}

int answer_options_unquoted(int argc, char** argv) {
    // One edit per option, each with the quotes in its search text, so the same words without
    // quotes elsewhere in the notice are left alone.
    return run_with_edited_notice(argc, argv,
                                  {{"\"Yes, full changelog\"", "Yes, full changelog"},
                                   {"\"Yes, highlights only\"", "Yes, highlights only"},
                                   {"\"Skip\"", "Skip"}});
}

int highlights_option_renamed(int argc, char** argv) {
    // The quotes stay and only the wording changes, so a check that looks just for quoted options
    // would miss this one.
    return run_with_edited_notice(argc, argv,
                                  {{"\"Yes, highlights only\"", "\"Yes, just the highlights\""}});
}

int skip_option_unquoted(int argc, char** argv) {
    // The smallest of the quoting faults: the other two options keep their quotes, so each option
    // has to be checked on its own to notice it.
    return run_with_edited_notice(argc, argv, {{"\"Skip\"", "Skip"}});
}

int read_instruction_reworded(int argc, char** argv) {
    // Including the path in the search text ties the edit to this one instruction; other uses of
    // the word "read" stay.
    return run_with_edited_notice(
        argc, argv,
        {{"read $CLAUDE_PLUGIN_ROOT/CHANGELOG.md", "open $CLAUDE_PLUGIN_ROOT/CHANGELOG.md"}});
}

int placeholder_old(int argc, char** argv) {
    return run_with_placeholder_left(argc, argv, "{old}");
}
int placeholder_new(int argc, char** argv) {
    return run_with_placeholder_left(argc, argv, "{new}");
}
int placeholder_step_count(int argc, char** argv) {
    return run_with_placeholder_left(argc, argv, "{step_count}");
}
int placeholder_old_date(int argc, char** argv) {
    // The date placeholder is a separate variant because "{old_date}" does not contain "{old}"
    // with its closing brace, so a search for one does not find the other.
    return run_with_placeholder_left(argc, argv, "{old_date}");
}
int placeholder_new_date(int argc, char** argv) {
    return run_with_placeholder_left(argc, argv, "{new_date}");
}

// version-remind

int rollback_refused(int argc, char** argv) {
    // The sentinel holds a newer version than the one being recorded. The three rollback variants
    // below share this condition and differ only in what becomes of the write.
    return run_with(argc, argv, [](Components& c) {
        c.sentinel_store = std::make_unique<SentinelWriteFault>(
            std::move(c.sentinel_store), When::newer_sentinel, WriteFault::refuse);
    });
}

int rollback_silently_ignored(int argc, char** argv) {
    return run_with(argc, argv, [](Components& c) {
        c.sentinel_store = std::make_unique<SentinelWriteFault>(
            std::move(c.sentinel_store), When::newer_sentinel, WriteFault::skip);
    });
}

int rollback_clears_sentinel(int argc, char** argv) {
    return run_with(argc, argv, [](Components& c) {
        c.sentinel_store = std::make_unique<SentinelWriteFault>(
            std::move(c.sentinel_store), When::newer_sentinel, WriteFault::remove);
    });
}

int rollback_blank_after_colon(int argc, char** argv) {
    // The version is still recorded; only the spacing of the JSON text changes, which a reader
    // that parses JSON would not notice but a byte comparison would.
    return run_with(argc, argv, [](Components& c) {
        c.sentinel_store = std::make_unique<SentinelWriteFault>(
            std::move(c.sentinel_store), When::newer_sentinel, WriteFault::spaced_format);
    });
}

int missing_arg_exits_0(int argc, char** argv) {
    // The command runs in full first, so its error text still appears; only the exit code is
    // replaced, and only when version-remind came without an operand.
    const int code = run_as_built(argc, argv);
    return is_command(argc, argv, "version-remind", 0) ? vesk::exit_code::kSuccess : code;
}

int missing_arg_prints_nothing(int argc, char** argv) {
    if (!is_command(argc, argv, "version-remind", 0)) {
        return run_as_built(argc, argv);
    }
    // Lives until the function returns, so everything the command writes to standard error lands
    // in the capture. Its text is not read, so it is gone when the destructor restores the
    // descriptor.
    const CerrCapture swallowed;
    return run_as_built(argc, argv);
}

int non_semver_exits_2(int argc, char** argv) {
    const int code = run_as_built(argc, argv);
    // Goes by the code alone, not by the command line; every other code passes through unchanged.
    return code == vesk::exit_code::kInvalidVersion ? vesk::exit_code::kUsage : code;
}

int non_semver_accepted(int argc, char** argv) {
    // The operand count is tested first, which guarantees that argv[2] exists. A version that
    // parses takes the normal route, so only the invalid ones are accepted wrongly.
    if (!is_command(argc, argv, "version-remind", 1) || vesk::SemVer::parse(argv[2])) {
        return run_as_built(argc, argv);
    }
    const vesk::Places places = places_of_process();
    // The home may not exist before the first run, and the sentinel cannot be written without it;
    // an existing directory is no error.
    std::filesystem::create_directories(places.product_home);
    // Stores the argument as given: "abc" becomes {"version":"abc"}.
    vesk::replace_file_atomically(places.sentinel(),
                                  std::string(R"({"version":")") + argv[2] + R"("})");
    return vesk::exit_code::kSuccess;
}

int error_text_without_semver(int argc, char** argv) {
    int code = 0;
    std::string errors;
    {
        // The inner block ends the capture before the edited text is printed; otherwise that text
        // would go into the capture and be lost. The text must be fetched inside the block, while
        // the capture exists.
        const CerrCapture captured;
        code = run_as_built(argc, argv);
        errors = captured.text();
    }
    std::cerr << without_semver(errors) << std::flush;
    return code;
}

int sentinel_written_before_validation(int argc, char** argv) {
    // The argument reaches the sentinel before the real command judges it, so after "abc" is
    // refused the sentinel still says abc. The exit code and error text remain those of the real
    // command.
    if (is_command(argc, argv, "version-remind", 1)) {
        const vesk::Places places = places_of_process();
        std::filesystem::create_directories(places.product_home);
        vesk::replace_file_atomically(places.sentinel(),
                                      std::string(R"({"version":")") + argv[2] + R"("})");
    }
    return run_as_built(argc, argv);
}

// Benign: choices the contract leaves to the tool

int stderr_chatter(int argc, char** argv) {
    // More than a pipe holds, with a byte that is not UTF-8, before the command says anything.
    std::string chatter;
    // Comes to 117,674 bytes, beyond the 65,536 a Linux pipe holds by default, so the write blocks
    // until someone drains standard error. A harness that reads only standard output would hang
    // here.
    for (int line = 0; line < 4096; ++line) {
        chatter += "vesk: diagnostic line " + std::to_string(line) + " \xff\n";
    }
    write_all(STDERR_FILENO, chatter);
    return run_as_built(argc, argv);
}

int stdout_blanks(int argc, char** argv) {
    // Only white space: ASCII blanks and line ends, NO-BREAK SPACE, EM SPACE, LINE SEPARATOR
    // and IDEOGRAPHIC SPACE, more of it than a pipe holds.
    std::string blanks;
    // Each round adds 16 bytes in UTF-8, 131,072 in all, so standard output must be drained while
    // the tool is still running.
    for (int line = 0; line < 8192; ++line) {
        blanks += " \t\r\n\u00a0\u2003\u2028\u3000\n";
    }
    write_all(STDOUT_FILENO, blanks);
    return run_as_built(argc, argv);
}

int other_row_kinds(int argc, char** argv) {
    // Spool and companion are both wrapped, so additional rows can come from either side; checks
    // have to pick out the rows they mean by kind.
    return run_with(argc, argv, [](Components& c) {
        c.spool = std::make_unique<ChattySpool>(std::move(c.spool));
        c.companion = std::make_unique<ChattyCompanion>(std::move(c.companion));
    });
}

int wal_spool(int argc, char** argv) {
    return run_with(argc, argv, [](Components& c) {
        c.spool = std::make_unique<WalSpool>(std::move(c.spool));
    });
}

int sentinel_extra_keys(int argc, char** argv) {
    return run_with(argc, argv, [](Components& c) {
        c.sentinel_store = std::make_unique<AnnotatingSentinelStore>(std::move(c.sentinel_store));
    });
}

int veskery_extras(int argc, char** argv) {
    // The extras are laid out before the command starts, so the hook already finds them in place
    // when it runs.
    if (is_command(argc, argv, "hook-idle", 0)) {
        lay_out_veskery_extras(places_of_process());
    }
    return run_as_built(argc, argv);
}

int remind_usage_exit_64(int argc, char** argv) {
    const int code = run_as_built(argc, argv);
    // The extra line is printed only after a successful record, and the operand count guarantees
    // that argv[2] exists.
    if (code == vesk::exit_code::kSuccess && is_command(argc, argv, "version-remind", 1)) {
        write_all(STDOUT_FILENO, std::string("recorded ") + argv[2] + "\n");
    }
    // Only the usage code is mapped to 64; success and other failures keep their codes.
    return code == vesk::exit_code::kUsage ? 64 : code;
}

int notice_reworded(int argc, char** argv) {
    // Changes wording outside the tags, the options and the read instruction, so checks on those
    // parts should still pass.
    return run_with_edited_notice(argc, argv,
                                  {{"Before you continue with anything else, ask", "First ask"}});
}

}  // namespace vc_faults::variants

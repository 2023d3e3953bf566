#include "vesk/hook_idle.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "vesk/announcement.hpp"
#include "vesk/bounded_read.hpp"
#include "vesk/current_version.hpp"
#include "vesk/exclusive_file_lock.hpp"
#include "vesk/places.hpp"

namespace vesk {
namespace {

// Set in the environment of the echo-commune companion when it runs the hook itself; the
// companion's own turns must not announce versions or signal itself.
bool running_as_echo_commune(const Environment& environment) {
    const auto value = environment.get("VESK_ECHO_COMMUNE");
    // Unset, empty and "0" mean no; other values, even "false", mean yes.
    return value && !value->empty() && *value != "0";
}

// One pass over the changelog yields the step count and both release dates.
NoticeFacts gather_notice_facts(const Components& components, const Places& places,
                                const SemVer& old_version, const SemVer& new_version,
                                Diagnostics& diagnostics) {
    auto tally = components.step_counter->start(old_version, new_version);
    std::optional<std::string> old_date;
    std::optional<std::string> new_date;
    try {
        const bool whole = scan_changelog(places.changelog(), [&](const ChangelogEntry& release) {
            tally->add(release.version);
            // Entries match by precedence, which ignores build metadata: an entry 1.3.0 also
            // supplies the date for 1.3.0+b2.
            if (!old_date && same_precedence(release.version, old_version)) {
                old_date = release.date;
            }
            if (!new_date && same_precedence(release.version, new_version)) {
                new_date = release.date;
            }
        });
        if (!whole) {
            diagnostics.note(places.changelog().string() + " is larger than " +
                             std::to_string(kMaxChangelogBytes) +
                             " bytes; releases listed after that are not counted");
        }
    } catch (const std::exception& error) {
        diagnostics.note(std::string(error.what()) + "; counting one step, release dates unknown");
        // The scan may have thrown halfway, so a fresh tally and cleared dates keep its partial
        // results out of the notice.
        tally = components.step_counter->start(old_version, new_version);
        old_date.reset();
        new_date.reset();
    }
    constexpr std::string_view kUnknown = "unknown";
    return NoticeFacts{
        .old_version = old_version.text(),
        .new_version = new_version.text(),
        .step_count = tally->steps(),
        .old_date = old_date.value_or(std::string(kUnknown)),
        .new_date = new_date.value_or(std::string(kUnknown)),
    };
}

std::string no_perch_note(const Places& places, std::string_view session_id) {
    return "no perch in " + places.veskery().string() + " names session " +
           quote_for_note(session_id) + "; skipped";
}

// Records the new version once its notice is queued: now or by an earlier turn.
void record_after_notice(const Components& components, const Places& places, const SemVer& current,
                         EnqueueResult result, Diagnostics& diagnostics) {
    try {
        components.sentinel_store->write_after_notice(places.sentinel(), current);
    } catch (const std::exception& error) {
        diagnostics.note(std::string(result == EnqueueResult::queued ? "notice queued"
                                                                     : "notice already queued") +
                         ", but " + current.text() + " could not be recorded: " + error.what());
    }
}

// Decides on the sentinel, queues the notice and records the new version. The lock makes
// the whole sequence one step for concurrent runs, and the home's announcement record,
// on disk before the notice is queued, lets every later turn of any session find the
// notice of a transition still unrecorded: one transition yields one notice per home.
HookOutcome check_version(const Components& components, const Places& places,
                          std::string_view session_id, const Perch& resolved,
                          const Deadline& deadline, Diagnostics& diagnostics) {
    const auto current_or_none = current_version(*components.environment, diagnostics);
    if (!current_or_none) {
        return HookOutcome::skipped;
    }
    const SemVer& current = *current_or_none;
    const ExclusiveFileLock lock(places.lock_file(), deadline.left());

    const SentinelReading reading = components.sentinel_store->read(places.sentinel());
    const auto* recorded = std::get_if<SentinelRecorded>(&reading);
    if (recorded == nullptr) {
        if (const auto* unusable = std::get_if<SentinelUnusable>(&reading)) {
            diagnostics.note("sentinel " + places.sentinel().string() + " is unusable (" +
                             unusable->reason + "); recording " + current.text() +
                             " as a first install");
        }
        components.sentinel_store->write(places.sentinel(), current);
        return HookOutcome::first_install;
    }
    const SemVer& old_version = recorded->version;
    if (same_precedence(old_version, current)) {
        return HookOutcome::unchanged;
    }

    const std::string transition = old_version.text() + "->" + current.text() +
                                   (recorded->generation.empty() ? "" : "@" + recorded->generation);
    if (const auto announced = read_announcement(places.announcement());
        announced && announced->transition == transition &&
        spool_holds_transition(places.veskery() / announced->perch_id, transition, deadline)) {
        diagnostics.note("version change " + transition + " is already queued for perch " +
                         quote_for_note(announced->perch_id) + "; not queued again");
        record_after_notice(components, places, current, EnqueueResult::already_queued,
                            diagnostics);
        return HookOutcome::already_queued;
    }

    // The index's stamp cannot see a record rewritten in place in another perch, so the
    // perch that receives the notice is the scan's answer.
    std::optional<Perch> scanned;
    if (resolved.from_index) {
        scanned =
            components.perch_resolver->resolve_by_scan(places.veskery(), session_id, diagnostics);
        if (!scanned) {
            diagnostics.note(no_perch_note(places, session_id));
            return HookOutcome::skipped;
        }
    }
    const Perch& perch = scanned ? *scanned : resolved;

    const NoticeFacts facts =
        gather_notice_facts(components, places, old_version, current, diagnostics);
    const VersionChangeMessage message{
        .to_id = perch.id,
        .transition = transition,
        .body = components.notice_renderer->render(facts),
    };
    write_announcement(places.announcement(), Announcement{transition, perch.id});
    // Flushes the directory too, so the announcement's name is on disk before the enqueue.
    components.sentinel_store->make_durable(places.sentinel());
    const EnqueueResult result = components.spool->enqueue_within(perch.dir, message, deadline);
    if (result == EnqueueResult::already_queued) {
        diagnostics.note("version change " + message.transition + " is already queued for perch " +
                         quote_for_note(perch.id) + "; not queued again");
    }
    // Only a queued notice lets the new version be recorded; after a failed enqueue the
    // next turn tries again. Once the notice is queued the outcome is an emission even
    // if recording fails: the next turn finds the notice queued and records it then.
    record_after_notice(components, places, current, result, diagnostics);
    return result == EnqueueResult::queued ? HookOutcome::emitted : HookOutcome::already_queued;
}

HookOutcome hook_idle(const Components& components, int input_fd, const Deadline& deadline,
                      Diagnostics& diagnostics) {
    if (running_as_echo_commune(*components.environment)) {
        return HookOutcome::skipped;
    }
    HookInput input;
    try {
        input = components.hook_input_parser->parse(
            read_json_value(input_fd, kMaxHookInputBytes,
                            std::min(kHookInputPatience, deadline.left()), "hook input"));
    } catch (const std::exception& error) {
        diagnostics.note(std::string(error.what()) + "; skipped");
        return HookOutcome::skipped;
    }
    if (input.stop_hook_active) {
        return HookOutcome::skipped;
    }
    if (!input.session_id) {
        diagnostics.note("hook input has no session_id; skipped");
        return HookOutcome::skipped;
    }

    const Places places = resolve_places(*components.environment);
    if (const auto refusal = foreign_home_for_root(places.product_home)) {
        diagnostics.note(*refusal + "; skipped");
        return HookOutcome::skipped;
    }
    const auto perch =
        components.perch_resolver->resolve(places.veskery(), *input.session_id, diagnostics);
    if (!perch) {
        diagnostics.note(no_perch_note(places, *input.session_id));
        return HookOutcome::skipped;
    }

    HookOutcome outcome = HookOutcome::failed;
    try {
        outcome =
            check_version(components, places, *input.session_id, *perch, deadline, diagnostics);
    } catch (const std::exception& error) {
        diagnostics.note(std::string("version check failed: ") + error.what());
    }
    // A queued notice keeps the session busy, so the turn is not over: no companion work.
    if (outcome == HookOutcome::emitted || outcome == HookOutcome::already_queued) {
        return outcome;
    }
    try {
        components.companion->after_idle_turn(*perch, places.veskery());
    } catch (const std::exception& error) {
        diagnostics.note(std::string("echo-commune step failed: ") + error.what());
    }
    return outcome;
}

}  // namespace

HookOutcome run_hook_idle(const Components& components, int input_fd,
                          Diagnostics& diagnostics) noexcept {
    return run_hook_idle(components, input_fd, diagnostics, Deadline(kTurnTimeLimit));
}

HookOutcome run_hook_idle(const Components& components, int input_fd, Diagnostics& diagnostics,
                          const Deadline& deadline) noexcept {
    try {
        return hook_idle(components, input_fd, deadline, diagnostics);
    } catch (const std::exception& error) {
        diagnostics.note(std::string(error.what()) + "; skipped");
    } catch (...) {
        diagnostics.note("unexpected failure; skipped");
    }
    return HookOutcome::failed;
}

}  // namespace vesk

/*
 * Turns hook outcomes and enqueue results into readable text for GoogleTest failures: each PrintTo
 * takes the name from its name_of overload, and print_named writes that name or falls back on the
 * type and number.
 */
#include "support/enum_printers.hpp"

#include <string_view>
#include <type_traits>

namespace vesk {
namespace {

// The enumerator's name, or the type and its number for a value that names none.
template <class Enum>
void print_named(Enum value, std::string_view name, std::string_view type, std::ostream* out) {
    if (name.empty()) {
        *out << type << '(' << static_cast<std::underlying_type_t<Enum>>(value) << ')';
    } else {
        *out << name;
    }
}

std::string_view name_of(HookOutcome outcome) {
    switch (outcome) {
        case HookOutcome::skipped:
            return "skipped";
        case HookOutcome::first_install:
            return "first_install";
        case HookOutcome::unchanged:
            return "unchanged";
        case HookOutcome::emitted:
            return "emitted";
        case HookOutcome::already_queued:
            return "already_queued";
        case HookOutcome::failed:
            return "failed";
    }
    // Reached only by a value that matches no case; the empty view is what makes print_named show
    // the number. Without a default case, compilers can warn when a new enumerator is not handled
    // here.
    return {};
}

std::string_view name_of(EnqueueResult result) {
    switch (result) {
        case EnqueueResult::queued:
            return "queued";
        case EnqueueResult::already_queued:
            return "already_queued";
    }
    return {};
}

}  // namespace

// GoogleTest finds PrintTo by argument-dependent lookup, so it must stay in the enum's own
// namespace.
void PrintTo(HookOutcome outcome, std::ostream* out) {
    print_named(outcome, name_of(outcome), "HookOutcome", out);
}

void PrintTo(EnqueueResult result, std::ostream* out) {
    print_named(result, name_of(result), "EnqueueResult", out);
}

}  // namespace vesk

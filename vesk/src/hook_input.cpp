/*
 * Turns the hook's JSON text into a HookInput, throwing InvalidHookInput for a document that is
 * not an object or a known field of the wrong type.
 */
#include "vesk/hook_input.hpp"

#include <nlohmann/json.hpp>

namespace vesk {

HookInput JsonHookInputParser::parse(std::string_view document) const {
    if (document.empty()) {
        throw InvalidHookInput("hook input is empty");
    }
    // With exceptions off, a syntax error yields a discarded value, which has to be checked before
    // the value is used.
    const auto json = nlohmann::json::parse(document, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded()) {
        throw InvalidHookInput("hook input is not valid JSON");
    }
    if (!json.is_object()) {
        throw InvalidHookInput("hook input is not a JSON object");
    }

    HookInput input;
    // A missing key is no error: session_id then stays unset, and the caller decides what that
    // means. Other keys are ignored.
    if (const auto session = json.find("session_id"); session != json.end()) {
        if (!session->is_string()) {
            throw InvalidHookInput("session_id in hook input is not a string");
        }
        // An empty id names no session, so not the perch of a record that says "" either.
        if (!session->get_ref<const std::string&>().empty()) {
            input.session_id = session->get<std::string>();
        }
    }
    if (const auto active = json.find("stop_hook_active"); active != json.end()) {
        if (!active->is_boolean()) {
            throw InvalidHookInput("stop_hook_active in hook input is not a boolean");
        }
        input.stop_hook_active = active->get<bool>();
    }
    return input;
}

}  // namespace vesk

/*
 * Each class calls the object it wraps and changes either the argument check, the result or a side
 * effect around that call. Faults that need nothing from later steps act at once; the dropped stop
 * flag can be kept in the run's shared memory.
 */
#include "faulty_hook_inputs.hpp"

#include "process_facts.hpp"
#include "vesk/sentinel.hpp"

namespace vc_faults {

std::optional<std::string> HidingEnvironment::get(std::string_view name) const {
    if (name == hidden_) {
        return std::nullopt;
    }
    return inner().get(name);
}

vesk::HookInput StopFlagDroppingParser::parse(std::string_view document) const {
    vesk::HookInput input = inner().parse(document);
    // The memory is optional, and the flag has to be saved before it is cleared below.
    if (memory_ != nullptr) {
        memory_->stop_hook_active = input.stop_hook_active;
    }
    input.stop_hook_active = false;
    return input;
}

vesk::HookInput SessionlessInputParser::parse(std::string_view document) const {
    vesk::HookInput input = inner().parse(document);
    // Only a missing id is replaced; one that is present stays as parsed.
    if (!input.session_id) {
        input.session_id = "";
    }
    return input;
}

std::optional<vesk::Perch> FallbackPerchResolver::resolve(const std::filesystem::path& veskery,
                                                          std::string_view session_id,
                                                          vesk::Diagnostics& diagnostics) const {
    if (auto perch = inner().resolve(veskery, session_id, diagnostics)) {
        return perch;
    }
    vesk::Perch fallback{"fallback", veskery / "fallback", std::nullopt};
    std::filesystem::create_directories(fallback.dir);
    return fallback;
}

std::optional<vesk::Perch> RecordingWithoutPerchResolver::resolve(
    const std::filesystem::path& veskery, std::string_view session_id,
    vesk::Diagnostics& diagnostics) const {
    auto perch = inner().resolve(veskery, session_id, diagnostics);
    if (!perch) {
        // Writes through a store of its own, so decorators around the run's sentinel store do not
        // see this write.
        vesk::FileSentinelStore{}.write(places_of_process().sentinel(),
                                        current_version_of_process());
    }
    return perch;
}

}  // namespace vc_faults

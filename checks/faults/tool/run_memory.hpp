#pragma once

#include <cstdint>
#include <optional>

namespace vc_faults {

// What the collaborators of one variant run tell each other, for faults that span two of
// them (a flag seen by the input parser but acted on by the spool, say). One per run.
struct RunMemory {
    bool notice_queued = false;
    bool stop_hook_active = false;
    std::optional<std::uint64_t> unfloored_step_count;
};

}  // namespace vc_faults

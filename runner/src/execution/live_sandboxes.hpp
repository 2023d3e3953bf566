#pragma once

namespace vctest {

// Removes, with their contents, the sandboxes still in the registry
// (vctest::LiveSandbox): after an interrupt, once no test that owns one can
// be waited for.
void remove_live_sandboxes() noexcept;

}  // namespace vctest

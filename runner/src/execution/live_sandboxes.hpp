#pragma once

#include <ostream>

namespace vctest {

// Removes, with their contents, the sandboxes still in the registry
// (vctest::LiveSandbox): after an interrupt, once no test that owns one can
// be waited for.
void remove_live_sandboxes() noexcept;

// Writes the texts given to vctest::name_if_interrupted, in the order given.
void write_kept_names(std::ostream& out);

}  // namespace vctest
